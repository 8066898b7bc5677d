/*
 * Tests the data folder join with and without a trailing slash, with the root and with no home,
 * and the order in which home_folder consults HOME and the user database.
 */
#include "platform/runtime/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace platform {
namespace {

TEST(AppDataFolder, JoinsHomeLibraryAndIdentifier) {
  struct Case {
    std::optional<std::string> home;
    const char* expected;
  };
  const Case cases[] = {
      {"/home/ada", "/home/ada/Library/Application Support/com.tovarel.workspace"},
      {"/home/ada/", "/home/ada/Library/Application Support/com.tovarel.workspace"},
      {"/", "/Library/Application Support/com.tovarel.workspace"},
  };
  for (const auto& c : cases) {
    auto folder = app_data_folder_in(c.home, "com.tovarel.workspace");
    ASSERT_TRUE(folder.ok()) << *c.home;
    EXPECT_EQ(*folder, c.expected);
  }
  EXPECT_FALSE(app_data_folder_in(std::nullopt, "com.tovarel.workspace").ok());
}

// HOME wins when set; an empty HOME falls back to the user database.
TEST(HomeFolder, PrefersNonEmptyHomeThenUserDatabase) {
  const char* saved = std::getenv("HOME");
  // HOME is saved and put back at the end, because setenv changes the environment of the whole
  // test process.
  std::string restore = saved ? saved : "";

  setenv("HOME", "/tmp/velmora-home", 1);
  EXPECT_EQ(home_folder(), "/tmp/velmora-home");

  setenv("HOME", "", 1);
  // An empty HOME and an unset HOME must both fall back to the same database answer; that answer
  // need only be non-empty when there is one.
  auto from_database = home_folder();
  unsetenv("HOME");
  EXPECT_EQ(home_folder(), from_database);
  if (from_database) {
    EXPECT_FALSE(from_database->empty());
  }

  if (saved) {
    setenv("HOME", restore.c_str(), 1);
  }
}

}  // namespace
}  // namespace platform
