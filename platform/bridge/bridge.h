// The native side of the page bridge, installed in every window's content manager.
//
// It lives in a script world of its own: one top-frame script there holds the per-run invoke
// key and relays the page API's request events to a message handler that only that world can
// reach. Each message is the text "<key>\n<address>\n<origin>\n<request>": the key, the address
// and the serialised origin that the relaying document really has, and the page API's request
// detail. Remote callers are judged by that origin, local pages by their address.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "platform/runtime/app.h"

namespace platform {

inline constexpr std::string_view kBridgeWorld = "velmora-bridge";

// The relay script of the bridge's world (relay.js), with the key in its closure. Its handler
// and event names are velmora::kBridgeHandler, kRequestEvent and kResponseEvent.
std::string relay_script(std::string_view invoke_key);
// relay.js as embedded, the key still to be filled in.
std::string_view relay_template();

// Adds the relay, its message handler and (with the global bridge on) the AppContext's page
// scripts to manager, for the window labelled window_label.
void install_bridge(App::State& app, WebKitUserContentManager* manager,
                    const std::string& window_label);

// Routes one call: "plugin:" commands through the permission table to the facilities, the rest
// to the page-command handler; answers "Command {} not found" for what nothing handled.
void dispatch_page_call(App::State& app, PageCall& call);

}  // namespace platform
