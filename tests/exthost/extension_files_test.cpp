// Media types by extension, and images of installed extensions as data URLs.
#include <gtest/gtest.h>

#include "common/base64.hpp"
#include "common/mime_for_path.hpp"
#include "exthost/extension_image.hpp"
#include "workspace/workspace_fixture.hpp"

namespace zuvo::exthost {
namespace {

using testing::message;
using testing::outcome;

TEST(MimeForPath, ByTheLastExtension) {
  // Only the part after the last slash counts, and in it only what follows the last dot:
  // "pack.tar.gz" is looked up as "gz" and "a.png.txt" as "txt". A leading dot starts a name, not
  // an extension, so ".png" gets the fallback type, as do "name." and "dir.png/". The last literal
  // is split in two because "C" is a hex digit and would otherwise be read as part of the escape
  // before it.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/e/a.js", "text/javascript; charset=utf-8"},  {"b.CJS", "text/javascript; charset=utf-8"},
      {"x/index.HTML", "text/html; charset=utf-8"},   {"notes.md", "text/plain; charset=utf-8"},
      {"a.MAP", "application/json"},                  {"m.wasm", "application/wasm"},
      {"icon.SVG", "image/svg+xml"},                  {"i.jpeg", "image/jpeg"},
      {"f.ico", "image/x-icon"},                      {"f.woff2", "font/woff2"},
      {"s.mp3", "audio/mpeg"},                        {"v.webm", "video/webm"},
      {"Makefile", "application/octet-stream"},       {".png", "application/octet-stream"},
      {"dir.png/", "application/octet-stream"},       {"name.", "application/octet-stream"},
      {"pack.tar.gz", "application/octet-stream"},    {"/a/..", "application/octet-stream"},
      {"a.p\xffng", "application/octet-stream"},      {"a.png.txt", "text/plain; charset=utf-8"},
      // Only ASCII letters fold: a Turkish dotted capital I does not make "png".
      {"a.\xc4\xb0" "CO", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(mime_for_path(path), type) << path;
}

// A workspace app whose installed-extensions folder lies in a temporary directory, next to an
// "outside" folder that no image may come from. The member order matters: `extensions` is built
// from `dir`, and `ext` from `extensions`.
struct InstalledExtensions {
  testing::WorkspaceApp app;
  testing::TempDir dir;
  std::filesystem::path extensions = dir / "extensions";
  std::filesystem::path ext = extensions / "pub.ab";
  InstalledExtensions() {
    app.state->extensions->extensions_dir = extensions;
    std::filesystem::create_directories(ext / "media");
    std::filesystem::create_directories(extensions / "pub.abc");
    std::filesystem::create_directories(dir / "outside");
  }
  // Goes through the command by name, so the tests see the same reply and error kinds as a caller.
  // The path is passed as written, with any ".." still in it.
  commands::Reply image(const std::filesystem::path& path) { return app.run("exthost_image", {{"path", path.string()}}); }
};

TEST(ExtHostImage, InsideAnInstalledExtensionOnly) {
  {
    // Before the installed-extensions folder exists, every existing path is refused.
    InstalledExtensions none;
    // The file does exist, so the refusal below is about its place and not about a missing file.
    testing::write_file(none.dir / "outside" / "pic.png", "outside");
    // Undoes what the constructor created, to get the state before a first install.
    std::filesystem::remove_all(none.extensions);
    EXPECT_EQ(message(none.image(none.dir / "outside" / "pic.png")), "invalid input: not a file of an installed extension");
  }
  InstalledExtensions x;
  testing::write_file(x.dir / "outside" / "pic.png", "outside");
  testing::write_file(x.ext / "icon.SVG", "<svg/>");
  testing::write_file(x.ext / "empty.png", "");
  testing::write_file(x.extensions / "pub.abc" / "other.png", "other");
  // Lies directly in the extensions folder and so belongs to no extension, although its type would
  // be accepted.
  testing::write_file(x.extensions / "loose.png", "loose");
  testing::write_file(x.ext / "font.woff2", "font");
  testing::write_file(x.ext / ".png", "dot");
  // The link sits inside the extension but its target does not. It is refused below because the
  // resolved path decides.
  std::filesystem::create_symlink(x.dir / "outside" / "pic.png", x.ext / "media" / "link.png");
  // An extension folder that is itself a link counts with its target.
  std::filesystem::create_directories(x.dir / "linked-target");
  testing::write_file(x.dir / "linked-target" / "l.gif", "gif");
  std::filesystem::create_directory_symlink(x.dir / "linked-target", x.extensions / "pub.linked");

  auto data_url = [](std::string_view type, std::string_view bytes) {
    return "data:" + std::string(type) + ";base64," + base64_encode(bytes);
  };
  struct Case {
    std::filesystem::path path;
    std::string kind;
    std::string answer;  // the data URL, or the error's message
  };
  const auto missing = x.ext / "missing.png";
  // Each refusal has one cause: the files in the wrong place are all PNG images, while the font
  // and ".png" are in the right place but have no image type. The missing file gives NotFound with
  // its path. An empty image is valid and ends right after the comma.
  const Case cases[] = {
      {x.ext / "icon.SVG", "ok", data_url("image/svg+xml", "<svg/>")},
      {x.ext / "empty.png", "ok", "data:image/png;base64,"},
      {x.ext / "media" / ".." / "icon.SVG", "ok", data_url("image/svg+xml", "<svg/>")},
      // Climbing into another installed extension is still inside one.
      {x.ext / ".." / "pub.abc" / "other.png", "ok", data_url("image/png", "other")},
      {x.extensions / "pub.linked" / "l.gif", "ok", data_url("image/gif", "gif")},
      {missing, "NotFound", "not found: " + missing.string()},
      {x.ext / ".." / ".." / "outside" / "pic.png", "InvalidInput", "invalid input: not a file of an installed extension"},
      {x.ext / "media" / "link.png", "InvalidInput", "invalid input: not a file of an installed extension"},
      {x.extensions / "loose.png", "InvalidInput", "invalid input: not a file of an installed extension"},
      {x.ext / "font.woff2", "InvalidInput", "invalid input: not an image"},
      {x.ext / ".png", "InvalidInput", "invalid input: not an image"},
  };
  for (const auto& c : cases) {
    auto reply = x.image(c.path);
    EXPECT_EQ(outcome(reply), c.kind) << c.path;
    // On success the reply's value is the data URL itself; on failure the message is compared in
    // full.
    EXPECT_EQ(reply.ok ? reply.value.get<std::string>() : message(reply), c.answer) << c.path;
  }
}

TEST(ExtHostImage, FourMebibytesAtMost) {
  InstalledExtensions x;
  // The limit is inclusive: a file of exactly this size is still served, and one more byte is
  // refused.
  testing::write_file(x.ext / "largest.png", std::string(kMaxExtensionImage, 'p'));
  testing::write_file(x.ext / "over.png", std::string(kMaxExtensionImage + 1, 'p'));
  auto largest = x.image(x.ext / "largest.png");
  ASSERT_TRUE(largest.ok);
  // Base64 writes four characters for every three bytes begun, hence the rounding up: 4194304
  // bytes make 1398102 groups, or 5592408 characters after the prefix.
  EXPECT_EQ(largest.value.get<std::string>().size(), std::string("data:image/png;base64,").size() + 4 * ((kMaxExtensionImage + 2) / 3));
  auto over = x.image(x.ext / "over.png");
  EXPECT_EQ(outcome(over), "TooLarge");
  EXPECT_EQ(message(over), "file is too large to open (4194305 bytes, limit 4194304): " + (x.ext / "over.png").string());
}

}  // namespace
}  // namespace zuvo::exthost
