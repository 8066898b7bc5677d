/*
 * Tests the path join with and without an application data folder, then creates folders under a
 * fresh mkdtemp root that each test removes. The cases cover the private mode under several
 * umasks, narrowing an existing folder without losing its files, failures when a file blocks the
 * path, and the relative fallback landing in the current folder.
 */
#include "shell/data_folder.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace shell {
namespace {

namespace fs = std::filesystem;

TEST(WebviewDataFolderPath, JoinsTheAppDataFolderOrFallsBackToTheCurrentFolder) {
  const struct {
    base::Result<std::string> app_data_folder;
    std::string expected;
  } cases[] = {
      {std::string("/home/ana/Library/Application Support/com.tovarel.workspace"),
       "/home/ana/Library/Application Support/com.tovarel.workspace/webview-data"},
      {base::fail("no home folder"), "./webview-data"},
  };
  for (const auto& c : cases) EXPECT_EQ(webview_data_folder_path(c.app_data_folder), c.expected);
}

class PrivateFolderTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX in place, so tmpl names the created root afterwards.
  void SetUp() override {
    char tmpl[] = "/tmp/velmora-data-folder-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root_ = tmpl;
  }
  void TearDown() override { fs::remove_all(root_); }

  static mode_t mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    // Only the permission and special bits are compared, not the file type.
    return st.st_mode & 07777;
  }

  fs::path root_;
};

TEST_F(PrivateFolderTest, CreatesMissingParentsAndAPrivateFolderWhateverTheUmask) {
  // Each umask gets its own subtree, so every run creates its parents afresh instead of finding
  // them left by the previous run.
  for (mode_t mask : {022, 0, 077, 027}) {
    const mode_t old = ::umask(mask);
    const fs::path folder = root_ / ("mask" + std::to_string(mask)) /
                            "Library/Application Support" / "com.tovarel.workspace" /
                            "webview-data";
    const auto status = create_private_folder(folder);
    ::umask(old);
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_EQ(mode_of(folder), 0700u) << "umask " << mask;
    // Parents come from create_directories with the default mode less the umask, e.g. 0777 & ~027
    // = 0750, unlike the private folder itself.
    EXPECT_EQ(mode_of(folder.parent_path()), 0777u & ~mask) << "umask " << mask;
  }
  // A umask that takes the user's own bits away still leaves a usable folder.
  const mode_t old = ::umask(0277);
  const auto status = create_private_folder(root_ / "webview-data");
  ::umask(old);
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(mode_of(root_ / "webview-data"), 0700u);
}

TEST_F(PrivateFolderTest, NarrowsAnExistingFolderAndKeepsItsContents) {
  const fs::path folder = root_ / "webview-data";
  fs::create_directory(folder);
  ::chmod(folder.c_str(), 0755);
  std::ofstream(folder / "cookies.sqlite") << "kept";
  ASSERT_TRUE(create_private_folder(folder).ok());
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_TRUE(fs::exists(folder / "cookies.sqlite"));
}

TEST_F(PrivateFolderTest, FailsAsAValueWhenSomethingIsInTheWay) {
  std::ofstream(root_ / "webview-data") << "a file";
  std::ofstream(root_ / "parent") << "a file";
  // One path is itself a file and the other has a file as its parent; both must come back as a
  // failed status.
  for (const fs::path& path : {root_ / "webview-data", root_ / "parent" / "webview-data"}) {
    EXPECT_FALSE(create_private_folder(path).ok()) << path;
  }
}

TEST_F(PrivateFolderTest, RelativeFolderLandsInTheCurrentFolder) {
  const fs::path before = fs::current_path();
  // The current folder is changed and then restored before the assertions, since the relative
  // fallback depends on it.
  fs::current_path(root_);
  const auto status = create_private_folder(webview_data_folder_path(base::fail("no home")));
  fs::current_path(before);
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(mode_of(root_ / "webview-data"), 0700u);
}

}  // namespace
}  // namespace shell
