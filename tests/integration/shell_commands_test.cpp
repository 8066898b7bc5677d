// The shell's page commands behind the real bridge, with real WebKit pages of the fake
// workspace server (tests/env/sandbox: its hosts, TLS and keyring): callers judged by their
// document's origin, the names the shell leaves to the bridge, the windows that
// open_in_new_window and window.open make, and a keychain that fails under delete_token.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context/constants.h"
#include "platform/bridge/bridge.h"
#include "platform/keychain/keychain.h"
#include "shell/commands.h"
#include "shell/data_folder.h"
#include "shell/keystore.h"
#include "shell/setup.h"
#include "tests/integration/platform_harness.h"

namespace platform::testing {
namespace {

using nlohmann::json;

constexpr const char* kWorkspace = "https://app.tovarel.com/";

json acl(const std::string& command) {
  return {{"error", "Command " + command + " not allowed by ACL"}};
}

class ShellCommands : public ::testing::Test {
 protected:
  ShellCommands() : app_(shared_app()) { set_command_handler(shell::command_handler_entry); }
  ~ShellCommands() override {
    app_.close_all();
    set_command_handler({});
  }

  Window open_at(std::string label, const std::string& address) {
    return app_.open(WindowBuilder(app_.app(), std::move(label), ExternalUrl{address}));
  }

  // The origin that the page's own world and the bridge's world see.
  static json origins(WebKitWebView* view) {
    const std::string world(kBridgeWorld);
    return {run_js(view, "return self.origin;"),
            run_js(view, "return self.origin;", world.c_str())};
  }

  TestApp& app_;
};

TEST_F(ShellCommands, ASandboxedPageOnAGrantedHostGetsNothing) {
  Window sandboxed = open_at("main", std::string(kWorkspace) + "sandboxed");
  WebKitWebView* view = sandboxed.web_view();
  // Its address is the workspace's; its origin is opaque, in either world.
  ASSERT_EQ(run_js(view, "return location.origin;"), "https://app.tovarel.com");
  ASSERT_EQ(origins(view), json({"null", "null"}));
  for (const char* command : {"get_token", "is_desktop", "plugin:app|name"})
    EXPECT_EQ(invoke(view, command, "{}"), acl(command)) << command;
  EXPECT_EQ(invoke(view, "store_token", "{token: 'from-the-sandbox'}"), acl("store_token"));
  EXPECT_EQ(shell::keystore_get("auth_token").value(), std::nullopt);

  // The same page without the policy is the workspace.
  Window plain = open_at("w1", kWorkspace);
  EXPECT_EQ(origins(plain.web_view()),
            json({"https://app.tovarel.com", "https://app.tovarel.com"}));
  EXPECT_EQ(invoke(plain.web_view(), "plugin:app|name", "{}"), json({{"ok", "Velmora Workspace"}}));
  EXPECT_EQ(invoke(plain.web_view(), "get_token", "{}"), json({{"ok", nullptr}}));
}

TEST_F(ShellCommands, ABlobDocumentKeepsTheOriginOfThePageThatMadeIt) {
  Window main = open_at("main", kWorkspace);
  WebKitWebView* view = main.web_view();
  wait_loaded(view, [&] {
    run_js(view,
           "location.href = URL.createObjectURL(new Blob(['<!doctype html><title>made</title>'],"
           " {type: 'text/html'})); return 0;");
  });
  ASSERT_TRUE(pump_until([&] { return run_js(view, "return document.title;") == "made"; }));
  const std::string address = webkit_web_view_get_uri(view);
  ASSERT_TRUE(address.starts_with("blob:https://app.tovarel.com/")) << address;
  EXPECT_EQ(origins(view), json({"https://app.tovarel.com", "https://app.tovarel.com"}));
  EXPECT_EQ(invoke(view, "is_desktop", "{}"), json({{"ok", true}}));
  EXPECT_EQ(invoke(view, "plugin:app|name", "{}"), json({{"ok", "Velmora Workspace"}}));
}

// The name is tested before the caller: a name that is none of the seven is the bridge's to
// answer, whoever sends it.
TEST_F(ShellCommands, RefusedCallersGetNotFoundForNamesThatAreNoneOfTheSeven) {
  Window about = app_.open_local(std::string(velmora::kAboutWindowLabel), "about.html");
  Window plain_http = open_at("main", "http://app.tovarel.com/");
  for (Window* caller : {&about, &plain_http}) {
    SCOPED_TRACE(caller->label());
    EXPECT_EQ(invoke(caller->web_view(), "get_token", "{}"), acl("get_token"));
    for (const char* name : {"no_such_command", "Get_token", "get_token ", "delete_tokens"}) {
      EXPECT_EQ(invoke(caller->web_view(), name, "{}"),
                json({{"error", std::string("Command ") + name + " not found"}}))
          << name;
    }
  }
}

Window wait_for_secondary(App& app) {
  std::optional<Window> found;
  pump_until([&] {
    for (Window& window : app.windows())
      if (window.label() != velmora::kMainWindowLabel) found = window;
    return found.has_value();
  });
  EXPECT_TRUE(found) << "no secondary window opened";
  if (!found) return Window(app, "none");
  wait_loaded(found->web_view(), [] {});
  return *found;
}

// The real main window (its data folder, its window.open) and the windows it leads to.
class MainWindow : public ShellCommands {
 protected:
  WebKitWebView* open_main(const std::string& address) {
    auto parsed = url::parse(address);
    EXPECT_TRUE(parsed.ok());
    auto opened =
        shell::open_main_window(app_.app(), parsed.value(), shell::webview_data_folder(app_.app()));
    EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.error());
    Window main = *app_.app().window(velmora::kMainWindowLabel);
    wait_loaded(main.web_view(), [] {});
    return main.web_view();
  }
};

TEST_F(MainWindow, ASecondaryWindowSharesTheMainWindowsCookiesAndStorage) {
  WebKitWebView* main = open_main(kWorkspace);
  run_js(main,
         "document.cookie = 'session=s-41; Secure; Max-Age=3600';"
         "localStorage.setItem('draft', 'd-17'); return 0;");
  EXPECT_EQ(invoke(main, "open_in_new_window", "{url: 'https://app.tovarel.com/?second'}"),
            json({{"ok", nullptr}}));
  Window second = wait_for_secondary(app_.app());
  ASSERT_NE(second.web_view(), nullptr);
  EXPECT_EQ(run_js(second.web_view(), "return [document.cookie, localStorage.getItem('draft')];"),
            json({"session=s-41", "d-17"}));
}

TEST_F(MainWindow, WindowOpenWithoutAUsableAddressGivesNullAndOpensNothing) {
  WebKitWebView* main = open_main(kWorkspace);
  json results = run_js(main, R"(
    const results = [];
    for (const args of [['http://['], [], [''], [undefined], ['https://[::1/x']]) {
      try { results.push(window.open(...args)); } catch (e) { results.push('threw ' + e); }
    }
    return results;)");
  EXPECT_EQ(results, json({nullptr, nullptr, nullptr, nullptr, nullptr}));
  pump_for(1);
  EXPECT_EQ(app_.app().windows().size(), 1u);
  // An address that resolves does open one: the calls above were refused for their address.
  EXPECT_EQ(run_js(main, "return window.open('/?opened');"), nullptr);
  EXPECT_EQ(run_js(wait_for_secondary(app_.app()).web_view(), "return location.href;"),
            "https://app.tovarel.com/?opened");
}

// The Secret Service, but the removal of one account fails as a refusing keychain's would.
class RefusesOneRemoval final : public keychain::Backend {
 public:
  explicit RefusesOneRemoval(std::string account) : refused_(std::move(account)) {}

  keychain::KeychainResult<void> set_secret(std::string_view service, std::string_view account,
                                            std::string_view secret) const override {
    return real_.set_secret(service, account, secret);
  }
  keychain::KeychainResult<std::string> get_secret(std::string_view service,
                                                   std::string_view account) const override {
    return real_.get_secret(service, account);
  }
  keychain::KeychainResult<void> delete_secret(std::string_view service,
                                               std::string_view account) const override {
    removals.emplace_back(account);
    if (account == refused_) {
      return base::fail_with(keychain::KeychainStatus{keychain::KeychainCode::PlatformFailure,
                                                      "the item is read-only"});
    }
    return real_.delete_secret(service, account);
  }

  mutable std::vector<std::string> removals;

 private:
  const keychain::Backend& real_ = keychain::secret_service();
  std::string refused_;
};

TEST_F(ShellCommands, DeleteTokenStillRemovesTheBaseUrlWhenTheTokensRemovalFails) {
  ASSERT_TRUE(shell::keystore_store("auth_token", "tok-kept").ok());
  ASSERT_TRUE(shell::keystore_store("base_url", "https://eu.tovarel.com").ok());
  RefusesOneRemoval keychain("auth_token");
  set_command_handler([&](PageCall& call) { shell::dispatch_command(call, keychain); });

  Window main = open_at("main", kWorkspace);
  EXPECT_EQ(invoke(main.web_view(), "delete_token", "{}"), json({{"ok", nullptr}}));
  EXPECT_EQ(keychain.removals, (std::vector<std::string>{"auth_token", "base_url"}));
  EXPECT_EQ(shell::keystore_get("base_url").value(), std::nullopt);
  // The fault was real: the token is still there.
  EXPECT_EQ(shell::keystore_get("auth_token").value(), "tok-kept");
  ASSERT_TRUE(shell::keystore_delete("auth_token").ok());
}

}  // namespace
}  // namespace platform::testing
