// Command grants: which windows and page origins may call a command.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "context/glob.h"
#include "context/page_origin.h"
#include "url/url_pattern.h"

namespace context {

struct LocalOrigin {};
struct RemoteOrigin {
  std::string pattern_text;
  url::UrlPattern pattern;
};

struct CommandGrant {
  std::variant<LocalOrigin, RemoteOrigin> origin;
  std::vector<Glob> window_patterns;
  std::vector<Glob> webview_patterns;
  std::optional<uint64_t> scope_id;
};

// The grants of the list that match the call, in list order; empty means refused.
std::vector<const CommandGrant*> match_grants(std::span<const CommandGrant> grants,
                                              std::string_view window_label,
                                              std::string_view webview_label,
                                              const PageOrigin& origin);

// The application's one capability as five grants: local, then the four origin patterns.
base::Result<std::vector<CommandGrant>> build_grant_block();

// The capability's patterns compiled once; every block made from it shares the compiled
// (immutable) globs and URL patterns instead of compiling its texts again.
class GrantBlockTemplate {
 public:
  static base::Result<GrantBlockTemplate> compile();

  static constexpr size_t kBlockSize = 5;
  // Appends one block: local, then the four remote origins in order.
  void append_block(std::vector<CommandGrant>& grants) const;

 private:
  GrantBlockTemplate() = default;
  std::vector<Glob> window_patterns_;
  std::vector<RemoteOrigin> remote_origins_;
};

// The four https origin pattern texts, in order.
std::span<const std::string> remote_origin_patterns();

}  // namespace context
