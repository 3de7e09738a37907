// media_url through the dispatcher, and what the media server then answers for the URLs it made.
#include <gtest/gtest.h>

#include <functional>

#include "state/app_state.hpp"
#include "db/database_test_support.hpp"
#include "indexing/temp_tree.hpp"
#include "media/http_client.hpp"
#include "workspace/paths.hpp"

namespace zuvo::commands {
namespace {

using testing::HttpClient;
using testing::TempTree;

constexpr std::string_view kPage = "http://127.0.0.1:4242";

struct Harness {
  // Three separate trees: the app's own data folder, the workspace, and a place that belongs to
  // neither.
  TempTree data, work{TempTree::fast_base()}, outside;
  std::shared_ptr<App> app = App::create({.main_thread_inline = true, .runtime_threads = 1});
  std::shared_ptr<AppState> state = std::make_shared<AppState>();
  Harness() {
    // Folder and page origin are set before the state is handed to the app, so commands see them
    // from the first call.
    state->data_dir = data.root();
    state->media.page_origin = kPage;
    app->manage(state);
  }
  Reply url(const std::string& path) { return testing::run_command(app, "media_url", {{"path", path}}); }
  // The answer to GET on a URL made by media_url.
  std::optional<testing::HttpAnswer> fetch(const std::string& url, std::string_view origin = {}) {
    auto host_start = url.find("//") + 2;
    auto path_start = url.find('/', host_start);
    std::string host = url.substr(host_start, path_start - host_start);
    auto port = static_cast<std::uint16_t>(std::stoi(host.substr(host.rfind(':') + 1)));
    HttpClient client(port);
    std::string extra = origin.empty() ? "" : "Origin: " + std::string(origin) + "\r\n";
    // The query is added to each request, so every answer also shows that it does not disturb
    // finding the file.
    return client.get("GET " + url.substr(path_start) + "?v=1 HTTP/1.1\r\nHost: " + host + "\r\n" + extra + "\r\n");
  }
  std::filesystem::path open_workspace() {
    // The temporary folder may be reached through a link. Tests build their paths from this
    // resolved root, so they agree with what the path rule compares.
    auto root = std::filesystem::canonical(work.root());
    state->workspace.set_roots(std::vector{root});
    return root;
  }
};

TEST(MediaUrl, RegistersServesAndRefuses) {
  Harness h;
  // No workspace is open yet: a file in the app's data folder is served without one, while the
  // workspace path further down is refused.
  auto stored = h.data.write("chats/files/shot.png", "PNGDATA");
  auto reply = h.url(stored.string());
  ASSERT_TRUE(reply.ok) << reply.value;
  auto answer = h.fetch(reply.value.get<std::string>());
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, "PNGDATA");
  EXPECT_TRUE(answer->has("Content-Type: image/png"));
  // A request without an Origin must not be given the wildcard; the next one, sent from the page,
  // gets exactly its own origin.
  EXPECT_FALSE(answer->has("Access-Control-Allow-Origin: *"));
  EXPECT_TRUE(h.fetch(reply.value.get<std::string>(), kPage)->has("Access-Control-Allow-Origin: " + std::string(kPage)));
  EXPECT_EQ(h.url((h.work / "a.png").string()).value["kind"], "NoWorkspace");

  auto root = h.open_workspace();
  h.work.write("photo.PNG", "upper");
  h.work.write("a b#.png");
  h.work.write("\xC3\xA9.png");
  h.work.mkdir("folder.png");
  // Three names without a usable extension: nothing before the dot, nothing after it, and no dot
  // at all.
  for (const char* name : {".png", "photo.", "photo"}) h.work.write(name);

  auto upper = h.url((root / "photo.PNG").string()).value.get<std::string>();
  // Other spellings of the same path lead to the same registration, so the URL is equal down to
  // its id.
  EXPECT_EQ(h.url(root.string() + "/./photo.PNG").value, upper);
  EXPECT_EQ(h.url(root.string() + "//photo.PNG").value, upper);
  EXPECT_TRUE(upper.starts_with("http://m") && upper.ends_with("/photo.PNG")) << upper;
  EXPECT_TRUE(h.fetch(upper)->has("Content-Type: image/png"));
  EXPECT_TRUE(h.url((root / "a b#.png").string()).value.get<std::string>().ends_with("/a%20b%23.png"));
  // The letter is two bytes in UTF-8, and each byte is escaped separately.
  EXPECT_TRUE(h.url((root / "\xC3\xA9.png").string()).value.get<std::string>().ends_with("/%C3%A9.png"));

  for (const char* name : {".png", "photo.", "photo"}) {
    auto refused = h.url((root / name).string());
    EXPECT_EQ(refused.value["kind"], "InvalidInput") << name;
    EXPECT_EQ(refused.value["message"],
              "invalid input: " + (root / name).string() + " is not an image, a video, a sound file or a PDF");
  }
  EXPECT_EQ(h.url("/elsewhere/x.png").value["kind"], "NotFound");
  EXPECT_EQ(h.url("relative.png").value["kind"], "InvalidInput");

  // Registering looks at the name, so a folder called like an image gets a URL; the refusal comes
  // when it is fetched.
  auto folder = h.url((root / "folder.png").string());
  ASSERT_TRUE(folder.ok);
  EXPECT_EQ(h.fetch(folder.value)->body, "not found");

  // Replaced contents are served anew; a deleted file is not found; an unknown id is no such file.
  h.work.write("photo.PNG", "changed!");
  // The same URL gives the new bytes, so the file is read at each request and not kept from the
  // registration.
  EXPECT_EQ(h.fetch(upper)->body, "changed!");
  std::filesystem::remove(root / "photo.PNG");
  EXPECT_EQ(h.fetch(upper)->body, "not found");
  std::string unknown = upper;
  unknown.replace(7, 33, "m00000000000000000000000000000000");
  EXPECT_EQ(h.fetch(unknown)->body, "no such file");
}

TEST(MediaUrl, OldestRegistrationIsPushedOut) {
  Harness h;
  auto root = h.open_workspace();
  h.work.write("first.png", "first");
  auto first = h.url((root / "first.png").string()).value.get<std::string>();
  // With the first one this makes one registration more than the limit, so exactly the oldest has
  // to go.
  for (std::size_t i = 0; i < media::kMaxRegistrations; ++i) {
    auto path = h.work.write("n" + std::to_string(i) + ".png");
    ASSERT_TRUE(h.url(path.string()).ok);
  }
  EXPECT_EQ(h.fetch(first)->body, "no such file");
  auto again = h.url((root / "first.png").string()).value.get<std::string>();
  // A path that was pushed out comes back under a new id, so the old URL does not start working
  // again.
  EXPECT_NE(again, first);
  EXPECT_EQ(h.fetch(again)->body, "first");
}

TEST(MediaUrl, ServesOnlyTheRegisteredFileNeverALinkPutInItsPlace) {
  Harness h;
  auto root = h.open_workspace();
  auto secret = h.outside.write("secret.png", "SECRET");
  h.outside.write("sub/b.png", "SECRET");
  struct Case {
    std::string name;
    std::function<void()> swap;  // puts something else where the registered file was
  };
  auto replace_with_link = [&](const std::string& name, const std::filesystem::path& target) {
    // The name and the target are copied because these parameters are gone when the returned
    // function runs; the root is a local of the test and may be held by reference.
    return [&, name, target] {
      std::filesystem::remove(root / name);
      std::filesystem::create_symlink(target, root / name);
    };
  };
  // The swaps go beyond links that lead outside: one points to a file within the workspace, one
  // exchanges the parent folder, and the last moves an ordinary file into place. All must fail, so
  // being inside the root is not enough.
  const Case cases[] = {
      {"file.png", replace_with_link("file.png", secret)},
      {"passwd.png", replace_with_link("passwd.png", "/etc/passwd")},
      {"in.png", replace_with_link("in.png", root / "other.png")},
      {"sub/b.png",
       [&] {
         std::filesystem::rename(root / "sub", root / "sub-old");
         std::filesystem::create_directory_symlink(h.outside / "sub", root / "sub");
       }},
      {"renamed.png", [&] { std::filesystem::rename(root / "other.png", root / "renamed.png"); }},
  };
  for (const auto& c : cases) {
    // Both files are written in each round, so every swap finds the file it needs.
    h.work.write(c.name, "inside");
    h.work.write("other.png", "other");
    auto url = h.url((root / c.name).string()).value.get<std::string>();
    // Shows that the URL worked before the swap, so the 404 below is caused by the swap.
    ASSERT_EQ(h.fetch(url)->body, "inside") << c.name;
    c.swap();
    auto answer = h.fetch(url, kPage);
    ASSERT_TRUE(answer) << c.name;
    EXPECT_EQ(answer->status_line, "HTTP/1.1 404 Not Found") << c.name;
    EXPECT_EQ(answer->body, "not found") << c.name;
  }
  // Asked for again, a path takes the file now found there, through the path rule once more.
  EXPECT_EQ(h.url((root / "file.png").string()).value["kind"], "OutsideWorkspace");
  auto renamed = h.url((root / "renamed.png").string()).value.get<std::string>();
  EXPECT_EQ(h.fetch(renamed)->body, "other");
}

TEST(MediaUrl, ClosingTheWorkspaceEndsItsUrls) {
  Harness h;
  auto root = h.open_workspace();
  h.work.write("photo.png", "photo");
  // Registered next to the workspace file to show that closing ends only the URLs that came from
  // the workspace.
  auto stored = h.data.write("chats/files/shot.png", "shot");
  auto in_workspace = h.url((root / "photo.png").string()).value.get<std::string>();
  auto in_store = h.url(stored.string()).value.get<std::string>();
  ASSERT_EQ(h.fetch(in_workspace)->body, "photo");

  ASSERT_TRUE(testing::run_command(h.app, "workspace_close", nlohmann::json::object()).ok);
  // "no such file" means that the id itself is gone; a registered file that cannot be served gives
  // "not found".
  EXPECT_EQ(h.fetch(in_workspace)->body, "no such file");
  EXPECT_EQ(h.fetch(in_store)->body, "shot");
  // Open again, the file gets a URL of its own; the old one stays dead.
  h.open_workspace();
  auto again = h.url((root / "photo.png").string()).value.get<std::string>();
  // Opening the same folder again does not bring back the old id, so a URL kept from before stays
  // unusable.
  EXPECT_NE(again, in_workspace);
  EXPECT_EQ(h.fetch(again)->body, "photo");
  EXPECT_EQ(h.fetch(in_workspace)->body, "no such file");
}

TEST(MediaUrl, DocumentsThatCanCarryScriptAreSandboxed) {
  Harness h;
  auto root = h.open_workspace();
  for (const char* name : {"page.svg", "doc.pdf", "photo.png"}) {
    // All three files hold the same markup with a script in it, and the headers must come with
    // each of them, whatever its name says.
    h.work.write(name, "<svg onload=\"alert(1)\"/>");
    auto answer = h.fetch(h.url((root / name).string()).value.get<std::string>(), kPage);
    ASSERT_TRUE(answer) << name;
    EXPECT_TRUE(answer->has("Content-Security-Policy: sandbox; default-src 'none'")) << name;
    // Tells the browser to keep to the declared type, so markup in a file named .png is not shown
    // as a document.
    EXPECT_TRUE(answer->has("X-Content-Type-Options: nosniff")) << name;
  }
}

}  // namespace
}  // namespace zuvo::commands
