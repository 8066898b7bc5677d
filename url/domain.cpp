// Domain to ASCII: UTS #46 ToASCII through ICU, with an ASCII fast path.
#include <unicode/uidna.h>

#include <climits>
#include <memory>

#include "url/internal.h"

namespace url {
namespace {

using internal::ascii_istarts_with;

// Deleter that hands the ICU handle back through uidna_close, so each static IdnaPtr below
// releases its instance at program exit.
struct IdnaCloser {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};
using IdnaPtr = std::unique_ptr<UIDNA, IdnaCloser>;

// CheckHyphens and VerifyDnsLength (when not strict) are off, but ICU always reports them.
constexpr uint32_t kHyphenErrors =
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
// Joined with kHyphenErrors into the mask that unicode_to_ascii clears from info.errors; in strict
// mode only the hyphen bits are masked, so an empty label or an overlong label or name makes the
// domain fail.
constexpr uint32_t kLengthErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

// ICU's UTS #46 instances are immutable and safe to share between threads.
const UIDNA* idna_instance(bool be_strict) {
  // Function-local static: both instances are opened once, on the first call, and C++ makes that
  // initialisation thread-safe. Index 0 is the non-strict instance and index 1 adds STD3 rules.
  // The open status is not checked here, and unicode_to_ascii treats a null instance as failure.
  static const IdnaPtr instances[2] = {
      [] {
        UErrorCode status = U_ZERO_ERROR;
        return IdnaPtr(uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                           UIDNA_NONTRANSITIONAL_TO_ASCII |
                                           UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                       &status));
      }(),
      [] {
        UErrorCode status = U_ZERO_ERROR;
        return IdnaPtr(uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                           UIDNA_NONTRANSITIONAL_TO_ASCII |
                                           UIDNA_NONTRANSITIONAL_TO_UNICODE | UIDNA_USE_STD3_RULES,
                                       &status));
      }(),
  };
  return instances[be_strict ? 1 : 0].get();
}

// Unicode ToASCII; nullopt on failure. domain is well-formed UTF-8.
std::optional<std::string> unicode_to_ascii(std::string_view domain, bool be_strict) {
  const UIDNA* idna = idna_instance(be_strict);
  // The size cap keeps int32_t(domain.size()) and the doubled buffer size below within int32_t
  // range: at most INT32_MAX / 2 + 64.
  if (idna == nullptr || domain.size() > size_t(INT32_MAX / 4)) return std::nullopt;
  const uint32_t ignored = be_strict ? kHyphenErrors : (kHyphenErrors | kLengthErrors);
  // Initial guess at the output size: 128 bytes for inputs under 64 bytes, otherwise twice the
  // input plus 64. For example, a 100-byte domain starts with a 264-byte buffer.
  std::string out(domain.size() < 64 ? 128 : domain.size() * 2 + 64, '\0');
  // At most two conversions run. On overflow the buffer is grown to the reported length and
  // retried once; a second overflow leaves the loop and returns nullopt.
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    int32_t length = uidna_nameToASCII_UTF8(idna, domain.data(), int32_t(domain.size()), out.data(),
                                            int32_t(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      // On U_BUFFER_OVERFLOW_ERROR, ICU returns the length it needs, so the retry gets an
      // exact-size buffer.
      out.resize(size_t(length));
      continue;
    }
    // status can succeed while info.errors still records UTS #46 failures, such as Bidi or
    // ContextJ ones. Any bit outside the ignored mask rejects the domain.
    if (U_FAILURE(status) || (info.errors & ~ignored) != 0) return std::nullopt;
    // Trims the unused tail of the buffer down to the bytes ICU wrote.
    out.resize(size_t(length));
    return out;
  }
  return std::nullopt;
}

// Compares each dot-separated label's start with "xn--", ignoring case. For "a.XN--b", the first
// test fails; the dot at 1 moves start to 2, and "XN--b" matches. With a trailing dot, the last
// start is the end, and the empty suffix neither matches nor contains a dot, so the result is
// false.
bool has_ace_label(std::string_view domain) {
  for (size_t start = 0;;) {
    if (ascii_istarts_with(domain.substr(start), "xn--")) return true;
    size_t dot = domain.find('.', start);
    if (dot == std::string_view::npos) return false;
    start = dot + 1;
  }
}

// Only 'A'-'Z' change; every other byte, including any at 0x80 or above, is copied as it is.
std::string ascii_lowercase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = internal::ascii_lower(c);
  return out;
}

}  // namespace

// Ill-formed UTF-8 is repaired first. Non-strict ASCII input takes the fast path; everything else
// goes through ICU. Non-strict results are then checked for emptiness and forbidden domain code
// points.
base::Result<std::string, ParseError> domain_to_ascii(std::string_view domain, bool be_strict) {
  std::string valid;
  if (!base::is_valid_utf8(domain)) {
    // valid owns the repaired bytes for the rest of the call, so the rebound domain view stays
    // alive.
    valid = base::to_valid_utf8(domain);
    domain = valid;
  }
  const bool ascii = internal::is_ascii(domain);
  bool forbidden = false;
  // Scans bytes, not code points. The flag is read only on the ASCII fast path; for other input,
  // only the non-strict checks on the ICU result catch forbidden characters.
  for (char c : domain) forbidden = forbidden || internal::is_forbidden_domain_code_point(c);

  std::string result;
  // Strict callers always go through ICU, even for ASCII, so that STD3 rules are applied.
  if (ascii && !be_strict) {
    // For ASCII, ToASCII only lowercases unless a label is Punycode; when it fails, the ASCII
    // domain is kept lowercased all the same.
    if (forbidden) return base::fail_with(ParseError::InvalidDomainCharacter);
    std::optional<std::string> mapped;
    // mapped stays empty for domains with no xn-- label, so those never reach ICU and are only
    // lowercased.
    if (has_ace_label(domain)) mapped = unicode_to_ascii(domain, false);
    result = mapped ? std::move(*mapped) : ascii_lowercase(domain);
  } else {
    std::optional<std::string> mapped = unicode_to_ascii(domain, be_strict);
    if (!mapped) return base::fail_with(ParseError::InvalidInternationalDomainName);
    result = std::move(*mapped);
  }
  // Length errors are masked in non-strict mode, so ICU can hand back an empty name, which is
  // rejected here. ICU output can also still hold forbidden characters: the non-ASCII
  // "xn--zca.\xC3\xA9<" passes ICU and fails on its '<' in the loop below.
  if (!be_strict) {
    if (result.empty()) return base::fail_with(ParseError::InvalidInternationalDomainName);
    for (char c : result) {
      if (internal::is_forbidden_domain_code_point(c)) {
        return base::fail_with(ParseError::InvalidDomainCharacter);
      }
    }
  }
  return result;
}

}  // namespace url
