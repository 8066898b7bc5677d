// UrlPattern: compiles an init record into eight components and matches URLs against them.
#include "url/url_pattern.h"

#include <algorithm>
#include <charconv>

#include "url/url_pattern_internal.h"

namespace url {

using pattern::CompiledComponent;

// Holds the eight compiled components indexed by Component value; UrlPattern reaches it through
// impl_ and every matching method reads it.
struct UrlPattern::Compiled {
  std::array<CompiledComponent, kComponentCount> components;
};

namespace {

using Field = std::optional<std::string> UrlPatternInit::*;
// Member pointers in Component order, so kFields[i] is the init field of component i; compile,
// exec and the matching all rely on this order agreeing with the enum.
constexpr std::array<Field, kComponentCount> kFields = {
    &UrlPatternInit::protocol, &UrlPatternInit::username, &UrlPatternInit::password,
    &UrlPatternInit::hostname, &UrlPatternInit::port,     &UrlPatternInit::pathname,
    &UrlPatternInit::search,   &UrlPatternInit::hash};

// True when the hostname pattern opens an IPv6 literal: "[" first, or "[" after a '{' or a '\\',
// e.g. "[::1]" and "{[" match but "a[" does not; under two characters is always false, so a lone
// "[" is too.
bool is_ipv6_hostname_pattern(std::string_view s) {
  if (s.size() < 2) return false;
  return s[0] == '[' || ((s[0] == '{' || s[0] == '\\') && s[1] == '[');
}

// Gives the port component a callback that takes only the port text.
base::Result<std::string> canonicalize_port_alone(std::string_view value) {
  return pattern::canonicalize_port(value);
}

}  // namespace

base::Result<UrlPattern> UrlPattern::compile(std::string_view constructor_string,
                                             std::optional<std::string_view> base_url,
                                             UrlPatternOptions options) {
  // The constructor string is split into init fields first; its error is passed on unchanged.
  auto init = pattern::parse_constructor_string(constructor_string);
  if (!init) return base::fail(init.error());
  // Without a protocol the string is relative, and only a base URL can supply the missing parts.
  if (!base_url && !init->protocol) {
    return base::fail("a relative pattern needs a base URL");
  }
  if (base_url) init->base_url = std::string(*base_url);
  return compile(*init, options);
}

base::Result<UrlPattern> UrlPattern::compile(const UrlPatternInit& init,
                                             UrlPatternOptions options) {
  auto processed = pattern::process_init(init, pattern::InitType::Pattern);
  if (!processed) return base::fail(processed.error());
  UrlPatternInit& p = *processed;
  for (Field f : kFields) {
    // A component the init leaves out becomes a wildcard that matches anything.
    if (!(p.*f)) p.*f = "*";
  }
  // A special scheme's default port is dropped, e.g. protocol "https" with port "443" leaves port
  // "".
  if (pattern::is_special_scheme(*p.protocol)) {
    auto port = default_port(*p.protocol);
    if (port && std::to_string(*port) == *p.port) p.port = "";
  }

  using pattern::Options;
  // Protocol, username, password and port always compare case-sensitively; only pathname, search
  // and hash take options.ignore_case.
  const Options plain = pattern::default_options();
  Options with_case = plain;
  with_case.ignore_case = options.ignore_case;
  Options path_options = pattern::pathname_options();
  path_options.ignore_case = options.ignore_case;

  auto compiled = std::make_shared<Compiled>();
  auto& c = compiled->components;
  // Compiles one component from its filled-in init field with the given callback and options and
  // stores it in c; a failure comes back as a Status for the chain below.
  auto build = [&](Component which, pattern::EncodingCallback encode,
                   const Options& component_options) -> base::Status {
    auto component = CompiledComponent::compile(*(p.*kFields[static_cast<size_t>(which)]), encode,
                                                component_options);
    if (!component) return base::fail(component.error());
    c[static_cast<size_t>(which)] = std::move(*component);
    return {};
  };
  // Each later build runs only while s holds success, so the first failing component's error is
  // the one reported and the rest are not compiled.
  base::Status s = build(Component::Protocol, pattern::canonicalize_protocol, plain);
  if (s) s = build(Component::Username, pattern::canonicalize_username, plain);
  if (s) s = build(Component::Password, pattern::canonicalize_password, plain);
  if (s) {
    // Both branches use hostname_options; only the canonicalising callback differs.
    s = is_ipv6_hostname_pattern(*p.hostname)
            ? build(Component::Hostname, pattern::canonicalize_ipv6_hostname,
                    pattern::hostname_options())
            : build(Component::Hostname, pattern::canonicalize_hostname,
                    pattern::hostname_options());
  }
  if (s) s = build(Component::Port, canonicalize_port_alone, plain);
  if (s) {
    // This reads the protocol already compiled in c[0], so the protocol must be built before the
    // pathname; a protocol that can match a special scheme gets path canonicalisation and path
    // options, any other an opaque-path callback.
    s = pattern::protocol_matches_special_scheme(c[0])
            ? build(Component::Pathname, pattern::canonicalize_pathname, path_options)
            : build(Component::Pathname, pattern::canonicalize_opaque_pathname, with_case);
  }
  if (s) s = build(Component::Search, pattern::canonicalize_search, with_case);
  if (s) s = build(Component::Hash, pattern::canonicalize_hash, with_case);
  if (!s) return base::fail(s.error());
  UrlPattern result;
  // Only a fully compiled set is installed, so a returned UrlPattern never lacks a component.
  result.impl_ = std::move(compiled);
  return result;
}

const std::string& UrlPattern::component(Component c) const {
  // Indexes by the enum value, relying on components being stored in Component order.
  return impl_->components[static_cast<size_t>(c)].pattern_string();
}

bool UrlPattern::has_regexp_groups() const {
  for (const auto& c : impl_->components) {
    if (c.has_regexp_groups()) return true;
  }
  return false;
}

namespace {

// The eight component texts of a URL, in Component order.
std::array<std::string, kComponentCount> texts_of(const Url& url) {
  // Missing host, port, query and fragment become "", so no query and an empty query give the same
  // search text; the port is bare decimal digits with no ':'.
  return {url.scheme,
          url.username,
          url.password,
          url.host.value_or(""),
          url.port ? std::to_string(*url.port) : std::string(),
          url.has_opaque_path() ? *url.opaque_path : url.pathname(),
          url.query.value_or(""),
          url.fragment.value_or("")};
}

std::optional<UrlPatternResult> match_texts(const UrlPattern::Compiled& compiled,
                                            const std::array<std::string, kComponentCount>& texts,
                                            bool want_groups) {
  UrlPatternResult result;
  std::vector<std::optional<std::string>> groups;
  for (size_t i = 0; i < kComponentCount; ++i) {
    const CompiledComponent& component = compiled.components[i];
    // Stops at the first component that fails and returns nullopt; when want_groups is false, no
    // groups are gathered and the result stays empty.
    if (!component.match(texts[i], want_groups ? &groups : nullptr)) return std::nullopt;
    if (!want_groups) continue;
    ComponentResult& out = result.components[i];
    out.input = texts[i];
    // Values are paired with names by position; values beyond the names, or names beyond the
    // values, get no entry.
    for (size_t g = 0; g < groups.size() && g < component.names().size(); ++g) {
      out.groups[component.names()[g]] = std::move(groups[g]);
    }
  }
  return result;
}

std::optional<std::array<std::string, kComponentCount>> texts_of(
    std::string_view input, std::optional<std::string_view> base_url) {
  std::optional<Url> base;
  if (base_url) {
    // A base that fails to parse makes the match fail, just as an input that fails does.
    auto parsed = parse(*base_url);
    if (!parsed) return std::nullopt;
    base = std::move(*parsed);
  }
  auto url = parse(input, base ? &*base : nullptr);
  if (!url) return std::nullopt;
  return texts_of(*url);
}

}  // namespace

std::optional<UrlPatternResult> UrlPattern::exec(std::string_view input,
                                                 std::optional<std::string_view> base_url) const {
  auto texts = texts_of(input, base_url);
  if (!texts) return std::nullopt;
  return match_texts(*impl_, *texts, true);
}

std::optional<UrlPatternResult> UrlPattern::exec(const UrlPatternInit& input) const {
  // The fields are processed as URL values, not patterns; missing ones become "" below.
  auto processed = pattern::process_init(input, pattern::InitType::Url);
  if (!processed) return std::nullopt;
  std::array<std::string, kComponentCount> texts;
  // kFields order lines texts[i] up with components[i].
  for (size_t i = 0; i < kComponentCount; ++i) texts[i] = ((*processed).*kFields[i]).value_or("");
  return match_texts(*impl_, texts, true);
}

bool UrlPattern::test(std::string_view input, std::optional<std::string_view> base_url) const {
  std::optional<Url> base;
  if (base_url) {
    auto parsed = parse(*base_url);
    if (!parsed) return false;
    base = std::move(*parsed);
  }
  auto url = parse(input, base ? &*base : nullptr);
  // The parsed-URL overload does the matching, so no groups are gathered.
  return url && test(*url);
}

namespace {

// The port as matched: decimal digits, empty when the URL has none.
class PortText {
 public:
  // digits_ stays unset without a port, but size_ stays 0, so view() is empty and never reads it.
  explicit PortText(std::optional<uint16_t> port) {
    if (port)
      size_ = static_cast<size_t>(std::to_chars(digits_, std::end(digits_), *port).ptr - digits_);
  }
  std::string_view view() const { return {digits_, size_}; }

 private:
  char digits_[5];
  size_t size_ = 0;
};

// The serialised pathname, built on the stack unless it is long.
class PathnameText {
 public:
  // Builds the same text as Url::pathname, e.g. {"a","bc"} gives size 2 + 3 = 5 and "/a/bc"; an
  // opaque path is viewed inside the Url, which must outlive this object.
  explicit PathnameText(const Url& url) {
    if (url.has_opaque_path()) {
      view_ = *url.opaque_path;
      return;
    }
    size_t size = 0;
    for (const std::string& segment : url.path) size += 1 + segment.size();
    char* out = inline_.data();
    // A path longer than the 256-byte buffer is written into long_, and view_ then points into
    // that string.
    if (size > inline_.size()) {
      long_.resize(size);
      out = long_.data();
    }
    view_ = {out, size};
    for (const std::string& segment : url.path) {
      *out++ = '/';
      out = std::copy(segment.begin(), segment.end(), out);
    }
  }
  // Copying is deleted because view_ can point into this object's own inline_ buffer, so a copy
  // would still view the original's bytes.
  PathnameText(const PathnameText&) = delete;
  PathnameText& operator=(const PathnameText&) = delete;
  std::string_view view() const { return view_; }

 private:
  std::array<char, 256> inline_;
  std::string long_;
  std::string_view view_;
};

}  // namespace

bool UrlPattern::test(const Url& url) const {
  // The same texts as texts_of(url), without building strings; the components that tell
  // origins apart go first.
  const auto& c = impl_->components;
  const auto matches = [&](Component which, std::string_view text) {
    return c[static_cast<size_t>(which)].match(text, nullptr);
  };
  // && stops at the first mismatch, so PathnameText is built only after protocol, host, port and
  // credentials have matched; the temporaries live until the end of this full expression, so their
  // views stay valid for each match.
  return matches(Component::Protocol, url.scheme) &&
         matches(Component::Hostname, url.host ? std::string_view(*url.host) : "") &&
         matches(Component::Port, PortText(url.port).view()) &&
         matches(Component::Username, url.username) && matches(Component::Password, url.password) &&
         matches(Component::Pathname, PathnameText(url).view()) &&
         matches(Component::Search, url.query ? std::string_view(*url.query) : "") &&
         matches(Component::Hash, url.fragment ? std::string_view(*url.fragment) : "");
}

base::Result<UrlPattern> compile_origin_pattern(std::string_view text) {
  auto init = pattern::parse_constructor_string(text);
  if (!init) return base::fail(init.error());
  // An origin pattern must name its scheme, since no base URL exists to supply one.
  if (!init->protocol) return base::fail("an origin pattern needs a scheme");
  // emplace, not `= "*"`: GCC 12 at -O3 reports a false -Wrestrict on assigning a
  // one-character literal to a std::string (GCC bug 105329).
  for (Field f : {&UrlPatternInit::search, &UrlPatternInit::hash}) {
    // A missing or empty search or hash becomes a wildcard, so any query or fragment matches.
    if (!(init.value().*f) || (init.value().*f)->empty()) (init.value().*f).emplace("*");
  }
  // A pathname that is missing, "" or "/" becomes "*", so the path is left open; any other
  // pathname is kept.
  if (!init->pathname || init->pathname->empty() || *init->pathname == "/")
    init->pathname.emplace("*");
  // Compiles from the init record directly, with no base URL.
  return UrlPattern::compile(*init);
}

}  // namespace url
