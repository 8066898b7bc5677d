/*
 * Parses a semantic version text into a SemVer and writes one back. parse_semver works from the
 * right: everything after the first '+' becomes build identifiers, then everything after the first
 * '-' of what remains becomes pre-release identifiers, and the rest must be exactly three
 * dot-separated numbers. The first error from a helper is returned unchanged. to_string uses the
 * same layout, so a parsed text is written back as it was.
 */
#include "context/semver.h"

#include <limits>

namespace context {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// A numeric part: digits, no leading zero, fits in 64 bits.
base::Result<uint64_t> parse_number(std::string_view text, std::string_view what) {
  if (text.empty()) return base::fail("empty " + std::string(what) + " version number");
  uint64_t value = 0;
  for (char c : text) {
    if (!is_digit(c))
      return base::fail("unexpected character in " + std::string(what) + " version number");
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // This checks for overflow before multiplying. For 18446744073709551616, the last step has
    // value 1844674407370955161 and digit 6, and (max-6)/10 is 1844674407370955160, so parsing
    // fails. With digit 5 the bound equals value, and the result is exactly the maximum.
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10)
      return base::fail(std::string(what) + " version number is too large");
    value = value * 10 + digit;
  }
  // This runs after the loop, so a non-digit is reported before a leading zero. A lone "0" is
  // allowed.
  if (text.size() > 1 && text[0] == '0')
    return base::fail("invalid leading zero in " + std::string(what) + " version number");
  return value;
}

// Dot-separated identifiers of [0-9A-Za-z-]; numeric pre-release identifiers have no
// leading zero, build identifiers may.
base::Result<std::vector<std::string>> parse_identifiers(std::string_view text, bool pre_release) {
  const std::string_view what = pre_release ? "pre-release" : "build metadata";
  std::vector<std::string> identifiers;
  size_t start = 0;
  // An empty text, or one with a leading, trailing or doubled dot, yields an empty part and fails.
  while (true) {
    const size_t dot = text.find('.', start);
    const std::string_view part =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.empty()) return base::fail("empty identifier in " + std::string(what));
    bool numeric = true;
    for (char c : part) {
      if (!is_identifier_char(c)) return base::fail("unexpected character in " + std::string(what));
      numeric = numeric && is_digit(c);
    }
    if (pre_release && numeric && part.size() > 1 && part[0] == '0')
      return base::fail("invalid leading zero in pre-release identifier");
    identifiers.emplace_back(part);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return identifiers;
}

}  // namespace

base::Result<SemVer> parse_semver(std::string_view text) {
  SemVer version;
  std::string_view rest = text;

  // The '+' is searched for first because build identifiers may contain '-'. In "1.2.3-a+b-c" the
  // build is "b-c", and only "1.2.3-a" is searched for the dash.
  const size_t plus = rest.find('+');
  if (plus != std::string_view::npos) {
    auto build = parse_identifiers(rest.substr(plus + 1), false);
    if (!build) return base::fail(std::move(build).error());
    version.build = std::move(build).value();
    rest = rest.substr(0, plus);
  }
  // The first dash ends the core, so any later dash belongs to the pre-release: "1.2.3--" gives
  // the single identifier "-".
  const size_t dash = rest.find('-');
  if (dash != std::string_view::npos) {
    auto pre = parse_identifiers(rest.substr(dash + 1), true);
    if (!pre) return base::fail(std::move(pre).error());
    version.pre_release = std::move(pre).value();
    rest = rest.substr(0, dash);
  }

  const size_t dot1 = rest.find('.');
  // Fewer than two dots fails here. A third dot stays in the patch part, where it is refused as an
  // unexpected character.
  const size_t dot2 = dot1 == std::string_view::npos ? dot1 : rest.find('.', dot1 + 1);
  if (dot2 == std::string_view::npos)
    return base::fail("expected a version of the form major.minor.patch");
  const std::string_view parts[3] = {rest.substr(0, dot1), rest.substr(dot1 + 1, dot2 - dot1 - 1),
                                     rest.substr(dot2 + 1)};
  const std::string_view names[3] = {"major", "minor", "patch"};
  uint64_t* fields[3] = {&version.major, &version.minor, &version.patch};
  for (int i = 0; i < 3; ++i) {
    auto number = parse_number(parts[i], names[i]);
    if (!number) return base::fail(std::move(number).error());
    *fields[i] = *number;
  }
  return version;
}

std::string to_string(const SemVer& version) {
  std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                     std::to_string(version.patch);
  const auto append = [&text](char lead, const std::vector<std::string>& identifiers) {
    for (size_t i = 0; i < identifiers.size(); ++i) {
      text += i == 0 ? lead : '.';
      text += identifiers[i];
    }
  };
  append('-', version.pre_release);
  append('+', version.build);
  return text;
}

}  // namespace context
