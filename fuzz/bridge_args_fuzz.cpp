// A page's command payload (the input as JSON) read with the bridge's text-argument reader,
// and text written back with the reply writers. A text read is exactly the payload's string;
// a refusal names the key and the command; every reply parses as JSON and carries the text
// back unchanged when it is valid UTF-8. The input also goes through the request parser.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_string.h"
#include "context/page_origin.h"
#include "platform/bridge/page_call.h"
#include "platform/bridge/request.h"

namespace {

constexpr std::string_view kCommand = "read_notes";
constexpr uint64_t kId = 9007199254740991;  // the largest id a page sends

[[noreturn]] void report(std::string_view what, std::string_view text) {
  std::fprintf(stderr, "%.*s\n text: \"%.*s\"\n", int(what.size()), what.data(), int(text.size()),
               text.data());
  std::abort();
}

// GLib refuses NUL bytes, which are valid UTF-8, so the text is checked between them.
bool is_valid_utf8(std::string_view text) {
  for (size_t start = 0; start <= text.size();) {
    const size_t nul = std::min(text.find('\0', start), text.size());
    if (!g_utf8_validate(text.data() + start, gssize(nul - start), nullptr)) return false;
    start = nul + 1;
  }
  return true;
}

nlohmann::json parse_json(std::string_view what, std::string_view text) {
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded()) report(what, text);
  return json;
}

// Both string writers give a JSON string; for valid UTF-8 it reads back as the text itself.
void check_string_writers(std::string_view text) {
  const bool valid = is_valid_utf8(text);
  const std::string platform_text = platform::json_string(text);
  const auto platform_json = parse_json("bridge string writer gave no JSON", platform_text);
  if (!platform_json.is_string()) report("bridge string writer gave no JSON string", text);
  if (valid && platform_json.get<std::string>() != text) {
    report("bridge string writer changed the text", text);
  }
  if (!valid) return;
  const std::string shell_text = base::json_string(text);
  const auto shell_json = parse_json("reply writer gave no JSON", shell_text);
  if (!shell_json.is_string() || shell_json.get<std::string>() != text) {
    report("reply writer changed the text", text);
  }
  const auto reply =
      parse_json("success reply is no JSON", platform::success_reply(kId, shell_text));
  if (reply.value("id", uint64_t{0}) != kId || reply.value("ok", false) != true ||
      reply.value("value", nlohmann::json()) != shell_json) {
    report("success reply does not carry the value", text);
  }
}

void check_failure_reply(std::string_view error) {
  const auto reply = parse_json("failure reply is no JSON", platform::failure_reply(kId, error));
  if (reply.value("ok", true) != false || !reply.contains("error") || !reply["error"].is_string()) {
    report("failure reply is malformed", error);
  }
  if (is_valid_utf8(error) && reply["error"].get<std::string>() != error) {
    report("failure reply changed the error", error);
  }
}

void read_arguments(const nlohmann::json& payload) {
  platform::PageCall call(platform::App(nullptr), std::string(kCommand), payload, "main", "main",
                          "https://app.tovarel.com/",
                          context::PageOrigin::remote("https://app.tovarel.com/"),
                          [](platform::CommandReply) {});
  std::vector<std::string> keys = {"path", ""};
  if (payload.is_object()) {
    for (const auto& [key, value] : payload.items()) keys.push_back(key);
  }
  for (const std::string& key : keys) {
    auto text = call.string_arg(key);
    if (text.ok()) {
      const auto it = payload.find(key);
      if (it == payload.end() || !it->is_string() || it->get<std::string>() != *text) {
        report("read a text the payload does not hold under the key", key);
      }
      check_string_writers(*text);
    } else {
      const std::string prefix =
          "invalid args `" + key + "` for command `" + std::string(kCommand) + "`: ";
      if (!text.error().starts_with(prefix))
        report("refusal without key and command", text.error());
      check_failure_reply(text.error());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  if (auto payload = nlohmann::json::parse(input, nullptr, false); !payload.is_discarded()) {
    read_arguments(payload);
  }
  check_string_writers(input);
  check_failure_reply(input);

  if (auto request = platform::parse_request(input); request && request->request.ok()) {
    if (const auto* payload = std::get_if<nlohmann::json>(&request->request->payload)) {
      read_arguments(*payload);
    }
  }
  return 0;
}
