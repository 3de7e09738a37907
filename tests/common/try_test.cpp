/*
 * Checks the TRY macro, which yields a result's value or returns its error from the enclosing
 * function, and with_kind, which turns a plain text error into a CommandError. The small functions
 * before the tests chain results with TRY and record how far they got, so the tests can see where
 * control left.
 */
#include "common/try.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace zuvo {
namespace {

Result<int> parsed(const std::string& text) {
  // Empty text needs its own test: find_first_not_of finds nothing wrong in it, and std::stoi
  // would throw.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
    return fail(CommandError::invalid_input("not a number: " + text));
  }
  return std::stoi(text);
}

// `steps` shows where the function left: 0 when `a` fails, 1 when `b` fails, 2 when both parse.
// For "2" and "" it ends at 1.
Result<int> sum(const std::string& a, const std::string& b, int& steps) {
  int left = TRY(parsed(a));
  ++steps;
  int right = TRY(parsed(b));
  ++steps;
  return left + right;
}

Status checked(bool ok) {
  if (!ok) return fail(CommandError::conflict("the check failed"));
  return {};
}

// TRY stands here as a statement, since a Status has no value to yield. Its error still has to fit
// a Result<std::string>.
Result<std::string> after_check(bool ok, bool& reached) {
  TRY(checked(ok));
  reached = true;
  return std::string("done");
}

TEST(Try, YieldsTheValueOrReturnsTheFirstErrorUnchanged) {
  struct Case {
    std::string a, b;
    std::optional<int> value;
    std::string message;
    int steps;
  };
  const Case cases[] = {
      {"2", "3", 5, "", 2},
      {"x", "3", std::nullopt, "not a number: x", 0},
      {"2", "", std::nullopt, "not a number: ", 1},
      {"", "y", std::nullopt, "not a number: ", 0},
  };
  for (const auto& c : cases) {
    int steps = 0;
    auto result = sum(c.a, c.b, steps);
    EXPECT_EQ(steps, c.steps) << c.a << "+" << c.b;
    if (c.value) {
      ASSERT_TRUE(result) << c.a << "+" << c.b;
      EXPECT_EQ(*result, *c.value);
    } else {
      ASSERT_FALSE(result) << c.a << "+" << c.b;
      EXPECT_EQ(result.error().kind(), ErrorKind::InvalidInput);
      // detail() is the bare text; message() would put "invalid input: " before it. For "" and "y"
      // the detail names the empty text, so the first error wins.
      EXPECT_EQ(result.error().detail(), c.message);
    }
  }
}

TEST(Try, PassesAStatusErrorIntoAnyResult) {
  bool reached = false;
  auto stopped = after_check(false, reached);
  ASSERT_FALSE(stopped);
  EXPECT_FALSE(reached);
  EXPECT_EQ(stopped.error().kind(), ErrorKind::Conflict);
  EXPECT_EQ(stopped.error().message(), "the check failed");
  // Both calls share `reached`, so the failing one has to come first, while the flag is still
  // false.
  auto passed = after_check(true, reached);
  EXPECT_TRUE(reached);
  EXPECT_EQ(passed.value_or(""), "done");
}

TEST(Try, MovesAValueThatCannotBeCopied) {
  auto make = [](bool ok) -> Result<std::unique_ptr<int>> {
    if (!ok) return fail(CommandError::not_found("the box"));
    return std::make_unique<int>(7);
  };
  auto open = [&](bool ok) -> Result<int> {
    // A unique_ptr cannot be copied, so this compiles only if TRY moves the value out of the
    // temporary result.
    std::unique_ptr<int> box = TRY(make(ok));
    return *box;
  };
  EXPECT_EQ(open(true).value_or(0), 7);
  auto missing = open(false);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::NotFound);
}

TEST(Try, CopiesFromANamedResultAndLeavesItWhole) {
  Result<std::string> named = std::string("kept");
  auto copy = [&]() -> Result<std::string> {
    // `named` is an lvalue used again after the call. If TRY moved from it, the last check would
    // no longer find "kept".
    std::string value = TRY(named);
    return value + "!";
  };
  EXPECT_EQ(copy().value_or(""), "kept!");
  EXPECT_EQ(named.value_or(""), "kept");
}

TEST(WithKind, GivesATextErrorTheNamedKindAndKeepsTheValue) {
  using Text = std::expected<int, std::string>;
  // The second argument is the CommandError factory itself, which receives the error text; a value
  // such as the 4 below passes through untouched.
  auto failed = with_kind(Text(std::unexpected("the server said no")), CommandError::network);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), ErrorKind::Network);
  EXPECT_EQ(failed.error().detail(), "the server said no");
  auto invalid = with_kind(Text(std::unexpected("bad name")), CommandError::invalid_input);
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().kind(), ErrorKind::InvalidInput);
  EXPECT_EQ(invalid.error().message(), "invalid input: bad name");
  EXPECT_EQ(with_kind(Text(4), CommandError::network).value_or(0), 4);
  using Done = std::expected<void, std::string>;
  EXPECT_TRUE(with_kind(Done(), CommandError::internal));
  EXPECT_EQ(with_kind(Done(std::unexpected("stuck")), CommandError::internal).error().kind(), ErrorKind::Internal);
}

}  // namespace
}  // namespace zuvo
