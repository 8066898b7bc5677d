/*
 * Chooses the main window's first address from the stored token and base address. With a token it
 * is the sign-in path on the base when a remote-origin grant covers that base, and on the default
 * address otherwise; without a token it is the default address alone. Reads go through a
 * StoredValueReader so a test can stand in for the keychain.
 */
#include "shell/start_url.h"

#include <variant>

#include "context/settings.h"
#include "shell/grant_block.h"
#include "shell/keystore.h"
#include "url/url.h"

namespace shell {

namespace {

// A failed read becomes none, so a locked keychain acts as if nothing were stored.
std::optional<std::string> read_or_none(const StoredValueReader& read, std::string_view key) {
  auto value = read(key);
  if (!value.ok()) return std::nullopt;
  return std::move(value).value();
}

}  // namespace

bool is_workspace_address(std::string_view base_url,
                          std::span<const context::CommandGrant> grants) {
  auto parsed = url::parse(base_url);
  // An address that does not parse, or whose scheme is not https, is refused before any grant is
  // tried.
  if (!parsed.ok() || parsed->scheme != "https") return false;
  for (const auto& grant : grants) {
    const auto* remote = std::get_if<context::RemoteOrigin>(&grant.origin);
    if (remote != nullptr && remote->pattern.test(*parsed)) return true;
  }
  return false;
}

std::string choose_start_url(const StoredValueReader& read,
                             std::span<const context::CommandGrant> grants) {
  // Both reads happen before anything is decided.
  const auto token = read_or_none(read, kTokenKey);
  const auto base = read_or_none(read, kBaseUrlKey);
  const std::string default_url(velmora::kDefaultWorkspaceUrl);
  if (!token) return default_url;
  // The token must reach the workspace as stored, and only a workspace host may receive it.
  const std::string& target = base && is_workspace_address(*base, grants) ? *base : default_url;
  return target + "/desktop-auth?token=" + url::percent_encode(*token, url::EncodeSet::Component);
}

std::string choose_start_url() {
  return choose_start_url([](std::string_view key) { return keystore_get(key); }, grant_block());
}

}  // namespace shell
