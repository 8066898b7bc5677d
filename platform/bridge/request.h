// The wire format between the page API and the native side of the bridge.
//
// A request detail is "<id> <json>", the JSON being {"cmd": text, "args": value} or
// {"cmd": text, "bytes": base64} for a byte payload. A reply is the JSON text
// {"id": id, "ok": true, "value": value} or {"id": id, "ok": false, "error": text}.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bridge/page_call.h"

namespace platform {

struct BridgeRequest {
  uint64_t id = 0;
  std::string command;
  Payload payload;
};

struct ParsedRequest {
  uint64_t id = 0;
  // The request, or the error text to answer it with.
  base::Result<BridgeRequest> request;
};

// None when the detail carries no id (nothing can be answered).
std::optional<ParsedRequest> parse_request(std::string_view detail);

std::string success_reply(uint64_t id, std::string_view json_value);
std::string failure_reply(uint64_t id, std::string_view error);

// A JSON string literal of text (invalid UTF-8 becomes U+FFFD).
std::string json_string(std::string_view text);

}  // namespace platform
