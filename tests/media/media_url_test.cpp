// media_url through the dispatcher, and what the media server then answers for the URLs it made.
#include <gtest/gtest.h>

#include "app/app_state.hpp"
#include "commands/areas.hpp"
#include "indexing/temp_tree.hpp"
#include "media/http_client.hpp"
#include "workspace/paths.hpp"

namespace zuvo::commands {
namespace {

using testing::HttpClient;
using testing::TempTree;

struct Harness {
  TempTree data, work{TempTree::fast_base()};
  std::shared_ptr<App> app = App::create({.main_thread_inline = true, .runtime_threads = 1});
  std::shared_ptr<AppState> state = std::make_shared<AppState>();
  Harness() {
    state->data_dir = data.root();
    app->manage(state);
  }
  Reply url(const std::string& path) {
    return Dispatcher::run_handler(app, media_commands()[0].handler, {"media_url", {{"path", path}}, {}, {}});
  }
  // The answer to GET on a URL made by media_url.
  std::optional<testing::HttpAnswer> fetch(const std::string& url) {
    auto host_start = url.find("//") + 2;
    auto path_start = url.find('/', host_start);
    std::string host = url.substr(host_start, path_start - host_start);
    auto port = static_cast<std::uint16_t>(std::stoi(host.substr(host.rfind(':') + 1)));
    HttpClient client(port);
    return client.get("GET " + url.substr(path_start) + "?v=1 HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
  }
};

TEST(MediaUrl, RegistersServesAndRefuses) {
  Harness h;
  auto stored = h.data.write("chats/files/shot.png", "PNGDATA");
  auto reply = h.url(stored.string());
  ASSERT_TRUE(reply.ok) << reply.value;
  auto answer = h.fetch(reply.value.get<std::string>());
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, "PNGDATA");
  EXPECT_TRUE(answer->has("Content-Type: image/png"));
  EXPECT_TRUE(answer->has("Access-Control-Allow-Origin: *"));
  EXPECT_EQ(h.url((h.work / "a.png").string()).value["kind"], "NoWorkspace");

  auto root = std::filesystem::canonical(h.work.root());
  h.state->workspace.set_roots(std::vector{root});
  h.work.write("photo.PNG", "upper");
  h.work.write("a b#.png");
  h.work.write("\xC3\xA9.png");
  h.work.mkdir("folder.png");
  for (const char* name : {".png", "photo.", "photo"}) h.work.write(name);

  auto upper = h.url((root / "photo.PNG").string()).value.get<std::string>();
  EXPECT_EQ(h.url(root.string() + "/./photo.PNG").value, upper);
  EXPECT_EQ(h.url(root.string() + "//photo.PNG").value, upper);
  EXPECT_TRUE(upper.starts_with("http://m") && upper.ends_with("/photo.PNG")) << upper;
  EXPECT_TRUE(h.fetch(upper)->has("Content-Type: image/png"));
  EXPECT_TRUE(h.url((root / "a b#.png").string()).value.get<std::string>().ends_with("/a%20b%23.png"));
  EXPECT_TRUE(h.url((root / "\xC3\xA9.png").string()).value.get<std::string>().ends_with("/%C3%A9.png"));

  for (const char* name : {".png", "photo.", "photo"}) {
    auto refused = h.url((root / name).string());
    EXPECT_EQ(refused.value["kind"], "InvalidInput") << name;
    EXPECT_EQ(refused.value["message"],
              "invalid input: " + (root / name).string() + " is not an image, a video, a sound file or a PDF");
  }
  EXPECT_EQ(h.url("/elsewhere/x.png").value["kind"], "NotFound");
  EXPECT_EQ(h.url("relative.png").value["kind"], "InvalidInput");

  auto folder = h.url((root / "folder.png").string());
  ASSERT_TRUE(folder.ok);
  EXPECT_EQ(h.fetch(folder.value)->body, "not found");

  // Replaced contents are served anew; a deleted file is not found; an unknown id is no such file.
  h.work.write("photo.PNG", "changed!");
  EXPECT_EQ(h.fetch(upper)->body, "changed!");
  std::filesystem::remove(root / "photo.PNG");
  EXPECT_EQ(h.fetch(upper)->body, "not found");
  std::string unknown = upper;
  unknown.replace(7, 33, "m00000000000000000000000000000000");
  EXPECT_EQ(h.fetch(unknown)->body, "no such file");
}

TEST(MediaUrl, OldestRegistrationIsPushedOut) {
  Harness h;
  auto root = std::filesystem::canonical(h.work.root());
  h.state->workspace.set_roots(std::vector{root});
  h.work.write("first.png", "first");
  auto first = h.url((root / "first.png").string()).value.get<std::string>();
  for (std::size_t i = 0; i < media::kMaxRegistrations; ++i) {
    auto path = h.work.write("n" + std::to_string(i) + ".png");
    ASSERT_TRUE(h.url(path.string()).ok);
  }
  EXPECT_EQ(h.fetch(first)->body, "no such file");
  auto again = h.url((root / "first.png").string()).value.get<std::string>();
  EXPECT_NE(again, first);
  EXPECT_EQ(h.fetch(again)->body, "first");
}

}  // namespace
}  // namespace zuvo::commands
