/*
 * Holds one page command call and builds the argument errors a handler returns, describing what
 * the page sent in place of a string. string_arg reads from the JSON payload and uses
 * describe_value, and through it describe_float, for wrong types. reply hands the single answer to
 * the sink given at construction.
 */
#include "platform/bridge/page_call.h"

#include <charconv>
#include <cmath>

namespace platform {

namespace {

// A float as the page's command argument errors show it: the shortest text that reads back as
// the same number, in plain decimal notation, with ".0" when it has no fraction.
std::string describe_float(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[400];
  // This gives the shortest round-trip text in fixed notation: 1e21 gives "1000000000000000000000"
  // and 1e-7 gives "0.0000001". Whole values then get ".0", so 5.0 reads "5.0".
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  // If to_chars reports an error, std::to_string's text is used instead.
  std::string text = ec == std::errc{} ? std::string(buffer, end) : std::to_string(value);
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

std::string describe_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case nlohmann::json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<int64_t>()) + "`";
    case nlohmann::json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<uint64_t>()) + "`";
    case nlohmann::json::value_t::number_float:
      return "floating point `" + describe_float(value.get<double>()) + "`";
    case nlohmann::json::value_t::string:
      // The string is shown quoted and escaped as JSON, with invalid UTF-8 replaced rather than
      // throwing.
      return "string " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    default:
      return "unknown value";
  }
}

}  // namespace

PageCall::PageCall(App app, std::string command, Payload payload, std::string window_label,
                   std::string webview_label, std::string page_url, context::PageOrigin origin,
                   ReplySink sink)
    : app_(std::move(app)),
      command_(std::move(command)),
      payload_(std::move(payload)),
      window_label_(std::move(window_label)),
      webview_label_(std::move(webview_label)),
      page_url_(std::move(page_url)),
      origin_(std::move(origin)),
      sink_(std::move(sink)) {}

PageCall::~PageCall() = default;

base::Result<std::string> PageCall::string_arg(std::string_view key) const {
  auto refuse = [&](const std::string& detail) {
    return base::fail("invalid args `" + std::string(key) + "` for command `" + command_ +
                      "`: " + detail);
  };
  if (std::holds_alternative<std::vector<uint8_t>>(payload_)) {
    return refuse("command " + command_ + " expected a value for key " + std::string(key) +
                  " but the IPC call used a bytes payload");
  }
  const auto& json = std::get<nlohmann::json>(payload_);
  // find is used only on objects; a null, string, array or number payload reads as a missing key.
  auto it = json.is_object() ? json.find(key) : json.end();
  if (!json.is_object() || it == json.end()) {
    return refuse("command " + command_ + " missing required key " + std::string(key));
  }
  if (!it->is_string())
    return refuse("invalid type: " + describe_value(*it) + ", expected a string");
  return it->get<std::string>();
}

void PageCall::reply(CommandReply reply) {
  if (!sink_) return;
  // The sink is moved out and cleared before it runs, so replied() is already true inside it and a
  // nested reply is ignored. The explicit clear is needed because a moved-from std::function is
  // left in an unspecified state.
  ReplySink sink = std::move(sink_);
  sink_ = nullptr;
  sink(std::move(reply));
}

}  // namespace platform
