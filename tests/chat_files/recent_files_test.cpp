// Recent user files: the folder list from ZUVO_USER_FOLDERS, what a listing skips, order and limit.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <fstream>
#include <string>

#include "chat_files/recent_files.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::chat_files {
namespace {

namespace fs = std::filesystem;

// The parent folder has to exist already: a failed stream open is silent here, and it is the time
// call that then reports the missing file. ASSERT_EQ returns from this helper only, so the calling
// test carries on.
void touch(const fs::path& path, long long seconds, const std::string& bytes = "x") {
  // The temporary stream closes at the end of this statement, so the bytes are on file before the
  // times are set; a later write would move the modification time to now.
  std::ofstream(path) << bytes;
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST(RecentFiles, Limit) {
  // A missing limit means 30, and a given one is clamped to 1 through 200, so 0 becomes 1 and
  // UINT64_MAX becomes 200.
  const std::pair<std::optional<std::uint64_t>, std::size_t> cases[] = {
      {std::nullopt, 30}, {0, 1}, {1, 1}, {200, 200}, {201, 200}, {UINT64_MAX, 200}, {50, 50}};
  for (auto [limit, effective] : cases) EXPECT_EQ(recent_files_limit(limit), effective);
}

TEST(RecentFiles, UserFoldersValue) {
  // The value splits at '|' into six parts, and each part at its first '=', which is why /in=box
  // keeps its own. The empty part and "nothing" have no '=' and are dropped; a lone "=" still
  // counts as a folder, leaving four.
  auto folders = user_folders_from(" Work = /w/x | Inbox=/in=box||nothing|=|Empty=");
  ASSERT_EQ(folders.size(), 4u);
  EXPECT_EQ(folders[0].label, "Work");
  EXPECT_EQ(folders[0].path, "/w/x");
  EXPECT_EQ(folders[1].label, "Inbox");
  EXPECT_EQ(folders[1].path, "/in=box");
  EXPECT_EQ(folders[2].label, "");
  EXPECT_EQ(folders[3].label, "Empty");
  EXPECT_EQ(folders[3].path, "");
  EXPECT_TRUE(user_folders_from("no equals here").empty());
}

TEST(RecentFiles, ListsPlainFilesNewestFirst) {
  testing::TempFolder dir;
  auto downloads = dir / "dl";
  auto desktop = dir / "desk";
  fs::create_directories(downloads / "sub");
  fs::create_directories(desktop);
  touch(downloads / "report.pdf", 3000, "12345");
  // This file ties with the one on the desktop. Downloads comes first in the variable and wins the
  // tie, although "desk-same-time.txt" sorts first by name.
  touch(downloads / "same-time.txt", 2000);
  touch(desktop / "desk-same-time.txt", 2000);
  // A time before 1970 is reported as 0 in modified_ms, not as a huge unsigned number.
  touch(downloads / "old.txt", -1000);
  touch(downloads / "sub" / "inside.txt", 9000);
  touch(downloads / "hidden-attr ok", 1000);
  for (const char* skipped : {"Thumbs.db", "desktop.ini", ".gitignore", "~$report.docx", "a.pdf.crdownload",
                              "movie.mp4.part", "data.partial", "SETUP.TMP", "file.download", "x.lnk", "y.url"}) {
    // At 8000 these are newer than report.pdf, so one that slipped through would head the list.
    touch(downloads / skipped, 8000);
  }
  fs::create_symlink(downloads / "report.pdf", downloads / "link.pdf");
  ASSERT_EQ(::mkfifo((downloads / "pipe").c_str(), 0600), 0);

  // "Again" names the Downloads folder a second time with a trailing slash, and its files must not
  // appear twice. The missing folder adds nothing and doesn't stop the others.
  testing::ScopedEnvVar env("ZUVO_USER_FOLDERS",
                            ("Downloads=" + downloads.string() + "|Desktop=" + desktop.string() + "|Again=" +
                             downloads.string() + "/|Missing=" + (dir / "none").string())
                                .c_str());
  auto files = recent_user_files(30);
  std::vector<std::string> seen;
  for (const auto& file : files) seen.push_back(file.name + "@" + file.folder);
  EXPECT_EQ(seen, (std::vector<std::string>{"report.pdf@Downloads", "same-time.txt@Downloads",
                                            "desk-same-time.txt@Desktop", "hidden-attr ok@Downloads",
                                            "old.txt@Downloads"}));
  ASSERT_FALSE(files.empty());
  EXPECT_EQ(files[0].path, (downloads / "report.pdf").string());
  EXPECT_EQ(files[0].size, 5u);
  EXPECT_EQ(files[0].modified_ms, 3'000'000u);
  EXPECT_EQ(files.back().modified_ms, 0u);
  // Comparing the dumped text also fixes the order of the keys, which a comparison of parsed
  // objects need not do.
  EXPECT_EQ(to_json(files[0]).dump(),
            nlohmann::ordered_json({{"path", files[0].path}, {"name", "report.pdf"}, {"size", 5},
                                    {"modifiedMs", 3'000'000}, {"folder", "Downloads"}})
                .dump());

  EXPECT_EQ(recent_user_files(2).size(), 2u);
  testing::ScopedEnvVar none("ZUVO_USER_FOLDERS", "nothing to scan");
  EXPECT_TRUE(recent_user_files(30).empty());
}

}  // namespace
}  // namespace zuvo::chat_files
