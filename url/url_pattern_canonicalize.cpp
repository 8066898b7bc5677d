// Canonicalises component text through the URL parser, and resolves init records against their
// base URL.
#include "url/url_pattern_internal.h"

namespace url::pattern {

namespace {

base::Failure<std::string> invalid(std::string_view what, std::string_view value) {
  return base::fail("invalid " + std::string(what) + " \"" + std::string(value) + "\"");
}

// A special URL whose parts the state-override parses below replace.
Url dummy_url() {
  static const Url dummy = [] {
    auto parsed = parse("https://dummy.invalid/");
    return parsed ? *parsed : Url{};
  }();
  return dummy;
}

}  // namespace

bool is_special_scheme(std::string_view scheme) {
  for (std::string_view s : kSpecialSchemes) {
    if (s == scheme) return true;
  }
  return false;
}

base::Result<std::string> canonicalize_protocol(std::string_view value) {
  if (value.empty()) return std::string();
  auto parsed = parse(std::string(value) + "://dummy.invalid/");
  if (!parsed) return invalid("protocol", value);
  return parsed->scheme;
}

base::Result<std::string> canonicalize_username(std::string_view value) {
  return percent_encode(value, EncodeSet::Userinfo);
}

base::Result<std::string> canonicalize_password(std::string_view value) {
  return percent_encode(value, EncodeSet::Userinfo);
}

base::Result<std::string> canonicalize_hostname(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = dummy_url();
  if (!basic_parse(value, nullptr, url, State::Hostname)) return invalid("hostname", value);
  return url.host.value_or("");
}

base::Result<std::string> canonicalize_ipv6_hostname(std::string_view value) {
  std::string result;
  result.reserve(value.size());
  for (char c : value) {
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != '[' && c != ']' && c != ':') return invalid("IPv6 hostname", value);
    result += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return result;
}

base::Result<std::string> canonicalize_port(std::string_view value,
                                            std::optional<std::string_view> protocol) {
  if (value.empty()) return std::string();
  // Without a protocol no port is a default one ("443" stays "443").
  Url url = dummy_url();
  url.scheme = protocol ? std::string(*protocol) : std::string();
  if (!basic_parse(value, nullptr, url, State::Port)) return invalid("port", value);
  return url.port ? std::to_string(*url.port) : std::string();
}

base::Result<std::string> canonicalize_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  bool leading_slash = value.front() == '/';
  std::string modified = leading_slash ? "" : "/-";
  modified += value;
  Url url = dummy_url();
  url.path.clear();
  if (!basic_parse(modified, nullptr, url, State::PathStart)) return invalid("pathname", value);
  std::string result = url.pathname();
  return leading_slash ? result : result.substr(std::min<size_t>(2, result.size()));
}

base::Result<std::string> canonicalize_opaque_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  Url url;
  url.opaque_path = "";
  if (!basic_parse(value, nullptr, url, State::OpaquePath)) return invalid("pathname", value);
  return url.opaque_path.value_or("");
}

base::Result<std::string> canonicalize_search(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = dummy_url();
  url.query = "";
  if (!basic_parse(value, nullptr, url, State::Query)) return invalid("search", value);
  return url.query.value_or("");
}

base::Result<std::string> canonicalize_hash(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = dummy_url();
  url.fragment = "";
  if (!basic_parse(value, nullptr, url, State::Fragment)) return invalid("hash", value);
  return url.fragment.value_or("");
}

namespace {

using Field = std::optional<std::string> UrlPatternInit::*;

std::string process_base_string(std::string_view input, InitType type) {
  return type == InitType::Pattern ? escape_pattern_string(input) : std::string(input);
}

bool is_absolute_pathname(std::string_view input, InitType type) {
  if (input.empty()) return false;
  if (input[0] == '/') return true;
  if (type == InitType::Url || input.size() < 2) return false;
  return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

// Canonicalises one given field (type Url) or passes it on as pattern text.
base::Status apply(std::optional<std::string>& out, const std::string& value, InitType type,
                   base::Result<std::string> (*canonicalize)(std::string_view)) {
  if (type == InitType::Pattern) {
    out = value;
    return {};
  }
  auto c = canonicalize(value);
  if (!c) return base::fail(c.error());
  out = std::move(*c);
  return {};
}

}  // namespace

base::Result<UrlPatternInit> process_init(const UrlPatternInit& init, InitType type) {
  UrlPatternInit result;
  if (type == InitType::Url) {
    for (Field f : {&UrlPatternInit::protocol, &UrlPatternInit::username, &UrlPatternInit::password,
                    &UrlPatternInit::hostname, &UrlPatternInit::port, &UrlPatternInit::pathname,
                    &UrlPatternInit::search, &UrlPatternInit::hash}) {
      result.*f = "";
    }
  }
  std::optional<Url> base;
  if (init.base_url) {
    auto parsed = parse(*init.base_url);
    if (!parsed) return invalid("base URL", *init.base_url);
    base = std::move(*parsed);
    const bool has_protocol = init.protocol.has_value();
    const bool has_host = has_protocol || init.hostname.has_value();
    const bool has_port = has_host || init.port.has_value();
    const bool has_path = has_port || init.pathname.has_value();
    const bool has_search = has_path || init.search.has_value();
    const bool has_hash = has_search || init.hash.has_value();
    if (!has_protocol) result.protocol = process_base_string(base->scheme, type);
    if (type != InitType::Pattern && !has_port && !init.username) {
      result.username = process_base_string(base->username, type);
    }
    if (type != InitType::Pattern && !has_port && !init.username && !init.password) {
      result.password = process_base_string(base->password, type);
    }
    if (!has_host) result.hostname = process_base_string(base->host.value_or(""), type);
    if (!has_port) result.port = base->port ? std::to_string(*base->port) : std::string();
    if (!has_path) result.pathname = process_base_string(base->pathname(), type);
    if (!has_search) result.search = process_base_string(base->query.value_or(""), type);
    if (!has_hash) result.hash = process_base_string(base->fragment.value_or(""), type);
  }
  if (init.protocol) {
    std::string_view stripped = *init.protocol;
    if (stripped.ends_with(':')) stripped.remove_suffix(1);
    if (auto s = apply(result.protocol, std::string(stripped), type, canonicalize_protocol); !s) {
      return base::fail(s.error());
    }
  }
  if (init.username) {
    if (auto s = apply(result.username, *init.username, type, canonicalize_username); !s) {
      return base::fail(s.error());
    }
  }
  if (init.password) {
    if (auto s = apply(result.password, *init.password, type, canonicalize_password); !s) {
      return base::fail(s.error());
    }
  }
  if (init.hostname) {
    if (auto s = apply(result.hostname, *init.hostname, type, canonicalize_hostname); !s) {
      return base::fail(s.error());
    }
  }
  if (init.port) {
    if (type == InitType::Pattern) {
      result.port = *init.port;
    } else {
      auto c = canonicalize_port(*init.port, result.protocol
                                                 ? std::optional<std::string_view>(*result.protocol)
                                                 : std::nullopt);
      if (!c) return base::fail(c.error());
      result.port = std::move(*c);
    }
  }
  if (init.pathname) {
    std::string pathname = *init.pathname;
    if (base && !base->has_opaque_path() && !is_absolute_pathname(pathname, type)) {
      std::string base_path = process_base_string(base->pathname(), type);
      size_t slash = base_path.rfind('/');
      if (slash != std::string::npos) pathname = base_path.substr(0, slash + 1) + pathname;
    }
    if (type == InitType::Pattern) {
      result.pathname = std::move(pathname);
    } else {
      const std::string& protocol = result.protocol.value_or("");
      auto c = protocol.empty() || is_special_scheme(protocol)
                   ? canonicalize_pathname(pathname)
                   : canonicalize_opaque_pathname(pathname);
      if (!c) return base::fail(c.error());
      result.pathname = std::move(*c);
    }
  }
  if (init.search) {
    std::string_view stripped = *init.search;
    if (stripped.starts_with('?')) stripped.remove_prefix(1);
    if (auto s = apply(result.search, std::string(stripped), type, canonicalize_search); !s) {
      return base::fail(s.error());
    }
  }
  if (init.hash) {
    std::string_view stripped = *init.hash;
    if (stripped.starts_with('#')) stripped.remove_prefix(1);
    if (auto s = apply(result.hash, std::string(stripped), type, canonicalize_hash); !s) {
      return base::fail(s.error());
    }
  }
  return result;
}

}  // namespace url::pattern
