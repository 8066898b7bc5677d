// One call of a page command as the bridge hands it to a handler.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "context/page_origin.h"
#include "platform/runtime/app.h"

namespace platform {

using Payload = std::variant<nlohmann::json, std::vector<uint8_t>>;

// Success carries a JSON text ("true", "null", "\"text\""); failure carries the error text,
// which rejects the page's call with that string.
struct CommandReply {
  bool ok = true;
  std::string text;
  static CommandReply success(std::string json_text) { return {true, std::move(json_text)}; }
  static CommandReply failure(std::string error) { return {false, std::move(error)}; }
};

class PageCall {
 public:
  using ReplySink = std::function<void(CommandReply)>;
  PageCall(App app, std::string command, Payload payload, std::string window_label,
           std::string webview_label, std::string page_url, context::PageOrigin origin,
           ReplySink sink);
  ~PageCall();
  PageCall(const PageCall&) = delete;
  PageCall& operator=(const PageCall&) = delete;

  const std::string& command() const { return command_; }
  const Payload& payload() const { return payload_; }
  const std::string& window_label() const { return window_label_; }
  const std::string& webview_label() const { return webview_label_; }
  const std::string& page_url() const { return page_url_; }
  const context::PageOrigin& origin() const { return origin_; }
  App& app() { return app_; }

  // Reads a text argument by key; the error is the whole
  // "invalid args `{key}` for command `{command}`: {detail}" text.
  base::Result<std::string> string_arg(std::string_view key) const;

  // Sends the one reply; later calls are ignored.
  void reply(CommandReply reply);
  bool replied() const { return !sink_; }

 private:
  App app_;
  std::string command_;
  Payload payload_;
  std::string window_label_;
  std::string webview_label_;
  std::string page_url_;
  context::PageOrigin origin_;
  ReplySink sink_;
};

}  // namespace platform
