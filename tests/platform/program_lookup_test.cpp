#include "platform/program_lookup.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_folder.hpp"

namespace zuvo::platform {
namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, fs::perms perms) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n";
  fs::permissions(path, perms);
}

TEST(PathFolders, SplitsOnColonsAndTakesAnEmptyEntryAsTheCurrentFolder) {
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
  write_file(plain / "tool", fs::perms::owner_read | fs::perms::owner_write);
  write_file(exec / "tool", fs::perms::owner_all);
  write_file(later / "tool", fs::perms::owner_all);
  fs::create_directories(exec / "folder");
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

}  // namespace
}  // namespace zuvo::platform
