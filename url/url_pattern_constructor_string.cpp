// Splits a pattern written as one string ("https://*.example.com/:path*") into its components.
#include "url/url_pattern_internal.h"

namespace url::pattern {

// Splits a single constructor string into the fields of a UrlPatternInit by walking its lenient
// tokens through a state machine whose states follow URL components. run() drives the loop, and
// step() inspects one token for the current state. When step() calls change_state(), that method
// stores the text from component_start_ up to the current token into the field of the state being
// left, fills implied empty fields, and moves component_start_ past any skipped separators.
// rewind() sends the scan back to component_start_, so a span first read as a look-ahead (Init,
// Authority) can be read again under the right state. Text inside "{...}" groups never splits
// components, and protocol_matches_special_scheme decides whether a protocol pattern can match a
// special scheme such as "http".
bool protocol_matches_special_scheme(const CompiledComponent& protocol) {
  for (std::string_view scheme : kSpecialSchemes) {
    if (protocol.match(scheme, nullptr)) return true;
  }
  return false;
}

namespace {

// Init and Authority are look-ahead states with no field of their own; Done marks the end of the
// scan.
enum class State : uint8_t {
  Init,
  Protocol,
  Authority,
  Username,
  Password,
  Hostname,
  Port,
  Pathname,
  Search,
  Hash,
  Done,
};

class ConstructorStringParser {
 public:
  ConstructorStringParser(std::string_view input, std::vector<Token> tokens)
      : input_(input), tokens_(std::move(tokens)) {}

  base::Result<UrlPatternInit> run() {
    // token_increment_ is reset to 1 on each pass; change_state() and rewind() zero it so that
    // they alone decide where the next pass starts.
    while (token_index_ < tokens_.size()) {
      token_increment_ = 1;
      if (tokens_[token_index_].type == TokenType::End) {
        // No ":" was seen before the end, so the string has no protocol and is read again from its
        // start as a path, search or hash: "/a" gives pathname "/a", "?q" gives search "q" and
        // "#h" gives hash "h".
        if (state_ == State::Init) {
          rewind();
          if (is_hash_prefix()) {
            change_state(State::Hash, 1);
          } else if (is_search_prefix()) {
            change_state(State::Search, 1);
          } else {
            change_state(State::Pathname, 0);
          }
          token_index_ += token_increment_;
          continue;
        }
        if (state_ == State::Authority) {
          rewind_and_set_state(State::Hostname);
          token_index_ += token_increment_;
          continue;
        }
        // Stores the text of the last open component.
        change_state(State::Done, 0);
        break;
      }
      if (tokens_[token_index_].type == TokenType::Open) {
        ++group_depth_;
        token_index_ += token_increment_;
        continue;
      }
      // Inside "{...}" tokens are skipped, so a ":" or "/" in a group never ends a component; each
      // "}" lowers the depth and then still goes through step(), where it matches no separator.
      if (group_depth_ > 0) {
        if (tokens_[token_index_].type == TokenType::Close) {
          --group_depth_;
        } else {
          token_index_ += token_increment_;
          continue;
        }
      }
      if (auto s = step(); !s) return base::fail(s.error());
      token_index_ += token_increment_;
    }
    if (result_.hostname && !result_.port) result_.port = "";
    return std::move(result_);
  }

 private:
  base::Status step() {
    switch (state_) {
      case State::Init:
        // The first ":" shows there is a protocol, so the scan restarts at the beginning and
        // Protocol can capture it.
        if (is_char(token_index_, ":")) rewind_and_set_state(State::Protocol);
        break;
      case State::Protocol:
        if (is_char(token_index_, ":")) {
          auto special = compute_protocol_matches_special_scheme();
          if (!special) return base::fail(special.error());
          protocol_is_special_ = *special;
          State next = State::Pathname;
          size_t skip = 1;
          if (is_char(token_index_ + 1, "/") && is_char(token_index_ + 2, "/")) {
            next = State::Authority;
            skip = 3;
          } else if (protocol_is_special_) {
            next = State::Authority;
          }
          change_state(next, skip);
        }
        break;
      case State::Authority:
        // Authority only looks ahead: an "@" means credentials come first, so the span is read
        // again from its start as the username; otherwise a path, search or hash start means the
        // whole span is the host.
        if (is_char(token_index_, "@")) {
          rewind_and_set_state(State::Username);
        } else if (is_char(token_index_, "/") || is_search_prefix() || is_hash_prefix()) {
          rewind_and_set_state(State::Hostname);
        }
        break;
      case State::Username:
        if (is_char(token_index_, ":")) {
          change_state(State::Password, 1);
        } else if (is_char(token_index_, "@")) {
          change_state(State::Hostname, 1);
        }
        break;
      case State::Password:
        if (is_char(token_index_, "@")) change_state(State::Hostname, 1);
        break;
      case State::Hostname:
        // Bracket depth keeps the colons of an IPv6 literal such as "[::1]" from starting the
        // port.
        if (is_char(token_index_, "[")) {
          ++ipv6_bracket_depth_;
        } else if (is_char(token_index_, "]")) {
          --ipv6_bracket_depth_;
        } else if (is_char(token_index_, ":") && ipv6_bracket_depth_ == 0) {
          change_state(State::Port, 1);
        } else {
          leave_for_later_component(true);
        }
        break;
      case State::Port:
        leave_for_later_component(true);
        break;
      case State::Pathname:
        // A "/" here belongs to the path itself, so only "?" or "#" end it.
        leave_for_later_component(false);
        break;
      case State::Search:
        if (is_hash_prefix()) change_state(State::Hash, 1);
        break;
      case State::Hash:
      case State::Done:
        break;
    }
    return {};
  }

  // Moves on to the pathname (when a path may start here), search or hash.
  void leave_for_later_component(bool path_may_start) {
    if (path_may_start && is_char(token_index_, "/")) {
      change_state(State::Pathname, 0);
    } else if (is_search_prefix()) {
      change_state(State::Search, 1);
    } else if (is_hash_prefix()) {
      change_state(State::Hash, 1);
    }
  }

  // Returns the result field that holds a state's text; Init, Authority and Done have none, so
  // change_state() stores nothing for them.
  std::optional<std::string>* field(State state) {
    switch (state) {
      case State::Protocol:
        return &result_.protocol;
      case State::Username:
        return &result_.username;
      case State::Password:
        return &result_.password;
      case State::Hostname:
        return &result_.hostname;
      case State::Port:
        return &result_.port;
      case State::Pathname:
        return &result_.pathname;
      case State::Search:
        return &result_.search;
      case State::Hash:
        return &result_.hash;
      default:
        return nullptr;
    }
  }

  void change_state(State new_state, size_t skip) {
    // The defaults below only fill fields that are still unset, after the component being left has
    // been stored.
    if (auto* f = field(state_)) *f = make_component_string();
    if (state_ != State::Init && new_state != State::Done) {
      const bool before_host = state_ == State::Protocol || state_ == State::Authority ||
                               state_ == State::Username || state_ == State::Password;
      const bool before_path = before_host || state_ == State::Hostname || state_ == State::Port;
      // Jumping from the protocol or credentials straight to a later component implies an empty
      // hostname.
      if (before_host &&
          (new_state == State::Port || new_state == State::Pathname || new_state == State::Search ||
           new_state == State::Hash) &&
          !result_.hostname) {
        result_.hostname = "";
      }
      if (before_path && (new_state == State::Search || new_state == State::Hash) &&
          !result_.pathname) {
        result_.pathname = protocol_is_special_ ? "/" : "";
      }
      // Reaching the hash directly from any earlier component sets search to "" when it was not
      // parsed.
      if ((before_path || state_ == State::Pathname) && new_state == State::Hash &&
          !result_.search) {
        result_.search = "";
      }
    }
    state_ = new_state;
    // The skipped separator tokens (":", "//", "@", "?", "#") belong to neither component; zeroing
    // the increment stops run() from advancing a second time.
    token_index_ += skip;
    component_start_ = token_index_;
    token_increment_ = 0;
  }

  void rewind() {
    token_index_ = component_start_;
    token_increment_ = 0;
  }

  void rewind_and_set_state(State state) {
    rewind();
    state_ = state;
  }

  // Clamps look-ahead past the end of the vector to the last token, so checks such as token_index_
  // + 2 stay in bounds.
  const Token& safe_token(size_t index) const {
    return index < tokens_.size() ? tokens_[index] : tokens_.back();
  }

  // Only literal-character tokens count, so a Name, Regexp or modifier token never acts as a
  // separator.
  bool is_char(size_t index, std::string_view value) const {
    const Token& token = safe_token(index);
    if (token.value != value) return false;
    return token.type == TokenType::Char || token.type == TokenType::EscapedChar ||
           token.type == TokenType::InvalidChar;
  }

  bool is_hash_prefix() const { return is_char(token_index_, "#"); }

  bool is_search_prefix() const {
    if (is_char(token_index_, "?")) return true;
    // A "?" of another type is a modifier token. It still starts the search unless it follows
    // something it can modify: "/:id?" keeps "?" as the modifier of :id, while "/a?x" starts the
    // search.
    if (tokens_[token_index_].value != "?") return false;
    if (token_index_ == 0) return true;
    TokenType previous = safe_token(token_index_ - 1).type;
    return !(previous == TokenType::Name || previous == TokenType::Regexp ||
             previous == TokenType::Close || previous == TokenType::Asterisk);
  }

  std::string make_component_string() const {
    size_t end = tokens_[token_index_].index;
    size_t start = safe_token(component_start_).index;
    return std::string(input_.substr(start, end - start));
  }

  base::Result<bool> compute_protocol_matches_special_scheme() {
    // The protocol text is compiled as a pattern, so "http{s}?" counts as special because it
    // matches "http".
    auto protocol = CompiledComponent::compile(make_component_string(), canonicalize_protocol,
                                               default_options());
    if (!protocol) return base::fail(protocol.error());
    return protocol_matches_special_scheme(*protocol);
  }

  std::string_view input_;
  std::vector<Token> tokens_;
  UrlPatternInit result_;
  // Index of the first token of the component being read; rewind() returns here.
  size_t component_start_ = 0;
  size_t token_index_ = 0;
  // How far run() advances after a step: 1 normally, 0 after change_state() or rewind().
  size_t token_increment_ = 1;
  int group_depth_ = 0;
  int ipv6_bracket_depth_ = 0;
  // Set once the protocol is read; it chooses "/" or "" as the implied pathname.
  bool protocol_is_special_ = false;
  State state_ = State::Init;
};

}  // namespace

base::Result<UrlPatternInit> parse_constructor_string(std::string_view input) {
  // The lenient policy yields InvalidChar tokens instead of failing, and is_char() still treats
  // those tokens as characters.
  auto tokens = tokenize(input, TokenizePolicy::Lenient);
  if (!tokens) return base::fail(tokens.error());
  return ConstructorStringParser(input, std::move(*tokens)).run();
}

}  // namespace url::pattern
