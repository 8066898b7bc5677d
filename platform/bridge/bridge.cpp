/*
 * Takes page requests relayed from the bridge's script world, checks the per-run key, parses them
 * and routes each as a PageCall to a facility or to the app's command handler once the permission
 * table allows it. install_bridge wires up one window's content manager. on_message then runs for
 * each message and answers through a ReplyChannel held by the call's reply sink. The binding keeps
 * only a weak pointer to the app state, so messages that arrive after the state is gone are
 * dropped.
 */
#include "platform/bridge/bridge.h"

#include <memory>

#include "context/settings.h"
#include "platform/bridge/request.h"
#include "platform/local/local_address.h"
#include "platform/runtime/app_state.h"
#include "platform/runtime/destroy_notify.h"
#include "platform/runtime/invoke_key.h"

namespace platform {

namespace {

// Per-connection data for on_message, handed to the signal as its user data; the weak pointer
// keeps the handler from extending the app state's life.
struct BridgeBinding {
  std::weak_ptr<App::State> app;
  std::string window_label;
};

struct RelayedMessage {
  std::string_view key;
  std::string_view url;
  std::string_view origin;
  std::string_view body;
};

// "<key>\n<page address>\n<serialised origin>\n<request>"; neither a serialised address nor
// an origin holds a line break.
std::optional<RelayedMessage> split_message(std::string_view text) {
  // Only the first three fields are split, so the request detail keeps any line breaks it has:
  // "k\nu\no\n1 {}" gives "k", "u", "o" and the body "1 {}".
  std::string_view fields[3];
  for (std::string_view& field : fields) {
    size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    field = text.substr(0, end);
    text.remove_prefix(end + 1);
  }
  return RelayedMessage{fields[0], fields[1], fields[2], text};
}

// Local pages by their address; any other page by its document's origin, as "scheme://host/"
// ("scheme://host:port/" off the default port). An opaque origin ("null") is granted nothing.
context::PageOrigin classify(const std::string& url, std::string_view origin) {
  if (is_local_page_address(url)) return context::PageOrigin::local(url);
  if (origin.empty() || origin == "null") return context::PageOrigin::opaque();
  return context::PageOrigin::remote(std::string(origin) + "/");
}

// Holds the engine's reply object until the call is answered.
class ReplyChannel {
 public:
  // Takes its own reference on the reply object so the call can still be answered after on_message
  // returns; the destructor drops that reference.
  ReplyChannel(WebKitScriptMessageReply* reply, JSCContext* context, uint64_t id)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(GObjectPtr<JSCContext>::share(context)),
        id_(id) {}
  ~ReplyChannel() { webkit_script_message_reply_unref(reply_); }
  ReplyChannel(const ReplyChannel&) = delete;
  ReplyChannel& operator=(const ReplyChannel&) = delete;

  void send(const CommandReply& reply) {
    std::string text;
    // A success whose text does not parse as JSON is turned into a failure, because success_reply
    // inserts the value unescaped.
    if (reply.ok && nlohmann::json::accept(reply.text)) {
      text = success_reply(id_, reply.text);
    } else {
      text = failure_reply(id_, reply.ok ? "the command replied with invalid JSON" : reply.text);
    }
    g_autoptr(JSCValue) value = jsc_value_new_string(context_.get(), text.c_str());
    webkit_script_message_reply_return_value(reply_, value);
  }

 private:
  WebKitScriptMessageReply* reply_;
  GObjectPtr<JSCContext> context_;
  uint64_t id_;
};

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto* binding = static_cast<BridgeBinding*>(data);
  auto state = binding->app.lock();
  // Anything that does not carry the key gets the engine's automatic empty reply, which the
  // relay drops: no answer reaches the page and nothing runs.
  if (!state || !jsc_value_is_string(message)) return TRUE;
  g_autofree char* text = jsc_value_to_string(message);
  auto parts = split_message(text != nullptr ? std::string_view(text) : std::string_view());
  // A wrong or missing key is treated like a message from outside the bridge's world: it is
  // dropped and gets no answer.
  if (!parts || !keys_equal(parts->key, state->invoke_key)) return TRUE;
  std::string url(parts->url);
  auto parsed = parse_request(parts->body);
  if (!parsed) return TRUE;

  // Shared so the reply sink's lambda can own it; the engine's reply object stays referenced until
  // the last copy of the sink is destroyed.
  auto channel = std::make_shared<ReplyChannel>(reply, jsc_value_get_context(message), parsed->id);
  if (!parsed->request.ok()) {
    channel->send(CommandReply::failure(parsed->request.error()));
    return TRUE;
  }
  BridgeRequest& request = parsed->request.value();
  context::PageOrigin origin = classify(url, parts->origin);
  PageCall call(App(state), std::move(request.command), std::move(request.payload),
                binding->window_label, binding->window_label, std::move(url), std::move(origin),
                [channel](CommandReply answer) { channel->send(answer); });
  // Every path through dispatch_page_call ends with a reply, so the call is answered before this
  // stack-held PageCall goes out of scope.
  dispatch_page_call(*state, call);
  return TRUE;
}

void add_main_world_script(WebKitUserContentManager* manager, std::string_view source) {
  std::string text(source);
  g_autoptr(WebKitUserScript) script =
      webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
}

}  // namespace

// Only the last occurrence of the placeholder is replaced, and the key goes in as a JSON string
// literal with its characters escaped.
std::string relay_script(std::string_view invoke_key) {
  constexpr std::string_view kKeyPlaceholder = "INVOKE_KEY";
  std::string script(relay_template());
  size_t at = script.rfind(kKeyPlaceholder);
  if (at != std::string::npos) script.replace(at, kKeyPlaceholder.size(), json_string(invoke_key));
  return script;
}

void install_bridge(App::State& app, WebKitUserContentManager* manager,
                    const std::string& window_label) {
  std::string world(kBridgeWorld);
  std::string handler(velmora::kBridgeHandler);
  std::string relay = relay_script(app.invoke_key);
  g_autoptr(WebKitUserScript) script = webkit_user_script_new_for_world(
      relay.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world.c_str(), nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);

  std::string signal = "script-message-with-reply-received::" + handler;
  // The binding is passed as the connection's user data, and delete_on_destroy is passed as the
  // destroy notify that GLib runs when the handler goes away.
  g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(on_message),
                        new BridgeBinding{app.weak_from_this(), window_label},
                        delete_on_destroy<BridgeBinding>, GConnectFlags{});
  // The handler is registered only for the bridge world, so only scripts in that world can post to
  // it.
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler.c_str(),
                                                                         world.c_str());

  if (app.context.config.global_bridge && app.context.bridge_scripts) {
    for (std::string_view source : *app.context.bridge_scripts)
      add_main_world_script(manager, source);
  }
}

void dispatch_page_call(App::State& app, PageCall& call) {
  const std::string& command = call.command();
  const auto& table = app.context.permissions.table;
  auto refuse = [&] {
    call.reply(CommandReply::failure("Command " + command + " not allowed by ACL"));
  };
  constexpr std::string_view kFacilityPrefix = "plugin:";
  // "plugin:" commands are always checked against the permission table, while other commands are
  // checked only when the table gates app commands; an empty lookup result means refusal.
  if (command.starts_with(kFacilityPrefix)) {
    if (table.lookup(command, call.window_label(), call.webview_label(), call.origin()).empty()) {
      return refuse();
    }
    std::string_view rest = std::string_view(command).substr(kFacilityPrefix.size());
    // A facility command reads "plugin:<facility>|<command>", so "plugin:app|version" reaches the
    // "app" facility with "version". Without a bar, or with an unknown facility, nothing handles
    // it.
    size_t bar = rest.find('|');
    if (bar != std::string_view::npos) {
      auto facility = app.facilities.find(rest.substr(0, bar));
      if (facility != app.facilities.end()) facility->second->handle(rest.substr(bar + 1), call);
    }
  } else {
    if (table.gates_app_commands &&
        table.lookup(command, call.window_label(), call.webview_label(), call.origin()).empty()) {
      return refuse();
    }
    if (app.command_handler) app.command_handler(call);
  }
  // Whatever no facility or handler answered gets "not found" here, so every routed call is
  // answered before this returns.
  if (!call.replied()) call.reply(CommandReply::failure("Command " + command + " not found"));
}

}  // namespace platform
