/*
 * Checks the dictation log on real files in temporary folders: the time stamp, where and when
 * lines are written, rotation by size, and several threads writing at once. A log writes nothing
 * until open gives it a data folder, and the first folder given is the one it keeps.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <vector>

#include "dictation/dictation_log.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::dictation {
namespace {

// A file that cannot be opened gives an empty list, so callers check the line count before they
// index.
std::vector<std::string> lines_of(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(DictationLog, StampIsUtcCivilTimeAndClampsBefore1970) {
  struct Case {
    std::int64_t seconds;
    const char* stamp;
  };
  // Times below zero give the epoch itself. The last case falls on the leap day of 2000, a century
  // year that has one.
  for (const Case& c : {Case{0, "1970-01-01 00:00:00"}, Case{-5, "1970-01-01 00:00:00"},
                        Case{1772355907, "2026-03-01 09:05:07"}, Case{951825599, "2000-02-29 11:59:59"}}) {
    EXPECT_EQ(log_stamp(c.seconds), c.stamp) << c.seconds;
  }
}

TEST(DictationLog, WritesNothingBeforeOpenAndKeepsTheFirstFolder) {
  testing::TempFolder first;
  testing::TempFolder second;
  DictationLog log;
  // Dropped, not kept for later: the file read below holds two lines and neither is this one.
  log.write("lost");
  EXPECT_FALSE(std::filesystem::exists(first.path() / "voice"));

  log.open(first.path());
  log.open(second.path());
  // One message gets one stamp, at its front; the line after the newline has none.
  log.write("chord: pressed\nsecond line");
  auto lines = lines_of(first.path() / "voice" / "dictation.log");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("[")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" UTC] chord: pressed")) << lines[0];
  EXPECT_EQ(lines[1], "second line");
  EXPECT_FALSE(std::filesystem::exists(second.path() / "voice" / "dictation.log"));
  // Masked to the permission bits: the owner has full access, group and others none.
  EXPECT_EQ(std::filesystem::status(first.path() / "voice").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

TEST(DictationLog, RotatesOnlyAboveOneMebibyte) {
  // The limit is tested on both sides: a file of exactly kLogRotateAbove bytes is still appended
  // to, one byte more moves it away before the new line is written.
  for (std::uintmax_t size : {kLogRotateAbove, kLogRotateAbove + 1}) {
    testing::TempFolder data;
    DictationLog log;
    log.open(data.path());
    auto path = log.path();
    std::filesystem::path rotated = path.string() + ".1";
    std::ofstream(rotated) << "old generation\n";
    // The x's plus the newline make exactly `size` bytes. The stream is a temporary, closed at the
    // end of the statement, so the log finds the file complete.
    std::ofstream(path) << std::string(size - 1, 'x') << '\n';
    log.write("take: 1.0s peak=0.5000");
    if (size == kLogRotateAbove) {
      EXPECT_GT(std::filesystem::file_size(path), size);
      EXPECT_EQ(lines_of(rotated), std::vector<std::string>{"old generation"});
    } else {
      // The full file moved over the older generation, replacing it, and the new line starts a
      // fresh file.
      EXPECT_EQ(std::filesystem::file_size(rotated), size);
      auto lines = lines_of(path);
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_TRUE(lines[0].ends_with("take: 1.0s peak=0.5000"));
    }
  }
}

TEST(DictationLog, ConcurrentWritersLeaveWholeLines) {
  testing::TempFolder data;
  DictationLog log;
  log.open(data.path());
  std::string payload(3000, 'a');
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    // `t` is copied because the loop goes on changing it while the threads run.
    writers.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) log.write(std::to_string(t) + payload);
    });
  }
  for (auto& writer : writers) writer.join();
  auto lines = lines_of(log.path());
  ASSERT_EQ(lines.size(), 200u);
  // 4 threads with 50 lines each make the 200. A line mixed with another thread's text would not
  // end in the whole payload.
  for (const auto& line : lines) EXPECT_TRUE(line.ends_with(payload)) << line.substr(0, 40);
}

}  // namespace
}  // namespace zuvo::dictation
