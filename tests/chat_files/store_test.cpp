// The chat file store: safe names, extensions, slots, writes and the 30-day prune pass.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "chat_files/store.hpp"
#include "db/database_test_support.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::chat_files {
namespace {

namespace fs = std::filesystem;

TEST(ChatFileStore, SafeNames) {
  const std::string long_stem(296, 'a');
  // A name may hold 150 characters, and a short extension survives the cut: 146 letters plus
  // ".pdf" make 150. With no extension a longer name is cut to 149, yet one of exactly 150 stays
  // whole. An extension of 21 letters is lost. Device names are matched without regard to case or
  // extension, so "console" is left alone.
  const std::pair<std::string, std::string> cases[] = {
      {"a/b\\c.txt", "c.txt"},
      {"CON.txt", "_CON.txt"},
      {"com1", "_com1"},
      {"lpt9.log", "_lpt9.log"},
      {"console.txt", "console.txt"},
      {"x. .  ", "x"},
      {". . ..", "file"},
      {"", "file"},
      {"dir/", "file"},
      {"a<b>c:d\"e|f?g*h", "a_b_c_d_e_f_g_h"},
      {"line\nbreak\x7f.txt", "line_break_.txt"},
      {"\u3000 spaced name.md  ", "spaced name.md"},
      {"tabbed.md\t", "tabbed.md_"},
      {long_stem + ".PDF", std::string(146, 'a') + ".pdf"},
      {std::string(200, 'b'), std::string(149, 'b')},
      {std::string(200, 'c') + "." + std::string(21, 'e'), std::string(129, 'c')},
      {std::string(150, 'd'), std::string(150, 'd')},
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(chat_file_safe_name(name), safe) << name;
  // Characters, not bytes, are counted and cut.
  std::string wide;
  // These 160 letters take 320 bytes; 149 of them remain, which is 298 bytes, with no letter split
  // in half.
  for (int i = 0; i < 160; ++i) wide += "\xc3\xa9";  // é
  EXPECT_EQ(chat_file_safe_name(wide).size(), 149u * 2);
}

TEST(ChatFileStore, ExtensionsLowerCased) {
  // The last dot decides, and a dot at the very start begins no extension, so ".gitignore" has
  // none.
  const std::pair<const char*, const char*> cases[] = {
      {"a.TXT", "txt"}, {"archive.tar.GZ", "gz"}, {".gitignore", ""}, {"Makefile", ""}, {"..", ""}, {"a.", ""},
  };
  for (const auto& [name, ext] : cases) EXPECT_EQ(file_extension_lower(name), ext) << name;
}

TEST(ChatFileStore, EveryWriteGetsItsOwnSlot) {
  zuvo::testing::TempFolder root;
  auto store = root / "chats" / "files";
  auto first = chat_file_write(store, "notes/a?.txt", "one");
  auto second = chat_file_write(store, "notes/a?.txt", "two");
  ASSERT_TRUE(first && second);
  // Equal names land in different folders, so the second write can't replace the first file.
  EXPECT_NE(first->parent_path(), second->parent_path());
  for (const auto& file : {*first, *second}) {
    EXPECT_EQ(file.filename(), "a_.txt");
    // The layout is store/slot/name, with a slot of 12 lower-case hex digits.
    EXPECT_EQ(file.parent_path().parent_path(), store);
    auto slot = file.parent_path().filename().string();
    EXPECT_EQ(slot.size(), 12u);
    EXPECT_EQ(slot.find_first_not_of("0123456789abcdef"), std::string::npos) << slot;
  }
  EXPECT_EQ(zuvo::testing::file_bytes(*second), "two");
}

TEST(ChatFileStore, SlotInAPlaceThatCannotHoldOneIsIo) {
  zuvo::testing::TempFolder root;
  // A regular file stands where the store folder should be, so no slot folder can be created under
  // it.
  std::ofstream(root / "plain") << "x";
  auto slot = chat_file_write(root / "plain", "a.txt", "x");
  ASSERT_FALSE(slot);
  EXPECT_EQ(slot.error().kind(), ErrorKind::Io);
}

TEST(ChatFileStore, PruneDeletesOnlyFoldersOlderThanThirtyDays) {
  zuvo::testing::TempFolder root;
  auto store = root.path();
  // One fixed time serves both for ageing the folders and for the prune call, so the ages are
  // exact however slowly the test runs.
  auto now = fs::file_time_type::clock::now();
  auto days = [](int n) { return std::chrono::hours(24 * n); };
  auto make_slot = [&](const char* name, int age) {
    fs::create_directories(store / name);
    std::ofstream(store / name / "file.txt") << "x";
    // The age is set last because creating a file inside a folder updates that folder's
    // modification time.
    fs::last_write_time(store / name, now - days(age));
  };
  make_slot("old31", 31);
  make_slot("young29", 29);
  // A negative age puts the folder two days ahead of now, and such a folder must not count as old.
  make_slot("future", -2);
  // Old enough to go, but a plain file and not a folder, so the prune pass leaves it.
  std::ofstream(store / "plain31") << "x";
  fs::last_write_time(store / "plain31", now - days(31));

  chat_files_prune(store, now);
  EXPECT_FALSE(fs::exists(store / "old31"));
  EXPECT_TRUE(fs::exists(store / "young29" / "file.txt"));
  EXPECT_TRUE(fs::exists(store / "future"));
  EXPECT_TRUE(fs::exists(store / "plain31"));
  chat_files_prune(root / "missing", now);  // a store not made yet is no error
}

}  // namespace
}  // namespace zuvo::chat_files
