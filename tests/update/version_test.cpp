/*
 * Checks Version::parse and compare against semantic versioning: order, ignored build metadata and
 * refused texts.
 */
#include <gtest/gtest.h>

#include "update/version.hpp"

namespace zuvo::update {
namespace {

// Each version is lower than the next, as semantic versioning orders them.
TEST(UpdateVersion, PrecedenceFollowsSemanticVersioning) {
  const char* ascending[] = {"0.9.9",         "1.0.0-alpha",      "1.0.0-alpha.1", "1.0.0-alpha.beta",
                             "1.0.0-beta",    "1.0.0-beta.2",     "1.0.0-beta.11", "1.0.0-rc.1",
                             "1.0.0",         "1.0.1",            "1.2.0",         "1.10.0",
                             "2.0.0"};
  // Comparing neighbours both ways also catches a compare whose two directions disagree. Numeric
  // parts must compare as numbers: as text, beta.11 would come before beta.2 and 1.10.0 before
  // 1.2.0.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    auto lower = Version::parse(ascending[i]), higher = Version::parse(ascending[i + 1]);
    ASSERT_TRUE(lower && higher) << ascending[i] << " " << ascending[i + 1];
    EXPECT_TRUE(compare(*lower, *higher) < 0) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_TRUE(compare(*higher, *lower) > 0) << ascending[i + 1] << " > " << ascending[i];
  }
  EXPECT_TRUE(compare(*Version::parse("1.0.0+build.5"), *Version::parse("1.0.0")) == 0);
}

TEST(UpdateVersion, MalformedVersionsAreRefused) {
  // Leading zeros, empty identifiers and a leading `v` or space are refused; the last text's major
  // number exceeds 64 bits.
  for (const char* text : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-01", "1.2.3-a..b",
                           "1.2.3+", "v1.2.3", " 1.2.3", "1.2.3-a_b", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(Version::parse(text)) << text;
  }
}

}  // namespace
}  // namespace zuvo::update
