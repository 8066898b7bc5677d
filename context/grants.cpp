#include "context/grants.h"

#include <array>

#include "context/constants.h"
#include "context/settings.h"

namespace context {
namespace {

// Pure functions of their inputs, so the cheap label test runs before the origin test.
bool label_matches(const CommandGrant& grant, std::string_view window_label,
                   std::string_view webview_label) {
  for (const Glob& glob : grant.webview_patterns)
    if (glob.matches(webview_label)) return true;
  for (const Glob& glob : grant.window_patterns)
    if (glob.matches(window_label)) return true;
  return false;
}

// A page makes many calls from one address, and parsing it is most of a call's cost, so the
// last address parsed on each thread is kept. The reference stays valid until the next call on
// the same thread.
const base::Result<url::Url, url::ParseError>& parse_address(std::string_view address) {
  thread_local std::string last_address;
  thread_local std::optional<base::Result<url::Url, url::ParseError>> last;
  if (!last || last_address != address) {
    last.emplace(url::parse(address));
    last_address.assign(address);
  }
  return *last;
}

// Tests the remote page address against the grants' patterns, parsing the address at most
// once and testing each distinct pattern text at most once per call (equal texts compile to
// equal patterns; a two-block list repeats every pattern).
class RemoteAddressTester {
 public:
  explicit RemoteAddressTester(std::string_view address) : address_(address) {}

  bool matches(const RemoteOrigin& origin) {
    if (!parsed_) parsed_ = &parse_address(address_);
    if (!parsed_->ok()) return false;
    // Grant blocks copy their patterns, so most repeats are found without comparing texts.
    for (size_t i = 0; i < memo_count_; ++i)
      if (memo_[i].origin->pattern.same_compilation(origin.pattern)) return memo_[i].result;
    for (size_t i = 0; i < memo_count_; ++i)
      if (memo_[i].origin->pattern_text == origin.pattern_text) return memo_[i].result;
    const bool result = origin.pattern.test(parsed_->value());
    if (memo_count_ < memo_.size()) memo_[memo_count_++] = {&origin, result};
    return result;
  }

 private:
  struct Memo {
    const RemoteOrigin* origin;
    bool result;
  };
  std::string_view address_;
  const base::Result<url::Url, url::ParseError>* parsed_ = nullptr;
  std::array<Memo, 8> memo_{};
  size_t memo_count_ = 0;
};

std::array<std::string, 4> make_remote_origin_patterns() {
  const std::string maker(velmora::kMakerDomain);
  const std::string product(velmora::kProductDomain);
  return {"https://*." + maker + "/*", "https://" + maker + "/*", "https://*." + product + "/*",
          "https://" + product + "/*"};
}

constexpr std::string_view kWindowPatterns[] = {velmora::kMainWindowLabel, "w*"};

}  // namespace

std::span<const std::string> remote_origin_patterns() {
  static const std::array<std::string, 4> patterns = make_remote_origin_patterns();
  return patterns;
}

std::vector<const CommandGrant*> match_grants(std::span<const CommandGrant> grants,
                                              std::string_view window_label,
                                              std::string_view webview_label,
                                              const PageOrigin& origin) {
  std::vector<const CommandGrant*> matched;
  RemoteAddressTester remote(origin.url);
  for (const CommandGrant& grant : grants) {
    if (!label_matches(grant, window_label, webview_label)) continue;
    const auto* remote_origin = std::get_if<RemoteOrigin>(&grant.origin);
    const bool origin_matches = remote_origin == nullptr
                                    ? origin.is_local()
                                    : origin.is_remote() && remote.matches(*remote_origin);
    if (origin_matches) matched.push_back(&grant);
  }
  return matched;
}

base::Result<GrantBlockTemplate> GrantBlockTemplate::compile() {
  GrantBlockTemplate block;
  for (std::string_view text : kWindowPatterns) {
    auto glob = Glob::compile(text);
    if (!glob) return base::fail(std::move(glob).error());
    block.window_patterns_.push_back(std::move(glob).value());
  }
  for (const std::string& text : remote_origin_patterns()) {
    auto pattern = url::compile_origin_pattern(text);
    if (!pattern) return base::fail(std::move(pattern).error());
    block.remote_origins_.push_back(RemoteOrigin{text, std::move(pattern).value()});
  }
  return block;
}

void GrantBlockTemplate::append_block(std::vector<CommandGrant>& grants) const {
  grants.push_back(CommandGrant{LocalOrigin{}, window_patterns_, {}, std::nullopt});
  for (const RemoteOrigin& origin : remote_origins_)
    grants.push_back(CommandGrant{origin, window_patterns_, {}, std::nullopt});
}

base::Result<std::vector<CommandGrant>> build_grant_block() {
  auto block = GrantBlockTemplate::compile();
  if (!block) return base::fail(std::move(block).error());
  std::vector<CommandGrant> grants;
  grants.reserve(GrantBlockTemplate::kBlockSize);
  block->append_block(grants);
  return grants;
}

}  // namespace context
