// The basic URL parser: one member function per state of the state machine.
#include <charconv>

#include "url/internal.h"

namespace url {
namespace {

using internal::ascii_iequals;
using internal::ascii_lower;
using internal::is_ascii_alpha;
using internal::is_ascii_alphanumeric;
using internal::is_ascii_digit;
using internal::is_special_scheme;

// -1 lies outside the 0-255 range that c_ takes from input bytes, so it never matches a real byte.
constexpr int kEof = -1;

// Accepts "C:" and "c|"; only the two-byte form counts.
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}

// "c:x" does not count, but "c:", "c:/x", "c:?q" and "c:#f" do.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

// "%2e" is compared without case, so "%2E" is a dot segment too.
bool is_single_dot_segment(std::string_view s) {
  return s == "." || ascii_iequals(s, "%2e");
}

bool is_double_dot_segment(std::string_view s) {
  return s == ".." || ascii_iequals(s, ".%2e") || ascii_iequals(s, "%2e.") ||
         ascii_iequals(s, "%2e%2e");
}

// As an unsigned byte, this covers 0x00-0x20, all the C0 controls plus space.
bool is_c0_control_or_space(char c) {
  return static_cast<unsigned char>(c) <= 0x20;
}
bool is_tab_or_newline(char c) {
  return c == '\t' || c == '\n' || c == '\r';
}

// One instance runs one parse of the state machine, writing straight into url_. With
// state_override_ set, it edits one part of an existing URL and may stop early with Step::Return.
class Parser {
 public:
  // special_ is taken from the URL's existing scheme, so override parsing knows whether the scheme
  // is special before any scheme is read.
  Parser(std::string_view input, const Url* base, Url& url, std::optional<State> state_override)
      : input_(input),
        base_(base),
        url_(url),
        state_override_(state_override),
        state_(state_override.value_or(State::SchemeStart)),
        special_(is_special_scheme(url.scheme)) {}

  // Each turn reads c_ (kEof at the end) and runs one state. States may move pointer_ back
  // (reconsume, restart) or forward (take_run, lookahead) before the loop adds one. The EOF turn
  // runs once; a state that reconsumes at EOF leaves pointer_ at size - 1, so it sees EOF again.
  base::Result<void, ParseError> run() {
    const auto size = std::ptrdiff_t(input_.size());
    for (;;) {
      c_ = pointer_ < size ? static_cast<unsigned char>(input_[size_t(pointer_)]) : kEof;
      Step step = run_state();
      if (step == Step::Return) return {};
      if (step == Step::Failure) return base::fail_with(error_);
      if (pointer_ >= size) return {};
      ++pointer_;
    }
  }

 private:
  enum class Step : uint8_t { Continue, Return, Failure };

  // Host and Hostname share one handler, which tells them apart through state_override_.
  Step run_state() {
    switch (state_) {
      case State::SchemeStart:
        return scheme_start_state();
      case State::Scheme:
        return scheme_state();
      case State::NoScheme:
        return no_scheme_state();
      case State::SpecialRelativeOrAuthority:
        return special_relative_or_authority_state();
      case State::PathOrAuthority:
        return path_or_authority_state();
      case State::Relative:
        return relative_state();
      case State::RelativeSlash:
        return relative_slash_state();
      case State::SpecialAuthoritySlashes:
        return special_authority_slashes_state();
      case State::SpecialAuthorityIgnoreSlashes:
        return special_authority_ignore_slashes_state();
      case State::Authority:
        return authority_state();
      case State::Host:
      case State::Hostname:
        return host_state();
      case State::Port:
        return port_state();
      case State::File:
        return file_state();
      case State::FileSlash:
        return file_slash_state();
      case State::FileHost:
        return file_host_state();
      case State::PathStart:
        return path_start_state();
      case State::Path:
        return path_state();
      case State::OpaquePath:
        return opaque_path_state();
      case State::Query:
        return query_state();
      case State::Fragment:
        return fragment_state();
    }
    // Reached only for a value outside the enumerators; error_ keeps its default then.
    return Step::Failure;
  }

  Step fail(ParseError error) {
    error_ = error;
    return Step::Failure;
  }

  // The input after the current code point.
  std::string_view remaining() const {
    // Empty at or past the last byte, so starts_with checks on it are simply false.
    size_t next = size_t(pointer_ + 1);
    return next < input_.size() ? input_.substr(next) : std::string_view();
  }
  // Unlike remaining(), this includes the current code point; file states need that for
  // drive-letter checks.
  std::string_view rest_from_pointer() const {
    return size_t(pointer_) < input_.size() ? input_.substr(size_t(pointer_)) : std::string_view();
  }

  bool is_special() const { return special_; }
  // Every scheme change goes through here, so special_ always matches url_.scheme.
  void set_scheme(std::string scheme) {
    url_.scheme = std::move(scheme);
    special_ = is_special_scheme(url_.scheme);
  }

  // The bytes after the current one for which keep(byte) holds; the pointer moves to the last.
  // The states use it for runs of code points they would each handle the same way.
  template <class Keep>
  std::string_view take_run(Keep keep) {
    // The run starts after the current byte. pointer_ is left on the last byte kept, so the loop's
    // increment lands on the first byte that failed keep. With nothing taken, end equals begin and
    // pointer_ is unchanged.
    const size_t begin = size_t(pointer_ + 1);
    size_t end = begin;
    while (end < input_.size() && keep(static_cast<unsigned char>(input_[end]))) ++end;
    pointer_ = std::ptrdiff_t(end) - 1;
    return input_.substr(begin, end - begin);
  }
  bool is_special_backslash() const { return c_ == '\\' && is_special(); }
  // A backslash ends the authority only for special schemes.
  bool ends_authority() const {
    return c_ == kEof || c_ == '/' || c_ == '?' || c_ == '#' || is_special_backslash();
  }

  // A file URL whose only segment is a normalised drive letter keeps it: {"C:"} stays as it is,
  // while {"a","b"} becomes {"a"}.
  void shorten_path() {
    auto& path = url_.path;
    if (url_.scheme == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) {
      return;
    }
    if (!path.empty()) path.pop_back();
  }

  // Switches state and hands the current code point to the new state.
  void reconsume_in(State state) {
    state_ = state;
    // The loop's increment then brings pointer_ back to this same byte for the new state.
    --pointer_;
  }

  void start_query() {
    // emplace marks the query as present but empty, which differs from having no query.
    url_.query.emplace();
    state_ = State::Query;
  }
  void start_fragment() {
    url_.fragment.emplace();
    state_ = State::Fragment;
  }

  // https://url.spec.whatwg.org/#scheme-start-state
  Step scheme_start_state() {
    if (is_ascii_alpha(c_)) {
      buffer_.push_back(ascii_lower(char(c_)));
      state_ = State::Scheme;
    } else if (!state_override_) {
      reconsume_in(State::NoScheme);
    } else {
      // With an override, a scheme must start with a letter.
      return fail(ParseError::RelativeUrlWithoutBase);
    }
    return Step::Continue;
  }

  // https://url.spec.whatwg.org/#scheme-state
  Step scheme_state() {
    if (is_ascii_alphanumeric(c_) || c_ == '+' || c_ == '-' || c_ == '.') {
      buffer_.push_back(ascii_lower(char(c_)));
      return Step::Continue;
    }
    if (c_ == ':') {
      if (state_override_) {
        // With an override, these cases return Step::Return, which leaves url_ as it was yet
        // reports success: switching between special and non-special schemes, moving to "file"
        // while credentials or a port exist, or leaving a file URL with an empty host.
        if (is_special() != is_special_scheme(buffer_)) return Step::Return;
        if ((url_.includes_credentials() || url_.port) && buffer_ == "file") return Step::Return;
        if (url_.scheme == "file" && url_.host && url_.host->empty()) return Step::Return;
      }
      set_scheme(std::move(buffer_));
      // buffer_ was moved from, so it is cleared into a known empty state before reuse.
      buffer_.clear();
      if (state_override_) {
        // A port equal to the new scheme's default is dropped, as when the scheme is set to
        // "https" on a URL with port 443.
        if (url_.port && url_.port == default_port(url_.scheme)) url_.port.reset();
        return Step::Return;
      }
      if (url_.scheme == "file") {
        state_ = State::File;
      } else if (is_special() && base_ && base_->scheme == url_.scheme) {
        state_ = State::SpecialRelativeOrAuthority;
      } else if (is_special()) {
        state_ = State::SpecialAuthoritySlashes;
      } else if (remaining().starts_with('/')) {
        state_ = State::PathOrAuthority;
        ++pointer_;
      } else {
        // Any other non-special URL has an opaque path, as in "mailto:x".
        url_.opaque_path.emplace();
        state_ = State::OpaquePath;
      }
      return Step::Continue;
    }
    if (!state_override_) {
      buffer_.clear();
      state_ = State::NoScheme;
      // Not a scheme after all: parsing restarts from the first byte in NoScheme, because the
      // increment turns -1 into 0.
      pointer_ = -1;
      return Step::Continue;
    }
    return fail(ParseError::RelativeUrlWithoutBase);
  }

  // https://url.spec.whatwg.org/#no-scheme-state
  Step no_scheme_state() {
    // Without a base this fails. Against a base with an opaque path, only a bare fragment such as
    // "#x" works, and it keeps the base's path and query.
    if (!base_ || (base_->has_opaque_path() && c_ != '#')) {
      return fail(ParseError::RelativeUrlWithoutBase);
    }
    if (base_->has_opaque_path() && c_ == '#') {
      set_scheme(base_->scheme);
      url_.path = base_->path;
      url_.opaque_path = base_->opaque_path;
      url_.query = base_->query;
      start_fragment();
    } else if (base_->scheme != "file") {
      reconsume_in(State::Relative);
    } else {
      reconsume_in(State::File);
    }
    return Step::Continue;
  }

  // https://url.spec.whatwg.org/#special-relative-or-authority-state
  Step special_relative_or_authority_state() {
    // Seeing "//" skips both slashes, because the second is consumed here.
    if (c_ == '/' && remaining().starts_with('/')) {
      state_ = State::SpecialAuthorityIgnoreSlashes;
      ++pointer_;
    } else {
      reconsume_in(State::Relative);
    }
    return Step::Continue;
  }

  // https://url.spec.whatwg.org/#path-or-authority-state
  Step path_or_authority_state() {
    if (c_ == '/') {
      state_ = State::Authority;
    } else {
      reconsume_in(State::Path);
    }
    return Step::Continue;
  }

  void copy_base_authority() {
    url_.username = base_->username;
    url_.password = base_->password;
    url_.host = base_->host;
    url_.port = base_->port;
  }

  // https://url.spec.whatwg.org/#relative-state
  Step relative_state() {
    // Relative references always take the base's scheme.
    set_scheme(base_->scheme);
    if (c_ == '/' || is_special_backslash()) {
      state_ = State::RelativeSlash;
      return Step::Continue;
    }
    copy_base_authority();
    url_.path = base_->path;
    url_.query = base_->query;
    // '?' and '#' keep the base path. Any other byte drops the base query and the last path
    // segment, so "c" against "/a/b" yields "/a/c".
    if (c_ == '?') {
      start_query();
    } else if (c_ == '#') {
      start_fragment();
    } else if (c_ != kEof) {
      url_.query.reset();
      shorten_path();
      reconsume_in(State::Path);
    }
    return Step::Continue;
  }

  // https://url.spec.whatwg.org/#relative-slash-state
  Step relative_slash_state() {
    if (is_special() && (c_ == '/' || c_ == '\\')) {
      state_ = State::SpecialAuthorityIgnoreSlashes;
    } else if (c_ == '/') {
      state_ = State::Authority;
    } else {
      // Any other byte keeps the base's authority, but the path comes only from the input.
      copy_base_authority();
      reconsume_in(State::Path);
    }
    return Step::Continue;
  }

  // https://url.spec.whatwg.org/#special-authority-slashes-state
  Step special_authority_slashes_state() {
    // Consumes "//" when present; otherwise it backs up so IgnoreSlashes sees the same byte.
    if (c_ == '/' && remaining().starts_with('/')) {
      ++pointer_;
    } else {
      --pointer_;
    }
    state_ = State::SpecialAuthorityIgnoreSlashes;
    return Step::Continue;
  }

  // https://url.spec.whatwg.org/#special-authority-ignore-slashes-state
  Step special_authority_ignore_slashes_state() {
    // Any number of '/' and '\\' is skipped before the authority.
    if (c_ != '/' && c_ != '\\') {
      reconsume_in(State::Authority);
    }
    return Step::Continue;
  }

  // https://url.spec.whatwg.org/#authority-state
  Step authority_state() {
    if (c_ == '@') {
      // Text between an earlier '@' and this one belongs to the user info, marked with "%40". For
      // "a@b@c", the first '@' gives username "a"; the second turns buffer "b" into "%40b", so the
      // username becomes "a%40b" and the host is "c". '%' is not in the Userinfo set, so "%40" is
      // kept as it is.
      if (at_sign_seen_) buffer_.insert(0, "%40");
      at_sign_seen_ = true;
      for (char code_point : buffer_) {
        // Only the first ':' splits username from password; later ones are encoded into the
        // password.
        if (code_point == ':' && !password_token_seen_) {
          password_token_seen_ = true;
          continue;
        }
        internal::append_percent_encoded(password_token_seen_ ? url_.password : url_.username,
                                         static_cast<unsigned char>(code_point),
                                         EncodeSet::Userinfo);
      }
      buffer_.clear();
    } else if (ends_authority()) {
      // A '@' followed by nothing, as in "user@/", means the host is empty.
      if (at_sign_seen_ && buffer_.empty()) return fail(ParseError::EmptyHost);
      // Rewinds to the first byte of the buffered host text so Host rereads it. For "host/" with
      // the pointer on '/' at p, pointer_ becomes p - 5, and the increment lands on 'h' at p - 4.
      pointer_ -= std::ptrdiff_t(buffer_.size()) + 1;
      buffer_.clear();
      state_ = State::Host;
    } else {
      buffer_.push_back(char(c_));
      // The run stops at the same bytes the branches above handle; ':' is not among them, so it
      // stays in the buffer.
      buffer_ += take_run([this](unsigned char b) {
        return b != '@' && b != '/' && b != '?' && b != '#' && !(b == '\\' && special_);
      });
    }
    return Step::Continue;
  }

  // https://url.spec.whatwg.org/#host-state (also the hostname state)
  Step host_state() {
    // File URLs edited through an override have their host handled by FileHost, which reconsumes
    // this byte.
    if (state_override_ && url_.scheme == "file") {
      --pointer_;
      state_ = State::FileHost;
    } else if (c_ == ':' && !inside_brackets_) {
      if (buffer_.empty()) return fail(ParseError::EmptyHost);
      // Setting only the hostname must not bring in a port.
      if (state_override_ == State::Hostname) return fail(ParseError::InvalidPort);
      auto host = parse_host(buffer_, !is_special());
      if (!host) return fail(host.error());
      url_.host = std::move(*host);
      buffer_.clear();
      state_ = State::Port;
    } else if (ends_authority()) {
      // The terminator is reconsumed by PathStart once the host is stored.
      --pointer_;
      if (is_special() && buffer_.empty()) return fail(ParseError::EmptyHost);
      // With an override, an empty host is refused when the URL still has credentials or a port.
      if (state_override_ && buffer_.empty() && (url_.includes_credentials() || url_.port)) {
        return fail(ParseError::EmptyHost);
      }
      auto host = parse_host(buffer_, !is_special());
      if (!host) return fail(host.error());
      url_.host = std::move(*host);
      buffer_.clear();
      state_ = State::PathStart;
      if (state_override_) return Step::Return;
    } else {
      // The run stops at '[' and ']' and ':', so this branch sees each of them and can track
      // brackets.
      if (c_ == '[') inside_brackets_ = true;
      if (c_ == ']') inside_brackets_ = false;
      buffer_.push_back(char(c_));
      buffer_ += take_run([this](unsigned char b) {
        return b != ':' && b != '[' && b != ']' && b != '/' && b != '?' && b != '#' &&
               !(b == '\\' && special_);
      });
    }
    return Step::Continue;
  }

  // https://url.spec.whatwg.org/#port-state
  Step port_state() {
    if (is_ascii_digit(c_)) {
      buffer_.push_back(char(c_));
      return Step::Continue;
    }
    // With an override, any non-digit ends the port: "8080abc" sets 8080 and returns.
    if (ends_authority() || state_override_) {
      if (!buffer_.empty()) {
        // Leading zeros are allowed; any value past 65535 fails.
        uint32_t port = 0;
        for (char digit : buffer_) {
          port = port * 10 + uint32_t(digit - '0');
          if (port > 65535) return fail(ParseError::InvalidPort);
        }
        if (default_port(url_.scheme) == port) {
          url_.port.reset();
        } else {
          url_.port = uint16_t(port);
        }
        buffer_.clear();
        if (state_override_) return Step::Return;
      }
      if (state_override_) return fail(ParseError::InvalidPort);
      reconsume_in(State::PathStart);
      return Step::Continue;
    }
    // Any other byte after the digits, as in "h:8a", fails.
    return fail(ParseError::InvalidPort);
  }

  // https://url.spec.whatwg.org/#file-state
  Step file_state() {
    set_scheme("file");
    // File URLs always have a host; it starts out present and empty.
    url_.host.emplace();
    if (c_ == '/' || c_ == '\\') {
      state_ = State::FileSlash;
    } else if (base_ && base_->scheme == "file") {
      url_.host = base_->host;
      url_.path = base_->path;
      url_.query = base_->query;
      if (c_ == '?') {
        start_query();
      } else if (c_ == '#') {
        start_fragment();
      } else if (c_ != kEof) {
        url_.query.reset();
        // A drive letter at the start of the input replaces the whole base path; otherwise only
        // the base's last segment is dropped.
        if (!starts_with_windows_drive_letter(rest_from_pointer())) {
          shorten_path();
        } else {
          url_.path.clear();
        }
        reconsume_in(State::Path);
      }
    } else {
      reconsume_in(State::Path);
    }
    return Step::Continue;
  }

  // https://url.spec.whatwg.org/#file-slash-state
  Step file_slash_state() {
    if (c_ == '/' || c_ == '\\') {
      state_ = State::FileHost;
      return Step::Continue;
    }
    if (base_ && base_->scheme == "file") {
      url_.host = base_->host;
      if (!starts_with_windows_drive_letter(rest_from_pointer()) && !base_->path.empty() &&
          is_normalized_windows_drive_letter(base_->path[0])) {
        url_.path.push_back(base_->path[0]);
      }
    }
    reconsume_in(State::Path);
    return Step::Continue;
  }

  // https://url.spec.whatwg.org/#file-host-state
  Step file_host_state() {
    if (c_ == kEof || c_ == '/' || c_ == '\\' || c_ == '?' || c_ == '#') {
      // The terminator is reconsumed, so Path or PathStart sees it next.
      --pointer_;
      if (!state_override_ && is_windows_drive_letter(buffer_)) {
        state_ = State::Path;  // the buffer becomes the first path segment
      } else if (buffer_.empty()) {
        url_.host.emplace();
        if (state_override_) return Step::Return;
        state_ = State::PathStart;
      } else {
        auto host = parse_host(buffer_, !is_special());
        if (!host) return fail(host.error());
        // "localhost" is stored as the empty host.
        if (*host == "localhost") host->clear();
        url_.host = std::move(*host);
        if (state_override_) return Step::Return;
        buffer_.clear();
        state_ = State::PathStart;
      }
    } else {
      buffer_.push_back(char(c_));
    }
    return Step::Continue;
  }

  // https://url.spec.whatwg.org/#path-start-state
  Step path_start_state() {
    if (is_special()) {
      state_ = State::Path;
      // For special schemes, a leading slash or backslash is consumed; any other byte is
      // reconsumed as the start of the first segment.
      if (c_ != '/' && c_ != '\\') --pointer_;
    } else if (!state_override_ && c_ == '?') {
      start_query();
    } else if (!state_override_ && c_ == '#') {
      start_fragment();
    } else if (c_ != kEof) {
      state_ = State::Path;
      if (c_ != '/') --pointer_;
    } else if (state_override_ && !url_.host) {
      url_.path.emplace_back();
    }
    return Step::Continue;
  }

  // https://url.spec.whatwg.org/#path-state
  Step path_state() {
    const bool slash = c_ == '/' || is_special_backslash();
    if (c_ == kEof || slash || (!state_override_ && (c_ == '?' || c_ == '#'))) {
      // A ".." removes the previous segment, and one that is not followed by a slash leaves an
      // empty segment. For "/a/b/..", {"a","b"} becomes {"a",""}, serialised "/a/". A "." works
      // the same way but removes nothing.
      if (is_double_dot_segment(buffer_)) {
        shorten_path();
        if (!slash) url_.path.emplace_back();
      } else if (is_single_dot_segment(buffer_)) {
        if (!slash) url_.path.emplace_back();
      } else {
        // The first segment of a file path is normalised from "C|" to "C:".
        if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) {
          buffer_[1] = ':';
        }
        url_.path.push_back(std::move(buffer_));
      }
      buffer_.clear();
      if (c_ == '?') start_query();
      if (c_ == '#') start_fragment();
    } else {
      // The current byte and the run up to the next delimiter are encoded in two calls. '%' is not
      // in the Path set, so an input "%2e" stays as typed and the dot-segment checks above
      // recognise it.
      internal::append_percent_encoded(buffer_, static_cast<unsigned char>(c_), EncodeSet::Path);
      const bool stops_at_query = !state_override_;
      internal::append_percent_encoded(buffer_, take_run([this, stops_at_query](unsigned char b) {
                                         return b != '/' && !(b == '\\' && special_) &&
                                                !(stops_at_query && (b == '?' || b == '#'));
                                       }),
                                       EncodeSet::Path);
    }
    return Step::Continue;
  }

  // https://url.spec.whatwg.org/#cannot-be-a-base-url-path-state
  Step opaque_path_state() {
    // Creates the opaque path if no earlier state did.
    std::string& path = url_.opaque_path ? *url_.opaque_path : url_.opaque_path.emplace();
    if (c_ == '?') {
      start_query();
    } else if (c_ == '#') {
      start_fragment();
    } else if (c_ == ' ') {
      // A space before the query or fragment is kept visible so the path never ends in one.
      std::string_view rest = remaining();
      path += rest.starts_with('?') || rest.starts_with('#') ? "%20" : " ";
    } else if (c_ != kEof) {
      // Only C0 controls, DEL and non-ASCII bytes are encoded in opaque paths. The run stops at
      // spaces so each one gets the check above.
      internal::append_percent_encoded(path, static_cast<unsigned char>(c_), EncodeSet::C0Control);
      internal::append_percent_encoded(
          path, take_run([](unsigned char b) { return b != '?' && b != '#' && b != ' '; }),
          EncodeSet::C0Control);
    }
    return Step::Continue;
  }

  // https://url.spec.whatwg.org/#query-state
  Step query_state() {
    // Raw query bytes collect in buffer_ and are encoded once, at '#' or the end. Special schemes
    // also encode '\''.
    if ((!state_override_ && c_ == '#') || c_ == kEof) {
      std::string& query = url_.query ? *url_.query : url_.query.emplace();
      internal::append_percent_encoded(query, buffer_,
                                       is_special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
      buffer_.clear();
      if (c_ == '#') start_fragment();
    } else if (c_ != kEof) {
      buffer_.push_back(char(c_));
      const bool stops_at_fragment = !state_override_;
      // With an override, '#' is part of the query.
      buffer_ += take_run(
          [stops_at_fragment](unsigned char b) { return !(stops_at_fragment && b == '#'); });
    }
    return Step::Continue;
  }

  // https://url.spec.whatwg.org/#fragment-state
  Step fragment_state() {
    // The whole rest of the input is encoded in one take_run, so the next turn sees EOF.
    if (c_ != kEof) {
      std::string& fragment = url_.fragment ? *url_.fragment : url_.fragment.emplace();
      internal::append_percent_encoded(fragment, static_cast<unsigned char>(c_),
                                       EncodeSet::Fragment);
      internal::append_percent_encoded(fragment, take_run([](unsigned char) { return true; }),
                                       EncodeSet::Fragment);
    }
    return Step::Continue;
  }

  std::string_view input_;
  const Url* base_;
  Url& url_;
  std::optional<State> state_override_;
  State state_;
  // Signed, because a restart sets it to -1 and a reconsume at index 0 does too.
  std::ptrdiff_t pointer_ = 0;
  int c_ = kEof;
  std::string buffer_;
  bool at_sign_seen_ = false;
  // Set by '[' and cleared by ']' in host_state, so a ':' inside an IPv6 literal does not start
  // the port.
  bool inside_brackets_ = false;
  // Set at the first ':' of the user info; later bytes go to the password.
  bool password_token_seen_ = false;
  // Cached result of is_special_scheme for url_.scheme, kept current by set_scheme.
  bool special_;
  // Replaced by fail() before any Failure step, except for the fallback at the end of run_state.
  ParseError error_ = ParseError::RelativeUrlWithoutBase;
};

// Trims C0 controls and spaces at both ends (only for a new URL) and removes tabs and newlines;
// only copies when there is something to remove or ill-formed UTF-8 to replace.
std::string_view clean_input(std::string_view input, bool trim, std::string& storage) {
  // Trimming applies only to a new URL; override input keeps its edges.
  if (trim) {
    while (!input.empty() && is_c0_control_or_space(input.front())) input.remove_prefix(1);
    while (!input.empty() && is_c0_control_or_space(input.back())) input.remove_suffix(1);
  }
  bool has_tab_or_newline = false;
  for (char c : input) has_tab_or_newline = has_tab_or_newline || is_tab_or_newline(c);
  // A copy is made only when tabs or newlines are present; otherwise input keeps pointing at the
  // caller's bytes.
  if (has_tab_or_newline) {
    storage.reserve(input.size());
    for (char c : input) {
      if (!is_tab_or_newline(c)) storage.push_back(c);
    }
    input = storage;
  }
  if (!base::is_valid_utf8(input)) {
    storage = base::to_valid_utf8(input);
    input = storage;
  }
  return input;
}

}  // namespace

namespace internal {

// The length check comes first; storage lives in this frame, so the cleaned input outlives the
// parser run.
base::Result<void, ParseError> run_basic_parser(std::string_view input, const Url* base, Url& url,
                                                std::optional<State> state_override) {
  if (auto length = check_input_length(input.size()); !length) return length;
  // A new parse starts from an empty Url; an override edits the given one in place.
  if (!state_override) url = Url{};
  std::string storage;
  input = clean_input(input, !state_override, storage);
  return Parser(input, base, url, state_override).run();
}

}  // namespace internal

bool basic_parse(std::string_view input, const Url* base, Url& url,
                 std::optional<State> state_override) {
  // Keeps only whether the parse succeeded and drops the error.
  return internal::run_basic_parser(input, base, url, state_override).ok();
}

base::Result<Url, ParseError> parse(std::string_view input, const Url* base) {
  Url url;
  // A fresh Url is filled in, and the error is passed on if the parse fails.
  auto status = internal::run_basic_parser(input, base, url, std::nullopt);
  if (!status) return base::fail_with(status.error());
  return url;
}

}  // namespace url
