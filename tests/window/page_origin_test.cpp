#include <gtest/gtest.h>

#include "window/page_view.hpp"

namespace zuvo::window {
namespace {

TEST(PageOrigin, OnlyAddressesUnderTheBridgesOriginAreTheWindowsOwn) {
  const std::string origin = "http://127.0.0.1:1234";
  struct Case {
    std::string uri;
    bool own;
  };
  const Case cases[] = {
      {"http://127.0.0.1:1234", true},
      {"http://127.0.0.1:1234/", true},
      {"http://127.0.0.1:1234/assets/index-1.js?x#y", true},
      {"http://127.0.0.1:1234?q", true},
      {"http://127.0.0.1:1234#top", true},
      {"http://127.0.0.1:12345/", false},  // another server whose port starts alike
      {"http://127.0.0.1:1234.evil.com/", false},
      {"http://127.0.0.1:1234@evil.com/", false},
      {"http://localhost:1234/", false},
      {"https://127.0.0.1:1234/", false},
      {"file:///home/user/dropped.txt", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(same_origin_uri(c.uri, origin), c.own) << c.uri;
}

}  // namespace
}  // namespace zuvo::window
