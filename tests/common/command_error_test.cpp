/*
 * Pins the kind, message text and JSON form of errors built by the CommandError factories, the way
 * io_error_at turns a std::error_code into an error for a path, and the unit of now_ms. Expected
 * texts are written out in full, so a changed wording fails here.
 */
#include "common/command_error.hpp"

#include <gtest/gtest.h>

namespace zuvo {
namespace {

TEST(CommandError, MessagesAndJsonForm) {
  struct Case {
    CommandError error;
    const char* kind;
    const char* message;
  };
  const Case cases[] = {
      {CommandError::no_workspace(), "NoWorkspace", "no workspace is open"},
      {CommandError::too_large("/w/big.log", 3000000, 2097152), "TooLarge",
       "file is too large to open (3000000 bytes, limit 2097152): /w/big.log"},
      {CommandError::conflict("file changed on disk since it was loaded: /w/a.txt"), "Conflict",
       "file changed on disk since it was loaded: /w/a.txt"},
      {CommandError::terminal("terminal 5 is not running"), "Terminal", "terminal: terminal 5 is not running"},
      {CommandError::outside_workspace("/etc"), "OutsideWorkspace", "path is outside the open workspace: /etc"},
      {CommandError::db({1, "no such table: x"}), "Db", "database error: no such table: x"},
      {CommandError::internal("boom"), "Internal", "boom"},
  };
  for (const auto& c : cases) {
    auto json = c.error.to_json();
    // Comparing dumps of ordered_json makes the order of members count: "kind" has to come before
    // "message", and an extra member fails as well.
    EXPECT_EQ(json.dump(), nlohmann::ordered_json({{"kind", c.kind}, {"message", c.message}}).dump());
  }
}

TEST(CommandError, IoErrorAtKeepsKinds) {
  auto missing = io_error_at(std::make_error_code(std::errc::no_such_file_or_directory), "/w/a.txt");
  EXPECT_EQ(missing.kind(), ErrorKind::NotFound);
  EXPECT_EQ(missing.message(), "not found: /w/a.txt");
  auto exists = io_error_at(std::make_error_code(std::errc::file_exists), "/w/a.txt");
  EXPECT_EQ(exists.kind(), ErrorKind::AlreadyExists);
  // Permission denied becomes the general Io kind. Only the start of its message is compared, and
  // io_code() must still give back the code that was passed in.
  auto denied = io_error_at(std::make_error_code(std::errc::permission_denied), "/w/a.txt");
  EXPECT_EQ(denied.kind(), ErrorKind::Io);
  EXPECT_TRUE(denied.message().starts_with("i/o error: /w/a.txt: ")) << denied.message();
  EXPECT_EQ(denied.io_code(), std::make_error_code(std::errc::permission_denied));
}

TEST(CommandError, NowMsIsUnixMilliseconds) {
  auto now = now_ms();
  // A count in seconds, about 1.7 billion, would fall below this bound, and one in microseconds
  // would pass the upper one.
  EXPECT_GT(now, 1'700'000'000'000);  // after 2023
  EXPECT_LT(now, 4'000'000'000'000);
}

}  // namespace
}  // namespace zuvo
