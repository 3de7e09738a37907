// Handing files to a chat: saved text, put bytes with their encoded name, and files named by path
// with the copy decision.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>

#include "chat_files/handoff.hpp"
#include "db/database_test_support.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::chat_files {
namespace {

namespace fs = std::filesystem;

// Files are handed over in three ways, as text, as bytes and by path, with a store, a workspace
// and an outside folder lying side by side. The tests look at the returned record or path, and
// they compare the number of entries in the store before and after a call to tell a copy from a
// reference or a refusal. The store is not created up front, so the first successful hand-off has
// to make it.
struct Store {
  zuvo::testing::TempFolder root;
  // Links in the temporary folder's path are resolved first, because results are compared as path
  // strings. The root is declared above these fields since members are initialized in that order.
  fs::path store = fs::canonical(root.path()) / "chats" / "files";
  fs::path outside = fs::canonical(root.path()) / "outside";
  fs::path ws = fs::canonical(root.path()) / "ws";
  Store() {
    fs::create_directories(outside);
    fs::create_directories(ws);
  }
  std::size_t slots() {
    // A store not yet created counts as empty; opening an iterator on it would throw.
    if (!fs::exists(store)) return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(store), fs::directory_iterator()));
  }
};

TEST(ChatFileHandoff, PutNameFromTheHeader) {
  // A missing header gives "file", while an empty one stays empty. Complete escapes are decoded in
  // either letter case, broken ones such as "%zz" or "50%2" stay as written, and a plus is not
  // turned into a space. An escaped byte that isn't UTF-8 becomes U+FFFD, but raw bytes beyond
  // ASCII or a newline in the header discard the whole name; a tab is accepted.
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, "file"},
      {"", ""},
      {"plain.txt", "plain.txt"},
      {"caf%C3%A9%20menu.pdf", "caf\xc3\xa9 menu.pdf"},
      {"caf%c3%a9.pdf", "caf\xc3\xa9.pdf"},
      {"100%.txt", "100%.txt"},
      {"50%2", "50%2"},
      {"%zz+plus", "%zz+plus"},
      {"bad%FF.txt", "bad\xef\xbf\xbd.txt"},
      {"tab\there", "tab\there"},
      {"raw\xc3\xa9", "file"},
      {"line\nbreak", "file"},
  };
  for (const auto& [header, name] : cases) EXPECT_EQ(chat_put_name(header), name) << header.value_or("(none)");
}

TEST(ChatFileHandoff, PutStoresUpToTwoHundredMegabytes) {
  Store s;
  auto stored = chat_file_put(s.store, "notes <1>.txt", "hello\n");
  ASSERT_TRUE(stored) << stored.error().message();
  // Characters unfit for a file name become underscores, and the record carries the changed name,
  // the same as on disk.
  EXPECT_EQ(stored->name, "notes _1_.txt");
  EXPECT_EQ(fs::path(stored->path).filename(), stored->name);
  EXPECT_TRUE(stored->copied);
  EXPECT_EQ(stored->text, "hello\n");
  EXPECT_EQ(zuvo::testing::file_bytes(stored->path), "hello\n");

  // The limit itself is still accepted; one byte more is refused below.
  std::string limit(kPutBytes, 'z');
  auto at_limit = chat_file_put(s.store, "big.bin", limit);
  ASSERT_TRUE(at_limit) << at_limit.error().message();
  EXPECT_EQ(at_limit->size, kPutBytes);
  // Frees the large file and has to come before the entries are counted for the refusal.
  fs::remove_all(fs::path(at_limit->path).parent_path());

  limit.push_back('z');
  auto before = s.slots();
  auto over = chat_file_put(s.store, "big <\xc3\xa9>.bin", limit);
  ASSERT_FALSE(over);
  // The refusal quotes the name as it was given, not the cleaned form that a stored file would
  // get.
  EXPECT_EQ(over.error().message(),
            "invalid input: big <\xc3\xa9>.bin is larger than 200 MB, the most a file dropped or pasted can be");
  EXPECT_EQ(s.slots(), before);
}

TEST(ChatFileHandoff, SaveTextLimitAndNames) {
  Store s;
  auto saved = chat_file_save_text(s.store, "", "");
  // Empty text is valid and makes an empty file, and an empty name falls back to "file".
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->filename(), "file");
  EXPECT_EQ(fs::file_size(*saved), 0u);
  auto again = chat_file_save_text(s.store, "x/y\\pdf text.txt", "a\r\nb");
  ASSERT_TRUE(again);
  // Both kinds of slash separate folders, and just the last piece is kept.
  EXPECT_EQ(again->filename(), "pdf text.txt");
  EXPECT_EQ(zuvo::testing::file_bytes(*again), "a\r\nb");

  std::string exact(kSaveTextBytes, 'a');
  // The check can be asked on its own, without a store, and allows exactly the limit.
  EXPECT_TRUE(chat_save_text_check(exact));
  exact.push_back('a');
  auto before = s.slots();
  auto refused = chat_file_save_text(s.store, "t.txt", exact);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "invalid input: the text is too long to save");
  EXPECT_EQ(s.slots(), before);
}

TEST(ChatFileHandoff, FromPathCopiesOnlyWhatLiesOutside) {
  Store s;
  std::ofstream(s.outside / "a.md") << "# title\n";
  std::ofstream(s.ws / "b.md") << "inside\n";
  std::vector<fs::path> roots{s.ws};

  auto copied = chat_file_from_path(s.store, roots, (s.outside / "a.md").string());
  ASSERT_TRUE(copied) << copied.error().message();
  EXPECT_TRUE(copied->copied);
  // The slash at the end keeps a neighbouring folder whose name merely begins like the store's
  // from matching.
  EXPECT_TRUE(fs::path(copied->path).string().starts_with(s.store.string() + "/"));
  EXPECT_EQ(copied->text, "# title\n");

  auto inside = chat_file_from_path(s.store, roots, (s.ws / "b.md").string());
  ASSERT_TRUE(inside);
  EXPECT_FALSE(inside->copied);
  EXPECT_EQ(inside->path, (s.ws / "b.md").string());

  // Already in the store: referenced, not copied again.
  auto before = s.slots();
  // Uses the copy made in the first step, so this part depends on the one above.
  auto stored = chat_file_from_path(s.store, roots, copied->path);
  ASSERT_TRUE(stored);
  EXPECT_FALSE(stored->copied);
  EXPECT_EQ(s.slots(), before);

  // Without a workspace everything outside the store is copied.
  auto no_workspace = chat_file_from_path(s.store, std::nullopt, (s.ws / "b.md").string());
  ASSERT_TRUE(no_workspace);
  EXPECT_TRUE(no_workspace->copied);

  // A link is judged by its target's place, and answered with the target's path.
  fs::create_symlink(s.ws / "b.md", s.outside / "link.md");
  auto linked = chat_file_from_path(s.store, roots, (s.outside / "link.md").string());
  ASSERT_TRUE(linked);
  EXPECT_FALSE(linked->copied);
  EXPECT_EQ(linked->path, (s.ws / "b.md").string());
}

TEST(ChatFileHandoff, FromPathFilesOverOneGibibyteStayWhereTheyLie) {
  Store s;
  auto path = s.outside / "huge.bin";
  {
    std::ofstream out(path, std::ios::binary);
  }
  // Grown only after the stream is closed. One byte past the limit is enough, and with no
  // workspace given a smaller file would have been copied.
  fs::resize_file(path, kCopyLimitBytes + 1);  // sparse
  auto before = s.slots();
  auto file = chat_file_from_path(s.store, std::nullopt, path.string());
  ASSERT_TRUE(file) << file.error().message();
  EXPECT_FALSE(file->copied);
  EXPECT_EQ(file->size, kCopyLimitBytes + 1);
  EXPECT_EQ(s.slots(), before);
}

TEST(ChatFileHandoff, FromPathRefusals) {
  Store s;
  struct Case {
    std::string path;
    std::string message;
  };
  // Four separate refusals: a relative path, an empty one, a file that does not exist and a
  // folder. The message for the missing file names its full path.
  const Case cases[] = {
      {"relative/a.txt", "invalid input: path must be absolute: relative/a.txt"},
      {"", "invalid input: empty or malformed path"},
      {(s.outside / "missing.txt").string(), "not found: " + (s.outside / "missing.txt").string()},
      {s.outside.string(), "invalid input: " + s.outside.string() + " is not a file"},
  };
  for (const auto& c : cases) {
    auto file = chat_file_from_path(s.store, std::nullopt, c.path);
    ASSERT_FALSE(file) << c.path;
    EXPECT_EQ(file.error().message(), c.message);
  }
  // Counted once after all the cases, so not one refusal may leave an entry behind.
  EXPECT_EQ(s.slots(), 0u);
}

}  // namespace
}  // namespace zuvo::chat_files
