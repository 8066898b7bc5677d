/*
 * Tests how PageCall reads a string argument, including the exact error text for missing keys,
 * wrong value types and byte payloads, and checks that its reply reaches the sink only once.
 * make_call builds a "store_token" call whose sink records replies into an optional vector.
 */
#include "platform/bridge/page_call.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// App(nullptr) is enough here because string_arg and reply never touch the app.
PageCall make_call(Payload payload, std::vector<CommandReply>* sent = nullptr) {
  return PageCall(App(nullptr), "store_token", std::move(payload), "main", "main",
                  "velmora://localhost/", context::PageOrigin::local("velmora://localhost/"),
                  [sent](CommandReply reply) {
                    if (sent) sent->push_back(std::move(reply));
                  });
}

TEST(StringArg, ReadsTextOrExplainsWhatWasFound) {
  const std::string prefix = "invalid args `token` for command `store_token`: ";
  // Both a missing key and a non-object payload produce this same text.
  const std::string missing = prefix + "command store_token missing required key token";
  auto type = [&](const std::string& found) {
    return prefix + "invalid type: " + found + ", expected a string";
  };
  struct Case {
    const char* args;  // JSON text of the payload
    std::string expected;
    bool ok;
  };
  // Key matching is case sensitive, so "Token" misses. Escapes inside a string come back decoded,
  // unsigned values beyond int64 print in full, and floats print in plain decimals with ".0" added
  // when whole.
  const Case cases[] = {
      {R"({"token":"s3cret"})", "s3cret", true},
      {R"({"token":""})", "", true},
      {R"({"token":"a\"b\\c\nd","other":1})", "a\"b\\c\nd", true},
      {R"({})", missing, false},
      {R"({"Token":"x"})", missing, false},
      {R"(null)", missing, false},
      {R"("token")", missing, false},
      {R"(["token"])", missing, false},
      {R"(7)", missing, false},
      {R"({"token":null})", type("null"), false},
      {R"({"token":true})", type("boolean `true`"), false},
      {R"({"token":false})", type("boolean `false`"), false},
      {R"({"token":5})", type("integer `5`"), false},
      {R"({"token":-5})", type("integer `-5`"), false},
      {R"({"token":18446744073709551615})", type("integer `18446744073709551615`"), false},
      {R"({"token":1.5})", type("floating point `1.5`"), false},
      {R"({"token":-0.25})", type("floating point `-0.25`"), false},
      {R"({"token":5.0})", type("floating point `5.0`"), false},
      {R"({"token":1e21})", type("floating point `1000000000000000000000.0`"), false},
      {R"({"token":1e-7})", type("floating point `0.0000001`"), false},
      {R"({"token":[1,2]})", type("sequence"), false},
      {R"({"token":{"a":1}})", type("map"), false},
  };
  for (const auto& c : cases) {
    // Each payload is parsed from its JSON text, so numbers keep nlohmann's integer, unsigned or
    // float type.
    auto call = make_call(nlohmann::json::parse(c.args));
    auto text = call.string_arg("token");
    ASSERT_EQ(text.ok(), c.ok) << c.args;
    EXPECT_EQ(c.ok ? *text : text.error(), c.expected) << c.args;
  }
}

TEST(StringArg, RefusesBytePayloads) {
  // Empty or not, a byte payload is refused before any key is looked at.
  for (auto bytes : {std::vector<uint8_t>{}, std::vector<uint8_t>{'t', 'o', 'k'}}) {
    auto call = make_call(bytes);
    auto text = call.string_arg("token");
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error(),
              "invalid args `token` for command `store_token`: command store_token expected a "
              "value for key token but the IPC call used a bytes payload");
  }
}

TEST(PageCallReply, SendsExactlyOnce) {
  std::vector<CommandReply> sent;
  auto call = make_call(nlohmann::json::object(), &sent);
  EXPECT_FALSE(call.replied());
  call.reply(CommandReply::success("true"));
  // This later failure is dropped; only the first reply reaches the sink.
  call.reply(CommandReply::failure("late"));
  EXPECT_TRUE(call.replied());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].ok);
  EXPECT_EQ(sent[0].text, "true");
}

}  // namespace
}  // namespace platform
