// Turning libsecret and GDBus errors into KeychainStatus.
#pragma once

#include <glib.h>

#include "platform/keychain/keychain.h"

namespace platform::keychain {

// Where in a call the error arose: reaching the default collection, or working on an item.
enum class SecretServiceStep { Open, Item };

// The error's message without the "GDBus.Error:name: " prefix of remote errors, or
// "error code N" when there is no message.
std::string describe_error(const GError& error);

// The service left the bus, or no longer knows the objects of a connection made earlier: a
// fresh connection may succeed where this one failed. (A restarted daemon that does not know
// the old session answers with a plain failure; libsecret strips the error's name, so that case
// is told by the service's new owner on the bus instead.)
bool service_went_away(const GError& error);

// Any failure to reach the service or its default collection is no access, as are a locked
// item and a service that went away mid-call; an item that vanished mid-call is not found;
// the rest is a platform failure.
KeychainStatus status_from_error(const GError& error, SecretServiceStep step);

}  // namespace platform::keychain
