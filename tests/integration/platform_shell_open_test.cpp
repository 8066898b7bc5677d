// The shell-open facility: link clicks and direct calls, with the test desktop's default
// browser recording what reaches the system ($VELMORA_TEST_RUN_DIR/browser.log).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/shell_open/shell_open.h"
#include "tests/integration/platform_harness.h"

namespace platform::testing {
namespace {

using nlohmann::json;

// Reads the whole log; gives an empty string when the variable is unset or the file cannot be
// read.
std::string browser_log() {
  const char* run = std::getenv("VELMORA_TEST_RUN_DIR");
  if (run == nullptr) return {};
  std::ifstream in(std::string(run) + "/browser.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ShellOpenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Skipping in SetUpTestSuite skips every test of the suite.
    if (std::getenv("VELMORA_TEST_RUN_DIR") == nullptr) GTEST_SKIP() << "needs the test desktop";
  }
  ShellOpenTest()
      : app_(shared_app(
            [](AppBuilder& builder) { builder.add_facility(make_shell_open_facility()); })) {}
  // Each test's windows are closed so the next starts with none.
  ~ShellOpenTest() override { app_.close_all(); }

  // Waits until the browser has recorded the address (or a while, when it must not).
  static bool recorded(const std::string& address, double seconds = 10) {
    // Matching address plus newline keeps "…/with" from matching a logged "…/with2"; the log
    // accumulates, so each case uses its own address.
    return pump_until([&] { return browser_log().find(address + "\n") != std::string::npos; },
                      seconds);
  }

  TestApp& app_;
};

TEST_F(ShellOpenTest, BlankTargetLinksToWebMailAndPhoneGoToTheSystem) {
  Window main = app_.open_html("main", R"HTML(<!doctype html><title>links</title><body>
      <a id=web target=_blank href="https://velmora.app/from-link"><span><b id=inner>web</b></span></a>
      <a id=mail target=_blank href="mailto:hola@tovarel.com?subject=link">mail</a>
      <a id=phone target=_blank href="tel:600000001">phone</a>
      <a id=plain href="https://velmora.app/same-window">same window</a>
      <a id=script target=_blank href="javascript:void(0)">script</a>
      <a id=file target=_blank href="file:///etc/hostname">file</a>
      <a id=smb target=_blank href="smb://server/share">smb</a>
      <a id=empty target=_blank href="">empty</a>
      <script>
        // A page's own handler that keeps same-window links from navigating this test page.
        document.addEventListener('click', (e) => { if (!e.defaultPrevented) e.preventDefault(); });
      </script>)HTML",
                               "https://app.tovarel.com/");
  // Dispatches a synthetic cancelable click that bubbles to the page's handler; the returned
  // defaultPrevented is not checked.
  auto click = [&](const char* id) {
    std::string js = "const e = document.getElementById('" + std::string(id) +
                     "'); const ev = new MouseEvent('click', {bubbles: true, cancelable: true});"
                     " e.dispatchEvent(ev); return ev.defaultPrevented;";
    return run_js(main.web_view(), js);
  };
  struct Case {
    const char* id;
    std::string address;
    bool opens;
  };
  // "inner" clicks a bold element nested in a span inside the link, exercising a click that starts
  // below the anchor itself.
  const Case cases[] = {
      {"inner", "https://velmora.app/from-link", true},  // from an element inside the link
      {"mail", "mailto:hola@tovarel.com?subject=link", true},
      {"phone", "tel:600000001", true},
      {"plain", "https://velmora.app/same-window", false},
      {"script", "javascript:void(0)", false},
      {"file", "file:///etc/hostname", false},
      {"smb", "smb://server/share", false},
  };
  for (const auto& c : cases) {
    click(c.id);
    if (c.opens) {
      EXPECT_TRUE(recorded(c.address)) << c.id << "\n" << browser_log();
    } else {
      // A refused address can only be shown absent for as long as it is waited for, here one
      // second.
      EXPECT_FALSE(recorded(c.address, 1)) << c.id;
    }
  }
  // No click opened a second app window.
  EXPECT_EQ(app_.app().windows().size(), 1u);
}

TEST_F(ShellOpenTest, DirectCallsAreCheckedBeforeAnythingOpens) {
  Window main = app_.open_local("main", "index.html");
  // The same refusal text applies whether with is a string, an object or passed as shell.open's
  // second argument.
  const std::string refused_program = "a page may not choose the program that opens an address";
  struct Case {
    const char* args_js;
    json reply;
    const char* address;  // what must (not) reach the browser
  };
  const Case cases[] = {
      {"{path: 'https://velmora.app/direct'}", {{"ok", nullptr}}, "https://velmora.app/direct"},
      {"{path: 'https://velmora.app/null-with', with: null}",
       {{"ok", nullptr}},
       "https://velmora.app/null-with"},
      {"{path: 'https://velmora.app/with', with: 'firefox'}",
       {{"error", refused_program}},
       "https://velmora.app/with"},
      {"{path: 'https://velmora.app/with2', with: {}}",
       {{"error", refused_program}},
       "https://velmora.app/with2"},
      {"{path: 'javascript:alert(1)'}",
       {{"error", "the address `javascript:alert(1)` may not be opened"}},
       "javascript:alert(1)"},
      {"{path: 'file:///etc/passwd'}",
       {{"error", "the address `file:///etc/passwd` may not be opened"}},
       "file:///etc/passwd"},
      {"{path: 'smb://server/share'}",
       {{"error", "the address `smb://server/share` may not be opened"}},
       "smb://server/share"},
      {"{path: 5}",
       {{"error",
         "invalid args `path` for command `plugin:shell|open`: invalid type: integer `5`, expected "
         "a string"}},
       ""},
      {"{}",
       {{"error",
         "invalid args `path` for command `plugin:shell|open`: command plugin:shell|open missing "
         "required key path"}},
       ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(invoke(main.web_view(), "plugin:shell|open", c.args_js), c.reply) << c.args_js;
  }
  for (const auto& c : cases) {
    // Argument-type errors carry no address to look for.
    if (c.address[0] == '\0') continue;
    // Allowed addresses get up to 10 s to appear; refused ones are checked for 0.2 s each.
    EXPECT_EQ(recorded(c.address, c.reply.contains("ok") ? 10 : 0.2), c.reply.contains("ok"))
        << c.address;
  }
  // shell.open of the page API is the same command.
  EXPECT_EQ(
      run_js(main.web_view(), "return await __VELMORA__.shell.open('https://velmora.app/api');"),
      nullptr);
  EXPECT_TRUE(recorded("https://velmora.app/api"));
  // The caught rejection value is the bare refusal text, not an object.
  EXPECT_EQ(run_js(main.web_view(),
                   "try { await __VELMORA__.shell.open('https://velmora.app/x', 'sh'); } catch (e) "
                   "{ return e; }"),
            refused_program);
}

TEST_F(ShellOpenTest, PagesWithoutAGrantCannotOpen) {
  // about.html's window lacks the shell grant, so the ACL refuses the command before the address
  // is checked.
  Window about = app_.open_local("about", "about.html");
  EXPECT_EQ(
      invoke(about.web_view(), "plugin:shell|open", "{path: 'https://velmora.app/about-window'}"),
      json({{"error", "Command plugin:shell|open not allowed by ACL"}}));
  EXPECT_FALSE(recorded("https://velmora.app/about-window", 1));
}

}  // namespace
}  // namespace platform::testing
