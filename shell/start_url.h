// The address the main window opens: the desktop sign-in address when a token is stored,
// else the default workspace address.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "context/grants.h"

namespace shell {

// Reads one stored value by key, as keystore_get does.
using StoredValueReader =
    std::function<base::Result<std::optional<std::string>>(std::string_view key)>;

// Whether the token may be handed to base_url: it must be an https address whose origin falls
// under one of the remote origins of grants.
bool is_workspace_address(std::string_view base_url, std::span<const context::CommandGrant> grants);

// Reads "auth_token", then "base_url" (a read error counts as none) and gives
// "{base}/desktop-auth?token={token}" with the token percent-encoded as a query component.
// The base is the stored one when is_workspace_address accepts it, else the default workspace
// address; with no token the default workspace address alone.
std::string choose_start_url(const StoredValueReader& read,
                             std::span<const context::CommandGrant> grants);

// The same over the keychain and the shell's grant block.
std::string choose_start_url();

}  // namespace shell
