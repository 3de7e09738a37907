/*
 * Pins down how entry_target turns a name stored in an archive into a relative path below a chosen
 * root, or into nothing when the entry is to be skipped, and how names_folder recognises folder
 * entries.
 */
#include "archive/entry_name.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zuvo::archive {
namespace {

// An empty `root` takes the whole archive; a `target` without a value means the entry is skipped.
struct NameCase {
  std::string name;
  std::string root;
  std::optional<std::string> target;
};

TEST(ArchiveEntryName, KeepsSafeNamesBelowTheRootAndSkipsTheRest) {
  using std::nullopt;
  // Both slashes separate, and dots are resolved before the result is judged:
  // "extension/a/../b.js" stays inside as b.js, while "extension/a/../../x" climbs out. A drive
  // prefix counts only at the start, so "a/C:x" is kept. The name with a NUL is given its length
  // of 13, or the string would end at the NUL.
  const NameCase cases[] = {
      {"extension/package.json", "extension", "package.json"},
      {"extension/a/b/c.js", "extension", "a/b/c.js"},
      {"extension\\a\\b.js", "extension", "a/b.js"},
      {"extension/./a//b.js", "extension", "a/b.js"},
      {"extension/a/../b.js", "extension", "b.js"},
      {"extension/../x", "extension", nullopt},
      {"extension/a/../../x", "extension", nullopt},
      {"extension/", "extension", nullopt},
      {"extension", "extension", nullopt},
      {"extensions/x", "extension", nullopt},
      {"Extension/x", "extension", nullopt},
      {"[Content_Types].xml", "extension", nullopt},
      {"../x", "extension", nullopt},
      {"../x", "", nullopt},
      {"/abs", "", nullopt},
      {"/extension/x", "extension", nullopt},
      {"\\extension\\x", "extension", nullopt},
      {"\\\\server\\share\\x", "", nullopt},
      {"C:x", "", nullopt},
      {"c:/extension/x", "extension", nullopt},
      {"a\\..\\..\\x", "", nullopt},
      {std::string("extension/a\0b", 13), "extension", nullopt},
      {"a/C:x", "", "a/C:x"},
      {"bin/tool", "", "bin/tool"},
      {"release-1.2/bin/tool", "release-1.2", "bin/tool"},
      {"x/../..", "", nullopt},
      {"./", "", nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(entry_target(c.name, c.root), c.target) << "name " << c.name << " root " << c.root;
  }
}

TEST(ArchiveEntryName, FolderEntriesEndWithEitherSeparator) {
  EXPECT_TRUE(names_folder("extension/a/"));
  EXPECT_TRUE(names_folder("extension\\a\\"));
  EXPECT_FALSE(names_folder("extension/a"));
  EXPECT_FALSE(names_folder(""));
}

}  // namespace
}  // namespace zuvo::archive
