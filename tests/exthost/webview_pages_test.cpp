// Extensions' web-view pages: the page commands, the handler's answers by path, and the page
// server over real connections.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include "exthost/webview_pages.hpp"
#include "support/loopback_client.hpp"
#include "workspace/workspace_fixture.hpp"

namespace zuvo::exthost {
namespace {

using testing::message;

// Gives the table below one string to compare: a text body as it is, and a fixed mark for a body
// held as a file, whose content is therefore not checked here.
std::string body_text(const media::WebResponse& answer) {
  if (const auto* text = std::get_if<std::string>(&answer.body)) return *text;
  return "<file>";
}

TEST(WebviewPages, HandlesAndSizes) {
  PageRegistry registry;
  // The handle becomes the first label of a host name, as in view-1.localhost, and a DNS label
  // holds at most 63 characters. Lower-case letters, digits and inner hyphens pass.
  const std::string accepted[] = {std::string(63, 'a'), "a", "view-0123456789abcdef", "0-9"};
  for (const auto& handle : accepted) EXPECT_TRUE(exthost_page_set(registry, handle, "<p>", {})) << handle;
  // One character too many, a hyphen at either end, upper case, a dot, nothing at all, an
  // underscore and a letter outside ASCII.
  const std::string refused[] = {std::string(64, 'a'), "-abc", "abc-", "ABC", "a.b", "", "a_b", "\u00e9"};
  for (const auto& handle : refused) {
    auto set = exthost_page_set(registry, handle, "<p>", {});
    ASSERT_FALSE(set) << handle;
    EXPECT_EQ(set.error().message(), "invalid input: not a webview handle: " + handle);
  }
  // The limit itself is accepted. One byte more is refused, and the page already stored under the
  // handle must survive that refusal.
  EXPECT_TRUE(exthost_page_set(registry, "big", std::string(kMaxPageHtml, ' '), {}));
  auto too_large = exthost_page_set(registry, "big", std::string(kMaxPageHtml + 1, 'x'), {});
  EXPECT_EQ(too_large.error().message(), "invalid input: the webview page is too large");
  EXPECT_EQ(registry.find("big")->html.size(), kMaxPageHtml);  // unchanged
}

TEST(WebviewPages, AnswersByPath) {
  testing::TempDir dir;
  auto media = dir / "ext" / "media";
  std::filesystem::create_directories(media / "sub");
  std::filesystem::create_directories(dir / "ext" / "media2");
  testing::write_file(media / "icon.png", "png");
  testing::write_file(media / "a b\u00e9.css", "css");
  // The folder media2 begins with the same text as the root media, so a check by plain string
  // prefix would let this file through.
  testing::write_file(dir / "ext" / "media2" / "x.js", "js");
  testing::write_file(dir / "secret.txt", "secret");
  // The link lies inside the root but its target does not, so the answer has to depend on where
  // the path really leads.
  std::filesystem::create_symlink(dir / "secret.txt", media / "out.txt");
  PageRegistry registry;
  ASSERT_TRUE(exthost_page_set(registry, "page", "<h1>hi</h1>", {media.string(), (dir / "missing").string()}));
  // The root that does not exist is dropped without failing the call.
  EXPECT_EQ(registry.find("page")->roots, std::vector<std::filesystem::path>{media});

  const auto m = media.string();
  struct Case {
    std::string path;
    std::uint16_t status;
    std::string body;
    std::string type;
  };
  // Malformed paths get 400 before any file is looked up: a dot-dot segment, plain or encoded, a
  // backslash, a NUL, a cut-off escape or bytes that are not UTF-8. So /sub/../icon.png is refused
  // although it would land inside the root. An encoded slash does not split segments, so
  // ..%2F..%2Fsecret.txt passes that check, resolves from ext/media up to secret.txt and gets 403
  // for its place. A missing file is 404 even outside the root, and so is a folder.
  const Case cases[] = {
      {"/__zuvo/index.html", 200, "<h1>hi</h1>", "text/html; charset=utf-8"},
      {"//__zuvo/index.html", 200, "<h1>hi</h1>", "text/html; charset=utf-8"},
      {"/__ZUVO/INDEX.HTML", 404, "not found", "text/plain; charset=utf-8"},
      {m + "/icon.png", 200, "<file>", "image/png"},
      {m + "/a%20b%C3%A9.css", 200, "<file>", "text/css; charset=utf-8"},
      {m + "/sub/../icon.png", 400, "bad path", "text/plain; charset=utf-8"},
      {m + "/%2E%2E/x", 400, "bad path", "text/plain; charset=utf-8"},
      {m + "/..%2F..%2Fsecret.txt", 403, "outside the webview's folders", "text/plain; charset=utf-8"},
      {m + "/x%5Cy.png", 400, "bad path", "text/plain; charset=utf-8"},
      {m + "/x%00.png", 400, "bad path", "text/plain; charset=utf-8"},
      {m + "/x%2", 400, "bad path", "text/plain; charset=utf-8"},
      {m + "/x%ff.png", 400, "bad path", "text/plain; charset=utf-8"},
      {"/", 400, "bad path", "text/plain; charset=utf-8"},
      {m + "/missing.png", 404, "not found", "text/plain; charset=utf-8"},
      {(dir / "nowhere.png").string(), 404, "not found", "text/plain; charset=utf-8"},
      {m + "/sub", 404, "not found", "text/plain; charset=utf-8"},
      {m + "/out.txt", 403, "outside the webview's folders", "text/plain; charset=utf-8"},
      {(dir / "ext" / "media2" / "x.js").string(), 403, "outside the webview's folders", "text/plain; charset=utf-8"},
      {(dir / "secret.txt").string(), 403, "outside the webview's folders", "text/plain; charset=utf-8"},
  };
  for (const auto& c : cases) {
    auto answer = serve_webview_page(registry, "page", c.path);
    EXPECT_EQ(answer.status, c.status) << c.path;
    EXPECT_EQ(body_text(answer), c.body) << c.path;
    EXPECT_EQ(answer.content_type, c.type) << c.path;
  }
  // The handle is looked up before the path matters, and the body tells an unknown webview from a
  // missing file, which is also 404.
  EXPECT_EQ(serve_webview_page(registry, "other", "/__zuvo/index.html").status, 404);
  EXPECT_EQ(body_text(serve_webview_page(registry, "other", "/__zuvo/index.html")), "no such webview");
  // A removed handle answers just like one that was never set.
  registry.remove("page");
  EXPECT_EQ(body_text(serve_webview_page(registry, "page", "/__zuvo/index.html")), "no such webview");
}

TEST(WebviewPages, LargeFilesAreRefused) {
  testing::TempDir dir;
  auto big = dir / "big.mp4";
  {
    // Setting the length gives a file one byte over the limit without writing its content. The
    // block closes the descriptor before the file is served.
    platform::UniqueFd fd(::open(big.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
    ASSERT_EQ(::ftruncate(fd.get(), static_cast<off_t>(kMaxPageFile + 1)), 0);  // sparse
  }
  PageRegistry registry;
  ASSERT_TRUE(exthost_page_set(registry, "page", "", {dir.path().string()}));
  auto answer = serve_webview_page(registry, "page", big.string());
  EXPECT_EQ(answer.status, 413);
  EXPECT_EQ(body_text(answer), "too large");
}

TEST(WebviewPages, PageServerOverHttp) {
  testing::WorkspaceApp app;
  testing::TempDir dir;
  testing::write_file(dir / "pic.svg", "<svg/>");
  auto paths = app.run("exthost_paths");
  ASSERT_TRUE(paths.ok) << paths.value.dump();
  std::vector<std::string> keys;
  for (auto& [key, value] : paths.value.items()) keys.push_back(key);
  // The keys are compared as a list, so their order is part of the check.
  EXPECT_EQ(keys, (std::vector<std::string>{"dataDir", "appRoot", "script", "webviewPort"}));
  EXPECT_EQ(paths.value["dataDir"], (app.state->data_dir / "exthost").string());
  char self[4096] = {};
  // readlink adds no terminating NUL. Reading one byte less than the zeroed buffer holds leaves
  // the last byte as the terminator.
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
  EXPECT_EQ(paths.value["appRoot"], std::filesystem::path(self).parent_path().string());
  auto port = paths.value["webviewPort"].get<std::uint16_t>();
  // Asking again must give the same port, since page addresses built from the first answer contain
  // it.
  EXPECT_EQ(app.run("exthost_paths").value["webviewPort"], port);

  ASSERT_TRUE(app.run("exthost_page_set", {{"handle", "view-1"}, {"html", "<b>page</b>"}, {"roots", {dir.path().string()}}}).ok);
  // Sends a raw request so that the test controls the Host header apart from the port it connects
  // to. Connection: close asks the server to end the connection after its answer.
  auto get = [port](std::string_view host, std::string_view target, std::string_view method = "GET") {
    return testing::loopback_round_trip(port, std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nHost: " +
                                                  std::string(host) + "\r\nConnection: close\r\n\r\n");
  };
  auto host = "view-1.localhost:" + std::to_string(port);
  // The query is not part of the path, so the page is still found with ?v=3 behind it.
  auto document = get(host, "/__zuvo/index.html?v=3");
  EXPECT_EQ(testing::status_line(document), "HTTP/1.1 200 OK");
  EXPECT_NE(document.find("Cross-Origin-Resource-Policy: same-origin"), std::string::npos) << document;
  EXPECT_TRUE(document.ends_with("<b>page</b>")) << document;
  auto file = get(host, (dir / "pic.svg").string());
  EXPECT_NE(file.find("image/svg+xml"), std::string::npos) << file;
  EXPECT_TRUE(file.ends_with("<svg/>")) << file;
  // The connection goes to the real port while the Host header names port 1; a known handle alone
  // is not enough. The exact status is left open here, as it is for POST below.
  EXPECT_NE(testing::status_line(get("view-1.localhost:1", "/__zuvo/index.html")), "HTTP/1.1 200 OK");
  EXPECT_NE(testing::status_line(get(host, "/__zuvo/index.html", "POST")), "HTTP/1.1 200 OK");

  // Pages outlive the host: removing is the only way out.
  ASSERT_TRUE(app.run("exthost_page_remove", {{"handle", "view-1"}}).ok);
  // Removing a handle that is already gone succeeds too, so callers need not track whether it was
  // set.
  ASSERT_TRUE(app.run("exthost_page_remove", {{"handle", "view-1"}}).ok);
  // The server keeps answering after its last page is removed.
  EXPECT_NE(get(host, "/__zuvo/index.html").find("no such webview"), std::string::npos);
  // The registry's refusal reaches the caller of the command with the same text.
  EXPECT_EQ(message(app.run("exthost_page_set", {{"handle", "A"}, {"html", ""}, {"roots", nlohmann::json::array()}})),
            "invalid input: not a webview handle: A");
}

}  // namespace
}  // namespace zuvo::exthost
