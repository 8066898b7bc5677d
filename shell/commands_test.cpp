/*
 * Drives dispatch_command through a real PageCall with a null application and records every reply,
 * checking the order the dispatcher keeps. Unknown names stay unanswered for any caller. Known
 * names from callers outside the grants are refused before their arguments are read. Granted
 * callers get is_desktop's true. Argument and address errors come back as single failure replies
 * with exact texts. Every case stops before keychain or window work.
 */
#include "shell/commands.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/bridge/page_call.h"

namespace shell {
namespace {

using context::PageOrigin;

// One page call with a real PageCall whose replies are recorded. No application: the cases here
// end before any window or keychain work.
struct Call {
  std::string command;
  nlohmann::json args = nlohmann::json::object();
  // The default caller is the main window on a remote page, a pair the acceptance test below also
  // accepts.
  std::string window = "main";
  PageOrigin origin = PageOrigin::remote("https://app.tovarel.com/");
};

struct Outcome {
  bool replied = false;  // what the bridge reads: unanswered is "Command {} not found"
  std::vector<platform::CommandReply> replies;
};

// The reply callback only appends, so out.replies counts every reply. replied() is read after
// dispatch to see whether the bridge would fall back to not found.
Outcome dispatch(const Call& c) {
  Outcome out;
  // c.window is passed twice, as the window label and the web view label, and the origin's URL is
  // passed as the page URL.
  platform::PageCall call(platform::App(nullptr), c.command, c.args, c.window, c.window,
                          c.origin.url, c.origin,
                          [&out](platform::CommandReply reply) { out.replies.push_back(reply); });
  dispatch_command(call);
  out.replied = call.replied();
  return out;
}

struct Caller {
  std::string window;
  PageOrigin origin;
};

// The seven wire names in the dispatcher's table order, so each known command is tried against
// every refused caller.
const char* const kCommands[] = {"get_token",         "is_desktop",   "store_token",
                                 "delete_token",      "get_base_url", "store_base_url",
                                 "open_in_new_window"};

TEST(DispatchCommand, LeavesEveryOtherNameToTheBridge) {
  // Case changes, leading or trailing spaces, one byte more or less, dashes for underscores and
  // the empty name must all fail the exact match.
  for (const char* name :
       {"GET_TOKEN", "get_token ", " get_token", "get_tokens", "get_toke", "", "Is_desktop",
        "store-token", "plugin:shell|open", "open_in_new_windows"}) {
    const Outcome out = dispatch({name});
    EXPECT_FALSE(out.replied) << name;
    EXPECT_TRUE(out.replies.empty()) << name;
  }
  // A name with an embedded NUL is not the name before it.
  const Outcome out = dispatch({std::string("is_desktop\0", 11)});
  EXPECT_FALSE(out.replied);
}

// The name is tested first: a caller that the grants refuse still gets "not found" for it.
TEST(DispatchCommand, LeavesOtherNamesToTheBridgeWhoeverSendsThem) {
  const Caller refused[] = {
      {"about", PageOrigin::local("velmora://localhost/about.html")},
      {"main", PageOrigin::remote("http://app.tovarel.com/")},
      {"main", PageOrigin::opaque()},
  };
  for (const auto& caller : refused) {
    for (const char* name : {"no_such_command", "Get_token", "delete_tokens", ""}) {
      const Outcome out = dispatch({name, {}, caller.window, caller.origin});
      EXPECT_FALSE(out.replied) << caller.window << " " << name;
      EXPECT_TRUE(out.replies.empty()) << caller.window << " " << name;
    }
    // A known name from the same refused caller does get a reply, so the silence above comes from
    // the name check and not from the caller.
    EXPECT_TRUE(dispatch({"get_token", {}, caller.window, caller.origin}).replied);
  }
}

TEST(DispatchCommand, RefusesCallersOutsideTheGrantsBeforeDoingAnything) {
  // Refused callers cover the about window, other hosts, plain http, a non-default port, a host
  // that only ends with the domain's letters, a foreign host with a matching prefix, near-miss
  // window labels, an empty label and an opaque origin.
  const Caller refused[] = {
      {"about", PageOrigin::local("velmora://localhost/about.html")},
      {"main", PageOrigin::remote("https://evil.example/")},
      {"main", PageOrigin::remote("http://app.tovarel.com/")},
      {"main", PageOrigin::remote("https://app.tovarel.com:8443/")},
      {"main", PageOrigin::remote("https://eviltovarel.com/")},
      {"w1765800000123", PageOrigin::remote("https://velmora.app.evil.example/")},
      {"mainx", PageOrigin::remote("https://app.tovarel.com/")},
      {"W1765800000123", PageOrigin::remote("https://app.tovarel.com/")},
      {"", PageOrigin::local("velmora://localhost/")},
      {"main", PageOrigin::opaque()},
  };
  for (const char* name : kCommands) {
    for (const auto& caller : refused) {
      // Arguments that would fail if they were read: a refusal must come first.
      const Outcome out = dispatch({name, nlohmann::json::array(), caller.window, caller.origin});
      ASSERT_TRUE(out.replied) << name;
      ASSERT_EQ(out.replies.size(), 1u) << name;
      EXPECT_FALSE(out.replies[0].ok);
      // The refusal text names the command as sent, so each of the seven names is checked inside
      // it.
      EXPECT_EQ(out.replies[0].text, std::string("Command ") + name + " not allowed by ACL")
          << caller.window << " " << caller.origin.url;
    }
  }
}

TEST(DispatchCommand, AcceptsTheShellWindowsOnWorkspaceAndLocalPages) {
  // Accepted callers include the bare domain, nested subdomains with the explicit default port
  // 443, a second domain with and without www, the labels w and w followed by digits, and local
  // pages.
  const Caller accepted[] = {
      {"main", PageOrigin::remote("https://app.tovarel.com/")},
      {"main", PageOrigin::remote("https://tovarel.com/")},
      {"main", PageOrigin::remote("https://a.b.tovarel.com:443/")},
      {"main", PageOrigin::remote("https://velmora.app/")},
      {"w1765800000123", PageOrigin::remote("https://www.velmora.app/")},
      {"w", PageOrigin::local("velmora://localhost/index.html")},
      {"main", PageOrigin::local("velmora://localhost/")},
  };
  for (const auto& caller : accepted) {
    // The unused extra argument shows that is_desktop reads no arguments.
    const Outcome out = dispatch({"is_desktop", {{"ignored", 1}}, caller.window, caller.origin});
    ASSERT_EQ(out.replies.size(), 1u);
    EXPECT_TRUE(out.replies[0].ok) << caller.window << " " << caller.origin.url;
    EXPECT_EQ(out.replies[0].text, "true");
  }
}

TEST(DispatchCommand, RepliesArgumentAndAddressErrors) {
  const struct {
    std::string command;
    nlohmann::json args;
    std::string error;
  } cases[] = {
      {"store_token", nlohmann::json::object(),
       "invalid args `token` for command `store_token`: command store_token missing required key "
       "token"},
      {"store_token",
       {{"token", 5}},
       "invalid args `token` for command `store_token`: invalid type: integer `5`, expected a "
       "string"},
      {"store_base_url",
       {{"base_url", "https://app.tovarel.com"}},
       "invalid args `url` for command `store_base_url`: command store_base_url missing required "
       "key url"},
      {"open_in_new_window",
       {{"url", nullptr}},
       "invalid args `url` for command `open_in_new_window`: invalid type: null, expected a "
       "string"},
      {"open_in_new_window", {{"url", "/x"}}, "relative URL without a base"},
      {"open_in_new_window", {{"url", ""}}, "relative URL without a base"},
      {"open_in_new_window", {{"url", "https://"}}, "empty host"},
      {"open_in_new_window", {{"url", "https://app.tovarel.com:65536/"}}, "invalid port number"},
      {"open_in_new_window", {{"url", "https://1.2.3.256/"}}, "invalid IPv4 address"},
      {"open_in_new_window", {{"url", "https://[::1/"}}, "invalid IPv6 address"},
      {"open_in_new_window", {{"url", "https://a<b/"}}, "invalid domain character"},
  };
  // Each expected text names both the argument and the command. Sending base_url to store_base_url
  // fails because that command reads url. Address failures come back as the parser's bare message:
  // relative or empty text, a missing host, a port above 65535, an IPv4 part above 255, an
  // unclosed IPv6 bracket and a forbidden host character.
  for (const auto& c : cases) {
    const Outcome out = dispatch({c.command, c.args});
    ASSERT_TRUE(out.replied);
    ASSERT_EQ(out.replies.size(), 1u) << c.command << " " << c.args.dump();
    EXPECT_FALSE(out.replies[0].ok);
    EXPECT_EQ(out.replies[0].text, c.error) << c.args.dump();
  }
}

}  // namespace
}  // namespace shell
