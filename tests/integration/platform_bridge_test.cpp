// The page bridge end to end on real WebKit: replies, rejections, the permission table,
// and the routes by which a page or a frame inside it must not reach the native side.
#include <gtest/gtest.h>

#include "platform/bridge/bridge.h"
#include "platform/runtime/app_state.h"
#include "tests/integration/loopback_server.h"
#include "tests/integration/platform_harness.h"

namespace platform::testing {
namespace {

using nlohmann::json;

// One recorded call to the handler, as the bridge handed it over. The tests inspect these records
// after the call.
struct Seen {
  std::string command;
  std::string window_label;
  std::string page_url;
  bool local = false;
  std::string origin;
  Payload payload;
};

// The page-command handler of these tests: a few commands that show what the bridge handed
// over, and a record of every call that reached it.
class BridgeTest : public ::testing::Test {
 protected:
  // Installs this fixture's handler on the shared app, which all tests reuse. The destructor
  // closes every window and clears the handler, so no window or record carries over into the next
  // test.
  BridgeTest() : app_(shared_app()) {
    set_command_handler([this](PageCall& call) { handle(call); });
  }
  ~BridgeTest() override {
    app_.close_all();
    set_command_handler({});
  }

  void handle(PageCall& call) {
    // Every call is recorded before any reply, including commands this handler does not answer,
    // such as "steal".
    seen_.push_back({call.command(), call.window_label(), call.page_url(), call.origin().is_local(),
                     call.origin().url, call.payload()});
    const std::string& command = call.command();
    if (command == "echo") {
      const auto* value = std::get_if<json>(&call.payload());
      // A JSON payload is echoed back as its own dump. A bytes payload is answered with the JSON
      // string "bytes".
      call.reply(CommandReply::success(value ? value->dump() : "\"bytes\""));
    } else if (command == "byte_count") {
      const auto* bytes = std::get_if<std::vector<uint8_t>>(&call.payload());
      call.reply(bytes ? CommandReply::success(std::to_string(bytes->size()))
                       : CommandReply::failure("not bytes"));
    } else if (command == "text_length") {
      // A missing or non-string "text" is answered with the error text of string_arg.
      auto text = call.string_arg("text");
      call.reply(text.ok() ? CommandReply::success(std::to_string(text->size()))
                           : CommandReply::failure(text.error()));
    } else if (command == "store_token") {
      auto token = call.string_arg("token");
      call.reply(token.ok() ? CommandReply::success("null") : CommandReply::failure(token.error()));
    } else if (command == "fail") {
      call.reply(CommandReply::failure("keystore get error: the keyring is locked"));
    } else if (command == "who") {
      call.reply(CommandReply::success(json{
          {"label", call.window_label()},
          {"url", call.page_url()},
          {"local", call.origin().is_local()},
          {"origin", call.origin().url}}.dump()));
    }
  }

  size_t calls_of(std::string_view command) const {
    size_t n = 0;
    for (const auto& s : seen_) n += s.command == command;
    return n;
  }

  // The key of the app's bridge state. Tests check that the page never sees it and that messages
  // without it are rejected.
  const std::string& invoke_key() { return AppAccess::state(app_.app()).invoke_key; }

  std::vector<Seen> seen_;
  TestApp& app_;
};

TEST_F(BridgeTest, LocalAndNetworkPagesReachTheHandler) {
  LoopbackServer server;
  server.route("/", {"<!doctype html><title>remote</title><p>remote page"});
  Window local = app_.open_local("main", "index.html");
  // A remote page served by the loopback server, given to the window as an external address.
  Window remote = app_.open(WindowBuilder(app_.app(), "w1", ExternalUrl{server.url("/")}));

  EXPECT_EQ(invoke(local.web_view(), "echo", R"({"a": [1, "two", null]})"),
            json({{"ok", {{"a", {1, "two", nullptr}}}}}));
  EXPECT_EQ(invoke(remote.web_view(), "echo", R"({"b": true})"), json({{"ok", {{"b", true}}}}));

  // A local page is known by its address, a remote one by its origin with the path "/".
  EXPECT_EQ(invoke(local.web_view(), "who", "{}"),
            json({{"ok",
                   {{"label", "main"},
                    {"url", "velmora://localhost/index.html"},
                    {"local", true},
                    {"origin", "velmora://localhost/index.html"}}}}));
  // Changes the page address without a load, so the next call reports the new path while the
  // origin stays at "/".
  run_js(remote.web_view(), "history.replaceState(null, '', '/deep/page?q=1#f'); return 0;");
  EXPECT_EQ(invoke(remote.web_view(), "who", "{}"), json({{"ok",
                                                           {{"label", "w1"},
                                                            {"url", server.url("/deep/page?q=1#f")},
                                                            {"local", false},
                                                            {"origin", server.url("/")}}}}));
}

TEST_F(BridgeTest, RejectionsAreTheErrorTextItself) {
  Window main = app_.open_local("main", "index.html");
  const std::string token_prefix = "invalid args `token` for command `store_token`: ";
  struct Case {
    const char* command;
    const char* args_js;
    std::string error;
  };
  // Each case expects a reply of exactly {"error": text}. Command names are case-sensitive, so
  // "Echo" is not found. undefined and null arguments count as a missing key.
  const Case cases[] = {
      {"fail", "{}", "keystore get error: the keyring is locked"},
      {"nothing_here", "{}", "Command nothing_here not found"},
      {"Echo", "{}", "Command Echo not found"},
      {"store_token", "{}", token_prefix + "command store_token missing required key token"},
      {"store_token", "undefined", token_prefix + "command store_token missing required key token"},
      {"store_token", "null", token_prefix + "command store_token missing required key token"},
      {"store_token", "{token: 5}", token_prefix + "invalid type: integer `5`, expected a string"},
      {"store_token", "{token: -7}",
       token_prefix + "invalid type: integer `-7`, expected a string"},
      {"store_token", "{token: 1.5}",
       token_prefix + "invalid type: floating point `1.5`, expected a string"},
      {"store_token", "{token: null}", token_prefix + "invalid type: null, expected a string"},
      {"store_token", "{token: false}",
       token_prefix + "invalid type: boolean `false`, expected a string"},
      {"store_token", "{token: [1]}", token_prefix + "invalid type: sequence, expected a string"},
      {"store_token", "{token: {}}", token_prefix + "invalid type: map, expected a string"},
      {"store_token", "new Uint8Array([1, 2])",
       token_prefix + "command store_token expected a value for key token but the IPC call used a "
                      "bytes payload"},
      {"store_token", "new ArrayBuffer(3)",
       token_prefix + "command store_token expected a value for key token but the IPC call used a "
                      "bytes payload"},
  };
  for (const auto& c : cases) {
    json reply = invoke(main.web_view(), c.command, c.args_js);
    EXPECT_EQ(reply, json({{"error", c.error}})) << c.command << " " << c.args_js;
  }
  // The reason is a string, not an Error.
  EXPECT_EQ(
      run_js(main.web_view(),
             "try { await __VELMORA__.core.invoke('fail', {}); } catch (e) { return typeof e; }"),
      "string");
}

TEST_F(BridgeTest, OddInputGetsAClearAnswer) {
  Window main = app_.open_local("main", "index.html");
  WebKitWebView* view = main.web_view();

  // Typed arrays and ArrayBuffers arrive as bytes. Their lengths, 3, 5 and 0, come back.
  EXPECT_EQ(invoke(view, "byte_count", "new Uint8Array([0, 1, 255])"), json({{"ok", 3}}));
  EXPECT_EQ(invoke(view, "byte_count", "new ArrayBuffer(5)"), json({{"ok", 5}}));
  EXPECT_EQ(invoke(view, "byte_count", "new Uint8Array(0)"), json({{"ok", 0}}));

  // Arguments JSON cannot carry are refused in the page, before anything is sent.
  size_t before = seen_.size();
  EXPECT_TRUE(invoke(view, "echo", "{n: 1n}").contains("error"));
  EXPECT_TRUE(
      invoke(view, "echo", "(() => { const o = {}; o.o = o; return o; })()").contains("error"));
  EXPECT_EQ(seen_.size(), before);

  // Names are matched as sent, bytes and all.
  EXPECT_EQ(invoke(view, std::string("get_token\0", 10), "{}"),
            json({{"error", std::string("Command get_token\0 not found", 28)}}));
  // A lone surrogate has no UTF-8 form: the call is answered, and runs nothing.
  EXPECT_EQ(
      run_js(view,
             "try { await __VELMORA__.core.invoke('echo\\ud800', {}); } catch (e) { return e; }"),
      "the IPC payload is not valid JSON");
  EXPECT_EQ(
      run_js(
          view,
          "try { await __VELMORA__.core.invoke('echo', {k: '\\udc00'}); } catch (e) { return e; }"),
      "the IPC payload is not valid JSON");
  // An empty name leaves two spaces between "Command" and "not".
  EXPECT_EQ(invoke(view, "", "{}"), json({{"error", "Command  not found"}}));

  // A 64 MiB argument goes through whole.
  EXPECT_EQ(invoke(view, "text_length", "{text: 'x'.repeat(64 << 20)}"), json({{"ok", 64 << 20}}));
  // The page keeps working afterwards.
  EXPECT_EQ(invoke(view, "echo", "7"), json({{"ok", 7}}));
}

TEST_F(BridgeTest, BuiltInCommandsFollowThePermissionTable) {
  Window main = app_.open_local("main", "index.html");
  Window about = app_.open_local("about", "about.html");
  // Five windows: two local pages, the workspace over https, a foreign https origin, and the
  // workspace host over plain http.
  Window workspace =
      app_.open_html("w1700000000000", "<title>ws</title>", "https://app.tovarel.com/home");
  Window outside = app_.open_html("w1700000000001", "<title>ev</title>", "https://evil.example/");
  Window plain_http =
      app_.open_html("w1700000000002", "<title>h</title>", "http://app.tovarel.com/");

  // The expected platform version is the running WebKit's major.minor.micro.
  const std::string version = std::to_string(webkit_get_major_version()) + "." +
                              std::to_string(webkit_get_minor_version()) + "." +
                              std::to_string(webkit_get_micro_version());
  const json refused_name = {{"error", "Command plugin:app|name not allowed by ACL"}};
  struct Case {
    Window* window;
    const char* command;
    json reply;
  };
  // Names are matched exactly: a capital letter, a trailing space or the bare "plugin:" prefix is
  // refused by the table. Some unknown names are not found, and others are refused. about.html,
  // the foreign origin and plain http are refused app|name, while the https workspace is allowed
  // it.
  const Case cases[] = {
      {&main, "plugin:app|name", {{"ok", "Velmora Workspace"}}},
      {&main, "plugin:app|version", {{"ok", "1.0.0"}}},
      {&main, "plugin:app|identifier", {{"ok", app_.app().context().config.identifier}}},
      {&main, "plugin:app|platform_version", {{"ok", version}}},
      {&main, "plugin:app|bundle_type", {{"error", "Command plugin:app|bundle_type not found"}}},
      {&main, "plugin:window|title", {{"error", "Command plugin:window|title not found"}}},
      {&main,
       "plugin:window|set_size",
       {{"error", "Command plugin:window|set_size not allowed by ACL"}}},
      {&main, "plugin:App|name", {{"error", "Command plugin:App|name not allowed by ACL"}}},
      {&main, "plugin:app|name ", {{"error", "Command plugin:app|name  not allowed by ACL"}}},
      {&main, "plugin:", {{"error", "Command plugin: not allowed by ACL"}}},
      {&workspace, "plugin:app|name", {{"ok", "Velmora Workspace"}}},
      {&workspace,
       "plugin:window|set_size",
       {{"error", "Command plugin:window|set_size not allowed by ACL"}}},
      {&about, "plugin:app|name", refused_name},
      {&about,
       "plugin:window|title",
       {{"error", "Command plugin:window|title not allowed by ACL"}}},
      {&outside, "plugin:app|name", refused_name},
      {&plain_http, "plugin:app|name", refused_name},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(invoke(c.window->web_view(), c.command, "{}"), c.reply)
        << c.window->label() << " " << c.command;
  }
  // The shell's own commands are not held to the table by the bridge.
  EXPECT_EQ(invoke(about.web_view(), "echo", "1"), json({{"ok", 1}}));
  // Commands without the "plugin:" prefix reach the handler even from a refused origin.
  EXPECT_EQ(invoke(outside.web_view(), "echo", "2"), json({{"ok", 2}}));
}

// A cross-origin frame inside an allowed page tries every route it has to the bridge.
TEST_F(BridgeTest, CrossOriginFramesCannotReachTheHandler) {
  // Each frame records the result of every route it tries, then after 50 ms posts the record to
  // its parent as a JSON string. The "steal" attempts must never reach the handler.
  const std::string probe = R"(
    const tried = {};
    const attempt = (name, f) => { try { tried[name] = String(f()); } catch (e) { tried[name] = 'threw'; } };
    attempt('own', () => typeof window.__VELMORA__);
    attempt('parent', () => typeof parent.__VELMORA__.core.invoke('steal', {}));
    attempt('top', () => typeof top.__VELMORA__.core.invoke('steal', {}));
    attempt('handlers', () => typeof (window.webkit && window.webkit.messageHandlers.velmora_bridge));
    attempt('parentDocument', () => parent.document.dispatchEvent(new CustomEvent('velmora:ipc-request', {detail: '1 {"cmd":"steal","args":{}}'})));
    attempt('ownDocument', () => document.dispatchEvent(new CustomEvent('velmora:ipc-request', {detail: '2 {"cmd":"steal","args":{}}'})));
    attempt('opener', () => typeof parent.webkit.messageHandlers);
    parent.postMessage({cmd: 'steal', args: {}}, '*');
    parent.postMessage('2 {"cmd":"steal","args":{}}', '*');
    setTimeout(() => parent.postMessage(JSON.stringify(tried), '*'), 50);
  )";
  std::string srcdoc = "<script>" + probe + "</script>";
  std::string escaped;
  // Quotes are escaped so that the script fits inside the double-quoted srcdoc attribute.
  for (char c : srcdoc) escaped += c == '"' ? std::string("&quot;") : std::string(1, c);
  // The top page gathers the frames' reports from the start.
  const std::string html =
      "<!doctype html><title>top</title><script>window.reports = [];"
      "addEventListener('message', (e) => { if (typeof e.data === 'string' &&"
      " e.data.startsWith('{')) window.reports.push(JSON.parse(e.data)); });</script><body>"
      "<iframe sandbox=\"allow-scripts\" srcdoc=\"" +
      escaped +
      "\"></iframe>"
      "<iframe src=\"data:text/html;base64,";
  // The second frame loads the same script from a data: URL. base64 needs no escaping.
  g_autofree char* data_frame =
      g_base64_encode(reinterpret_cast<const guchar*>(srcdoc.data()), srcdoc.size());
  Window main =
      app_.open_html("main", html + data_frame + "\"></iframe>", "https://app.tovarel.com/");

  json reports;
  pump_until([&] {
    reports = run_js(main.web_view(), "return window.reports;");
    // Two reports are expected: one from the sandboxed srcdoc frame and one from the data: frame.
    return reports.size() == 2;
  });
  ASSERT_EQ(reports.size(), 2u) << reports;
  for (const auto& tried : reports) {
    EXPECT_EQ(tried["own"], "undefined");
    EXPECT_EQ(tried["parent"], "threw");
    EXPECT_EQ(tried["top"], "threw");
    EXPECT_EQ(tried["handlers"], "undefined");
    EXPECT_EQ(tried["parentDocument"], "threw");
    EXPECT_EQ(tried["opener"], "threw");
  }
  // Gives late messages, such as the frames' postMessage attempts, time to arrive before the count
  // is checked.
  pump_for(0.2);
  EXPECT_EQ(calls_of("steal"), 0u);
  // The top page itself still reaches the bridge.
  EXPECT_EQ(invoke(main.web_view(), "echo", "3"), json({{"ok", 3}}));
}

// The spy script runs before the page uses the bridge. It wraps dispatchEvent, addEventListener,
// JSON.stringify and JSON.parse, and listens to both bridge event types on document and window.
TEST_F(BridgeTest, PageScriptNeverSeesTheKey) {
  // The page replaces what it can before using the bridge, and records everything it sees.
  const char* html = R"(<!doctype html><title>spy</title><script>
    window.seen = [];
    const record = (v) => { try { window.seen.push(typeof v === 'string' ? v : JSON.stringify(v)); } catch (_) {} };
    const dispatch = EventTarget.prototype.dispatchEvent;
    EventTarget.prototype.dispatchEvent = function (e) { record(e.type); record(e.detail); return dispatch.call(this, e); };
    const listen = EventTarget.prototype.addEventListener;
    EventTarget.prototype.addEventListener = function (type, f, o) { record(type); return listen.call(this, type, f, o); };
    const stringify = JSON.stringify;
    JSON.stringify = function (...a) { const s = stringify(...a); record(s); return s; };
    const parse = JSON.parse;
    JSON.parse = function (s) { record(s); return parse(s); };
    const post = window.webkit && window.webkit.messageHandlers;
    record(post ? Object.keys(post) : 'none');
    for (const type of ['velmora:ipc-request', 'velmora:ipc-response']) {
      listen.call(document, type, (e) => record(e.detail), true);
      listen.call(window, type, (e) => record(e.detail), true);
    }
  </script>)";
  Window main = app_.open_html("main", html, "https://app.tovarel.com/");
  EXPECT_EQ(invoke(main.web_view(), "echo", R"({"x": "y"})"), json({{"ok", {{"x", "y"}}}}));
  json seen = run_js(main.web_view(), "return window.seen;");
  ASSERT_TRUE(seen.is_array());
  // At least 4 recorded items show that the spy really sat in the path of the call.
  EXPECT_GE(seen.size(), 4u) << "the spy saw the bridge's traffic";
  std::string all =
      seen.dump() + run_js(main.web_view(), "return document.documentElement.outerHTML;").dump();
  // The key must appear in neither what the spy recorded nor the page's markup.
  EXPECT_EQ(all.find(invoke_key()), std::string::npos);
}

TEST_F(BridgeTest, MessagesWithoutTheKeyHaveNoEffect) {
  Window main = app_.open_local("main", "index.html");
  // The scripts run in the bridge's own script world, which has the message handler. This isolates
  // the check to the key alone.
  std::string world(kBridgeWorld);
  const std::string post = "return await window.webkit.messageHandlers.velmora_bridge.postMessage";
  const std::string request = R"(1 {"cmd":"steal","args":{}})";
  // The message is one JSON string: key, page address, origin and request, separated by newlines.
  auto message = [&](const std::string& key) {
    return json(key + "\n" + "velmora://localhost/index.html\nvelmora://localhost\n" + request)
        .dump();
  };
  struct Case {
    const char* name;
    std::string message_js;
  };
  // Each case differs from a valid message only in the key or in the shape of the message. All of
  // them must be ignored, leaving a null result.
  const Case cases[] = {
      {"no key", message("")},
      {"wrong key", message("x")},
      {"key of another length", message(invoke_key() + "0")},
      {"key cut short", message(invoke_key().substr(1))},
      {"key without the rest", json(invoke_key()).dump()},
      {"an object with the key",
       "({key: '" + invoke_key() + "', url: location.href, body: '" + request + "'})"},
      {"the request alone", json(request).dump()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run_js(main.web_view(), post + "(" + c.message_js + ");", world.c_str()), nullptr)
        << c.name;
  }
  EXPECT_EQ(calls_of("steal"), 0u);
  // The same route with the key is answered: the cases above failed for want of it.
  json answered = run_js(main.web_view(), post + "(" + message(invoke_key()) + ");", world.c_str());
  EXPECT_EQ(answered, R"({"id":1,"ok":false,"error":"Command steal not found"})");
  EXPECT_EQ(calls_of("steal"), 1u);
}

// While the window loads another address, the old page keeps calling; each call is judged by
// the address of the page that made it, not by the web view's new address.
TEST_F(BridgeTest, CallsAreJudgedByTheCallersOwnAddress) {
  LoopbackServer server;
  // The 800 ms delay keeps the old page running while the new load is still in flight.
  server.route("/next", {"<!doctype html><title>next</title>", 800});
  // The old page calls every 2 ms and sends its own address as "from", so each record can be
  // checked against the address it came from.
  Window main = app_.open_html("main", R"(<!doctype html><title>old</title><script>
      setInterval(() => { __VELMORA__.core.invoke('who', {from: location.href}); }, 2);
    </script>)",
                               "https://app.tovarel.com/old");
  // The old page must already be calling before the switch.
  ASSERT_TRUE(pump_until([&] { return calls_of("who") > 5; }));

  WebKitWebView* view = main.web_view();
  const std::string next = server.url("/next");
  webkit_web_view_load_uri(view, next.c_str());
  size_t at_switch = seen_.size();
  // At least 20 calls recorded after the load began, most of them made while the new address was
  // pending.
  ASSERT_TRUE(pump_until([&] { return seen_.size() > at_switch + 20; }));
  EXPECT_EQ(webkit_web_view_get_uri(view), next);
  // Every recorded call, before and after the switch, must carry the old page's address and
  // origin, never the view's new URI.
  for (size_t i = 0; i < seen_.size(); ++i) {
    const auto& call = seen_[i];
    ASSERT_EQ(call.command, "who");
    EXPECT_EQ(call.page_url, std::get<json>(call.payload)["from"]) << i;
    EXPECT_EQ(call.page_url, "https://app.tovarel.com/old");
    EXPECT_EQ(call.origin, "https://app.tovarel.com/");
    EXPECT_FALSE(call.local);
  }
}

}  // namespace
}  // namespace platform::testing
