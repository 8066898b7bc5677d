/*
 * Parses the page's "<id> <json>" request detail and writes the JSON reply envelopes sent back.
 * parse_request tells a detail with no usable id, which cannot be answered, apart from one that
 * gets an error reply. It decodes a base64 byte payload with GLib.
 */
#include "platform/bridge/request.h"

#include <glib.h>

#include <charconv>

#include "base/json_string.h"
#include "base/utf8.h"

namespace platform {

namespace {

constexpr std::string_view kMalformed = "the IPC payload is not valid JSON";

// Page ids are safe integers.
constexpr uint64_t kMaxId = (uint64_t{1} << 53) - 1;

std::optional<std::vector<uint8_t>> decode_base64(const std::string& text) {
  // Only the base64 alphabet and padding are accepted, so any other character makes the request
  // malformed instead of reaching the decoder.
  for (char c : text) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '+' || c == '/' || c == '=';
    if (!ok) return std::nullopt;
  }
  gsize size = 0;
  g_autofree guchar* bytes = g_base64_decode(text.c_str(), &size);
  // A null result is taken as an empty byte payload.
  if (bytes == nullptr) return std::vector<uint8_t>{};
  return std::vector<uint8_t>(bytes, bytes + size);
}

}  // namespace

std::optional<ParsedRequest> parse_request(std::string_view detail) {
  size_t space = detail.find(' ');
  if (space == std::string_view::npos || space == 0) return std::nullopt;
  uint64_t id = 0;
  // from_chars must consume everything up to the space: "0x10" stops after "0" and "1e3" after
  // "1", so both fail, and so does "-1" for an unsigned id.
  auto [end, ec] = std::from_chars(detail.data(), detail.data() + space, id);
  if (ec != std::errc{} || end != detail.data() + space || id > kMaxId) return std::nullopt;

  // From here the id is known, so each later failure returns this malformed-payload answer.
  ParsedRequest parsed{id, base::fail(std::string(kMalformed))};
  nlohmann::json body = nlohmann::json::parse(detail.substr(space + 1), nullptr, false);
  if (body.is_discarded() || !body.is_object()) return parsed;
  auto cmd = body.find("cmd");
  if (cmd == body.end() || !cmd->is_string()) return parsed;

  BridgeRequest request{id, cmd->get<std::string>(), nlohmann::json::object()};
  // "bytes" takes precedence over "args"; with neither, the payload stays an empty object.
  if (auto bytes = body.find("bytes"); bytes != body.end()) {
    if (!bytes->is_string()) return parsed;
    auto decoded = decode_base64(bytes->get_ref<const std::string&>());
    if (!decoded) return parsed;
    request.payload = std::move(*decoded);
  } else if (auto args = body.find("args"); args != body.end()) {
    request.payload = std::move(*args);
  }
  parsed.request = std::move(request);
  return parsed;
}

std::string json_string(std::string_view text) {
  return base::json_string(base::to_valid_utf8(text));
}

std::string success_reply(uint64_t id, std::string_view json_value) {
  std::string reply = "{\"id\":" + std::to_string(id) + ",\"ok\":true,\"value\":";
  // json_value is inserted unescaped, so the caller must pass valid JSON text.
  reply.reserve(reply.size() + json_value.size() + 1);
  reply += json_value;
  reply += '}';
  return reply;
}

std::string failure_reply(uint64_t id, std::string_view error) {
  return "{\"id\":" + std::to_string(id) + ",\"ok\":false,\"error\":" + json_string(error) + "}";
}

}  // namespace platform
