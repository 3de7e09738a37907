/*
 * Pins down which Host and Origin texts count as the bridge's own for a given port. Every table
 * row goes through both checks, so a bare host:port is also seen refused as an origin, and a full
 * origin refused as a host.
 */
#include "bridge/request_guard.hpp"

#include <gtest/gtest.h>

namespace zuvo::bridge {
namespace {

TEST(RequestGuardTest, OwnNamesMatchExactlyWithThePort) {
  struct Case {
    std::string_view text;
    bool host;    // expected from host_is_ours
    bool origin;  // expected from origin_is_ours
  };
  const Case cases[] = {
      {"127.0.0.1:8080", true, false},
      {"localhost:8080", true, false},
      {"http://127.0.0.1:8080", false, true},
      {"http://localhost:8080", false, true},
      // A port that only starts or ends like ours, or is written differently.
      {"127.0.0.1:808", false, false},
      {"127.0.0.1:80800", false, false},
      {"127.0.0.1:08080", false, false},
      {"127.0.0.1:", false, false},
      {"127.0.0.1", false, false},
      {"localhost:8080.", false, false},
      {"http://127.0.0.1:8080/", false, false},
      // Other names, schemes and spellings.
      {"LOCALHOST:8080", false, false},
      {"127.0.0.2:8080", false, false},
      {"evil.localhost:8080", false, false},
      {"[::1]:8080", false, false},
      {"https://127.0.0.1:8080", false, false},
      {"HTTP://127.0.0.1:8080", false, false},
      {"http://evil.com", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host_is_ours(c.text, 8080), c.host) << c.text;
    EXPECT_EQ(origin_is_ours(c.text, 8080), c.origin) << c.text;
  }
  // The shortest and the longest port texts, then a mismatch between the two.
  EXPECT_TRUE(host_is_ours("127.0.0.1:1", 1));
  EXPECT_TRUE(origin_is_ours("http://localhost:65535", 65535));
  EXPECT_FALSE(host_is_ours("127.0.0.1:65535", 1));
}

}  // namespace
}  // namespace zuvo::bridge
