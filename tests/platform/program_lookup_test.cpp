/*
 * Checks the search for a program layer by layer: splitting a list into folders, searching
 * folders, searching the list text directly, and taking the list from PATH. One rule runs through
 * the searches: the first folder with an executable regular file of that name wins. A name with a
 * slash skips the folders but must pass the same check itself. The direct walk is also compared
 * with splitting first and searching after, so the two ways cannot drift apart.
 */
#include "platform/program_lookup.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/scoped_env.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::platform {
namespace {

namespace fs = std::filesystem;

// Missing parent folders are made on the way, so a test names only the file it wants.
void write_file(const fs::path& path, fs::perms perms) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n";
  fs::permissions(path, perms);
}

TEST(PathFolders, SplitsOnColonsAndTakesAnEmptyEntryAsTheCurrentFolder) {
  // An empty list is one empty entry, not no entries. The last row has three colons and so four
  // entries, the second and fourth of them empty.
  struct Case {
    std::string list;
    std::vector<fs::path> folders;
  } const cases[] = {
      {"/usr/bin", {"/usr/bin"}},
      {"/usr/bin:/bin", {"/usr/bin", "/bin"}},
      {"", {"."}},
      {":/bin", {".", "/bin"}},
      {"/bin::/usr/bin:", {"/bin", ".", "/usr/bin", "."}},
  };
  for (const auto& c : cases) EXPECT_EQ(path_folders(c.list), c.folders) << c.list;
}

TEST(FindProgramIn, TheFirstFolderWithAnExecutableRegularFile) {
  testing::TempFolder temp;
  auto plain = temp / "plain";
  auto exec = temp / "exec";
  auto later = temp / "later";
  // This copy comes first in the search order, so a search that stopped at the first matching name
  // would give the wrong answer.
  write_file(plain / "tool", fs::perms::owner_read | fs::perms::owner_write);
  write_file(exec / "tool", fs::perms::owner_all);
  write_file(later / "tool", fs::perms::owner_all);
  fs::create_directories(exec / "folder");
  // The copy in later sits behind the one in exec, so it can only be answered when a name with a
  // slash points straight at it.
  const std::vector<fs::path> folders = {plain, exec, later};

  struct Case {
    std::string name;
    std::optional<fs::path> found;
  } const cases[] = {
      {"tool", exec / "tool"},               // not executable in the first folder
      {"folder", std::nullopt},               // a folder is no program
      {"missing", std::nullopt},
      {"", std::nullopt},
      {(later / "tool").string(), later / "tool"},  // a name with a slash is taken as it is
      {(plain / "tool").string(), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(find_program_in(c.name, folders), c.found) << c.name;
}

TEST(FindProgramOn, WalksAPathListAsTheFolderListWouldBeSearched) {
  testing::TempFolder temp;
  auto plain = temp / "plain";
  auto exec = temp / "exec";
  write_file(plain / "tool", fs::perms::owner_read | fs::perms::owner_write);
  write_file(exec / "tool", fs::perms::owner_all);
  fs::create_directories(exec / "folder");
  const auto relative = fs::relative(exec, fs::current_path()).string();
  // An absolute path here would make the relative row below repeat the absolute ones.
  ASSERT_FALSE(relative.starts_with("/"));
  const auto missing = (temp / "missing").string();

  // An entry is kept as written: one trailing slash serves as the separator, and two stay two, so
  // "x//" gives "x//tool".
  struct Case {
    std::string name;
    std::string list;
    std::optional<fs::path> found;
  } const cases[] = {
      {"tool", plain.string() + ":" + exec.string(), exec / "tool"},
      {"tool", missing + "::" + exec.string() + ":", exec / "tool"},  // empty entries: the current folder
      {"tool", exec.string() + "/", exec / "tool"},                    // no second separator
      {"tool", exec.string() + "//", fs::path(exec.string() + "//tool")},
      {"tool", relative, fs::path(relative) / "tool"},  // a relative entry stays relative
      {"tool", plain.string(), std::nullopt},
      {"folder", exec.string(), std::nullopt},
      {"missing", exec.string(), std::nullopt},
      {"", exec.string(), std::nullopt},
      {(exec / "tool").string(), missing, exec / "tool"},  // a name with a slash ignores the list
      {(plain / "tool").string(), exec.string(), std::nullopt},
  };
  for (const auto& c : cases) {
    auto found = find_program_on(c.name, c.list);
    EXPECT_EQ(found, c.found) << c.name << " on " << c.list;
    // Paths compare element by element, which makes "x//tool" equal to "x/tool". Only the native
    // text shows a doubled separator.
    if (found && c.found) {
      EXPECT_EQ(found->native(), c.found->native()) << c.name << " on " << c.list;
    }
    EXPECT_EQ(found, find_program_in(c.name, path_folders(c.list))) << c.name << " on " << c.list;
  }
}

TEST(FindOnPath, ReadsPathEachTime) {
  testing::TempFolder temp;
  auto first = temp / "first";
  auto second = temp / "second";
  write_file(second / "tool", fs::perms::owner_all);
  // The folder first does not exist until a program is written into it, so the first look-up has
  // to pass over a missing folder.
  const auto list = first.string() + ":" + second.string();
  {
    testing::ScopedEnvVar path("PATH", list.c_str());
    EXPECT_EQ(find_on_path("tool"), second / "tool");
    // A program put in an earlier folder, or taken away, is seen by the next look-up.
    write_file(first / "tool", fs::perms::owner_all);
    EXPECT_EQ(find_on_path("tool"), first / "tool");
    fs::remove(first / "tool");
    fs::remove(second / "tool");
    EXPECT_EQ(find_on_path("tool"), std::nullopt);
  }
  testing::ScopedEnvVar unset("PATH", nullptr);
  // Nearly every Unix system has sh, so finding nothing shows that no built-in list of folders
  // steps in when PATH is unset.
  EXPECT_EQ(find_on_path("sh"), std::nullopt);
}

}  // namespace
}  // namespace zuvo::platform
