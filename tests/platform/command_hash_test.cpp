/*
 * Takes one CommandHash through a series of changes to two folders and checks when it keeps a
 * remembered program and when it searches again. The rows of the first test build on each other:
 * files on disk and the hash's memory both carry over, so a row cannot be moved or run alone. A
 * second test covers names with a slash, the empty name and a PATH taken from the environment.
 */
#include "platform/command_hash.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/program_lookup.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::platform {
namespace {

namespace fs = std::filesystem;

// The default mode lets the owner run the file; a caller passes another one to get a file that
// exists but does not run. The mode is set after writing, so the umask has no say in it.
void write_program(const fs::path& path, fs::perms perms = fs::perms::owner_all) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n";
  fs::permissions(path, perms);
}

// Each step changes the folders or PATH, then looks "tool" up through one hash.
TEST(CommandHash, ReusesAFoundProgramUntilItGoesOrPathChanges) {
  testing::TempFolder temp;
  const auto first = temp / "first";
  const auto second = temp / "second";
  fs::create_directories(first);
  fs::create_directories(second);
  const auto both = first.string() + ":" + second.string();
  // Shared by all the rows. After the row that searches second alone has found second/tool, going
  // back to both folders must give first/tool, although second/tool is still there.
  CommandHash hash;

  struct Step {
    const char* what;
    std::function<void()> change;
    std::string path_list;
    std::optional<fs::path> found;
  } const steps[] = {
      {"nowhere yet", [] {}, both, std::nullopt},
      {"a miss is not remembered", [&] { write_program(second / "tool"); }, both, second / "tool"},
      // The known gap, as in bash: an earlier copy is not seen while the remembered one is there.
      {"a newer copy earlier on PATH", [&] { write_program(first / "tool"); }, both, second / "tool"},
      {"the remembered one removed", [&] { fs::remove(second / "tool"); }, both, first / "tool"},
      {"replaced by a file that does not run",
       [&] {
         fs::remove(first / "tool");
         write_program(first / "tool", fs::perms::owner_read | fs::perms::owner_write);
         write_program(second / "tool");
       },
       both, second / "tool"},
      {"replaced by a folder",
       [&] {
         // A folder normally has its execute bits set too, so a check of those bits alone would
         // take second/tool for a program.
         fs::remove(second / "tool");
         fs::create_directories(second / "tool");
         fs::remove(first / "tool");
         write_program(first / "tool");
       },
       both, first / "tool"},
      {"PATH changed", [&] { fs::remove(second / "tool"); write_program(second / "tool"); }, second.string(),
       second / "tool"},
      {"PATH changed back", [] {}, both, first / "tool"},
      {"gone everywhere", [&] { fs::remove(first / "tool"); fs::remove(second / "tool"); }, both, std::nullopt},
  };
  for (const auto& step : steps) {
    step.change();
    auto found = hash.find("tool", step.path_list);
    EXPECT_EQ(found, step.found) << step.what;
    if (!step.found) continue;
    // Apart from the known gap, the hash answers what a fresh look-up answers.
    if (std::string_view(step.what) != "a newer copy earlier on PATH") {
      EXPECT_EQ(found, find_program_on("tool", step.path_list)) << step.what;
    }
  }
}

TEST(CommandHash, NamesWithASlashAndThePathVariable) {
  testing::TempFolder temp;
  write_program(temp / "bin" / "tool");
  CommandHash hash;
  const auto direct = (temp / "bin" / "tool").string();
  EXPECT_EQ(hash.find(direct, "/nowhere"), fs::path(direct));
  // Joined to the folder, an empty name would give the folder itself, so it has to be turned down.
  EXPECT_EQ(hash.find("", (temp / "bin").string()), std::nullopt);
  {
    testing::ScopedEnvVar path("PATH", (temp / "bin").string().c_str());
    EXPECT_EQ(hash.find_on_path("tool"), temp / "bin" / "tool");
  }
  // The same hash has just found the tool through PATH; that memory must not outlive the variable.
  testing::ScopedEnvVar unset("PATH", nullptr);
  EXPECT_EQ(hash.find_on_path("tool"), std::nullopt);
}

}  // namespace
}  // namespace zuvo::platform
