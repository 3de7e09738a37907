// The web-view file server under a flood of connections that never send a request.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>
#include <vector>

#include "media/http_client.hpp"
#include "media/webview_server.hpp"

namespace zuvo::media {
namespace {

using testing::HttpClient;

TEST(WebviewServer, SilentConnectionsNeverKeepOutARequest) {
  auto started = webview_http_start(
      [](std::string_view label, std::string_view) { return text_response(200, std::string(label)); }, false);
  ASSERT_TRUE(started);
  const std::uint16_t port = (*started)->port();
  auto request = fmt::format("GET /x HTTP/1.1\r\nHost: m1.localhost:{}\r\n\r\n", port);

  // More than every place of the server (256), none of them saying a word.
  std::vector<std::unique_ptr<HttpClient>> silent;
  for (int i = 0; i < 600; ++i) silent.push_back(std::make_unique<HttpClient>(port, 15000));
  HttpClient real(port, 15000);
  auto answer = real.get(request);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status_line, "HTTP/1.1 200 OK");
  EXPECT_EQ(answer->body, "m1");
  EXPECT_TRUE(silent.front()->closed_by_server());  // the oldest made room

  // Alone, a silent one is closed once the first request's time-out has passed.
  auto quick = webview_http_start([](std::string_view, std::string_view) { return text_response(200, "x"); }, false,
                                  {.first_request_timeout = std::chrono::milliseconds(300)});
  ASSERT_TRUE(quick);
  HttpClient lone((*quick)->port(), 15000);
  auto since = std::chrono::steady_clock::now();
  EXPECT_TRUE(lone.closed_by_server());
  EXPECT_LT(std::chrono::steady_clock::now() - since, std::chrono::seconds(5));
}

}  // namespace
}  // namespace zuvo::media
