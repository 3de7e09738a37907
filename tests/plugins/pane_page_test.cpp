/*
 * Checks how a plugin's pane page becomes one self-contained HTML text and how a plugin image
 * becomes a data: URL. The fixture lays out a plugin folder with a neighbouring folder outside it,
 * including links that lead from one to the other. Some tests hand HTML straight to
 * inline_pane_html, others go through the manifest with build_pane_page or ask load_plugin_image
 * for a single file. Results are mostly compared as whole strings, so both the replaced parts and
 * the untouched text around them are fixed.
 */
#include <gtest/gtest.h>

#include "common/base64.hpp"
#include "plugins/pane_page.hpp"
#include "plugins/plugin_fixture.hpp"

namespace zuvo::plugins {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing::manifest_json;
using testing::put_file;
using testing::write_manifest;

// The policy blocks whatever it does not name and admits images and fonts only as data: URLs, so a
// page shows just those files that were inlined. Form targets and the base address have their own
// entries because default-src does not cover them.
const std::string kMeta =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:; style-src 'unsafe-inline'; "
    "font-src data:; form-action 'none'; base-uri 'none'\">";

// plugins/acme.hello with a page, styles, images and a link out; outside/ beside it.
struct PanePlugin {
  testing::TempDir dir;
  fs::path plugins = dir / "plugins";
  fs::path folder = plugins / "acme.hello";
  fs::path outside = dir / "outside";

  PanePlugin() {
    // The doubled outer braces matter: they make an array holding one pane object, not an array of
    // its fields.
    ordered_json panes = ordered_json::array({{{"id", "main"}, {"title", "Main"}, {"html", "pages/index.html"}}});
    write_manifest(folder, manifest_json("acme.hello", {{"contributes", {{"panes", panes}}}}));
    put_file(folder / "pages/index.html", "<p>x</p>");
    put_file(folder / "style.css", "body{color:red}</style><b></STYLE>url(x.png)");
    // The bytes are no real image. The type comes from the file name, and the capitals show that
    // its case does not matter.
    put_file(folder / "pages/logo.PNG", "\x89PNG");
    put_file(folder / "notes.txt", "text");
    // A lone E9 byte is not valid UTF-8, so this sheet exists but cannot be inlined as text.
    put_file(folder / "latin1.css", "a{content:'\xE9'}");
    // One byte over the limit; edge.png below is exactly at it.
    put_file(folder / "big.png", std::string(kPaneFileMaxBytes + 1, 'x'));
    put_file(folder / "edge.png", std::string(kPaneFileMaxBytes, 'x'));
    put_file(outside / "out.css", "p{}");
    // By its name this file lies inside the plugin, and only following the link shows that its
    // content does not.
    fs::create_symlink(outside / "out.css", folder / "pages/out.css");
  }

  // The first folder is where relative references start, the second the one they may not leave.
  // canonical throws if a folder is missing, so the fixture has to be complete before this call.
  std::string inline_page(const std::string& html) {
    return inline_pane_html(html, fs::canonical(folder / "pages"), fs::canonical(folder));
  }
};

TEST(PluginPanePage, InliningCases) {
  PanePlugin p;
  const std::string png = "data:image/png;base64," + base64_encode("\x89PNG");
  const std::string css = "<style>body{color:red}<\\/style><b></STYLE>url(x.png)</style>";
  struct Case {
    std::string what;
    std::string page;
    std::string expected;
  };
  // A stylesheet link that cannot be inlined disappears as a whole, while a quoted src that cannot
  // be resolved becomes src="" and its tag stays. What counts is where a path ends:
  // "../../acme.hello/style.css" leaves the plugin and comes back, so it is accepted. Query and
  // fragment are cut off before the lookup, but percent escapes are not decoded. The attribute
  // name must stand as a word of its own, and a non-ASCII letter before it counts as part of that
  // word.
  const std::vector<Case> cases = {
      {"head in capitals with attributes", "<!doctype html><HEAD lang=\"en\"><title>t</title></HEAD>",
       "<!doctype html><HEAD lang=\"en\">" + kMeta + "<title>t</title></HEAD>"},
      {"no head", "<!doctype html><body>x</body>", kMeta + "<!doctype html><body>x</body>"},
      {"a header element is not the head", "<header>h</header><p>x</p>", kMeta + "<header>h</header><p>x</p>"},
      {"stylesheet with unquoted rel", "<link rel=stylesheet href=\"../style.css\">", kMeta + css},
      {"stylesheet with an unquoted href", "<link rel=stylesheet href=../style.css>", kMeta},
      {"stylesheet across lines in capitals", "<LINK\n  REL = 'Stylesheet'\n  HREF='../style.css' media=print>", kMeta + css},
      {"web address", "<link rel=\"stylesheet\" href=\"https://example.com/a.css\">", kMeta},
      {"not a css file", "<link rel=\"stylesheet\" href=\"../notes.txt\">", kMeta},
      {"missing file", "<link rel=\"stylesheet\" href=\"gone.css\">", kMeta},
      {"not UTF-8", "<link rel=\"stylesheet\" href=\"../latin1.css\">", kMeta},
      {"a link to a stylesheet outside", "<link rel=\"stylesheet\" href=\"out.css\">", kMeta},
      {"dot-dot climbing out", "<link rel=\"stylesheet\" href=\"../../acme.hello/style.css\">", kMeta + css},
      {"an icon link stays", "<link rel=\"icon\" href=\"logo.PNG\">", kMeta + "<link rel=\"icon\" href=\"logo.PNG\">"},
      {"rel with another word first stays", "<link rel=\"preload stylesheet\" href=\"../style.css\">",
       kMeta + "<link rel=\"preload stylesheet\" href=\"../style.css\">"},
      {"no word boundary before rel", "<link xrel=\"stylesheet\" href=\"../style.css\">",
       kMeta + "<link xrel=\"stylesheet\" href=\"../style.css\">"},
      {"a non-ASCII letter before rel is part of the word", "<link \xC3\xA9rel=\"stylesheet\" href=\"../style.css\">",
       kMeta + "<link \xC3\xA9rel=\"stylesheet\" href=\"../style.css\">"},
      {"a no-break space counts as white space", "<link\xC2\xA0rel=stylesheet href=\"../style.css\">", kMeta + css},
      {"image in single quotes", "<img src='logo.PNG'>", kMeta + "<img src='" + png + "'>"},
      {"spaces, query and fragment", "<img src = \"logo.PNG?v=2#top\">", kMeta + "<img src=\"" + png + "\">"},
      {"data: stays", "<img src=\"data:image/png;base64,AAAA\">", kMeta + "<img src=\"data:image/png;base64,AAAA\">"},
      {"DATA: is emptied", "<img src=\"DATA:image/png;base64,AAAA\">", kMeta + "<img src=\"\">"},
      {"script src", "<script src=\"app.js\"></script>", kMeta + "<script src=\"\"></script>"},
      {"leading slash", "<img src=\"/logo.PNG\">", kMeta + "<img src=\"\">"},
      {"two slashes", "<img src='//example.com/x.png'>", kMeta + "<img src=\"\">"},
      {"percent escape", "<img src=\"logo%2EPNG\">", kMeta + "<img src=\"\">"},
      {"2 MiB + 1 image", "<img src=\"../big.png\">", kMeta + "<img src=\"\">"},
      {"unquoted src stays", "<img src=logo.PNG>", kMeta + "<img src=logo.PNG>"},
      {"datasrc is not src", "<img datasrc=\"logo.PNG\">", kMeta + "<img datasrc=\"logo.PNG\">"},
      {"a non-ASCII letter before src", "<img \xC3\xA9src=\"logo.PNG\">", kMeta + "<img \xC3\xA9src=\"logo.PNG\">"},
      {"an unterminated link", "<link rel=\"stylesheet\" href=\"../style.css\"", kMeta + "<link rel=\"stylesheet\" href=\"../style.css\""},
  };
  for (const auto& c : cases) EXPECT_EQ(p.inline_page(c.page), c.expected) << c.what;

  // Exactly 2 MiB is inlined.
  auto edge = p.inline_page("<img src=\"../edge.png\">");
  // Base64 writes 4 characters for each 3 bytes begun. 2097152 bytes are 699050 full groups and 2
  // bytes over, hence the + 1, which gives 2796204 characters. The formula holds only while the
  // limit is not a multiple of 3.
  EXPECT_EQ(edge.size(), kMeta.size() + std::string("<img src=\"data:image/png;base64,\">").size() + (kPaneFileMaxBytes / 3 + 1) * 4);
}

TEST(PluginPanePage, CommandRulesAndLimits) {
  PanePlugin p;
  auto message = [&](std::string id, std::string pane) {
    auto page = build_pane_page(p.plugins, id, pane);
    return page ? "ok" : page.error().message();
  };
  EXPECT_EQ(message("acme.hello", "main"), "ok");
  // Pane ids are compared with regard to case.
  EXPECT_EQ(message("acme.hello", "Main"), "not found: pane Main in plugin acme.hello");
  EXPECT_EQ(message("Acme", "main"), "invalid input: \"Acme\" is not a plugin id");

  // The limit applies to the file as stored, so a page of exactly that size passes although the
  // policy tag is still added to it.
  put_file(p.folder / "pages/index.html", std::string(kPaneFileMaxBytes, ' '));
  EXPECT_EQ(message("acme.hello", "main"), "ok");
  put_file(p.folder / "pages/index.html", std::string(kPaneFileMaxBytes + 1, ' '));
  EXPECT_EQ(message("acme.hello", "main"), "invalid input: pages/index.html is larger than 2 MB");
  put_file(p.folder / "pages/index.html", "caf\xE9");
  EXPECT_EQ(message("acme.hello", "main"), "file is not valid UTF-8 text: pages/index.html");

  // A page swapped for a link out after the manifest was checked is not served.
  fs::remove(p.folder / "pages/index.html");
  put_file(p.outside / "page.html", "<p>outside</p>");
  // create_symlink fails if the name is taken, which is why the old page is removed first. The
  // manifest stays the same, so only the page's real location can cause the refusal.
  fs::create_symlink(p.outside / "page.html", p.folder / "pages/index.html");
  EXPECT_EQ(message("acme.hello", "main"), "not found: pages/index.html in plugin acme.hello");
}

TEST(PluginPanePage, OneLargeImageNamedManyTimesStaysBounded) {
  PanePlugin p;
  std::string page;
  // At 23 characters a tag, about 91180 of them fit into one page. Inlining each would produce
  // some 255 GB from a file of 2 MiB.
  const std::string tag = "<img src=\"../edge.png\">";
  while (page.size() + tag.size() <= kPaneFileMaxBytes) page += tag;
  auto answer = p.inline_page(page);
  // An emptied tag is shorter than the original, so the text apart from image data never exceeds
  // the page itself.
  EXPECT_LE(answer.size(), kPaneAnswerBudget + page.size() + kMeta.size());
  // The first references are inlined; past the budget the rest are emptied.
  EXPECT_TRUE(answer.starts_with(kMeta + "<img src=\"data:image/png;base64,"));
  EXPECT_TRUE(answer.ends_with("<img src=\"\">"));
}

TEST(PluginImage, ImageRules) {
  PanePlugin p;
  put_file(p.folder / "a.JPEG", "j");
  put_file(p.folder / "b.gif", "\x89PNG");
  put_file(p.folder / ".png", "x");
  put_file(p.folder / "c.ico", "x");
  // The name has an accepted ending, so this reaches the check of where the link leads.
  fs::create_symlink(p.outside / "out.css", p.folder / "leak.png");
  auto answer = [&](std::string path) {
    auto url = load_plugin_image(p.plugins, "acme.hello", path);
    return url ? *url : url.error().message();
  };
  EXPECT_EQ(answer("a.JPEG"), "data:image/jpeg;base64," + base64_encode("j"));
  EXPECT_EQ(answer("b.gif"), "data:image/gif;base64," + base64_encode("\x89PNG"));
  // A name that is only a dot and letters has no extension for std::filesystem, so it has no image
  // type.
  EXPECT_EQ(answer(".png"), "invalid input: .png is not an SVG, PNG, JPEG, GIF or WebP image under 2 MB");
  EXPECT_EQ(answer("c.ico"), "invalid input: c.ico is not an SVG, PNG, JPEG, GIF or WebP image under 2 MB");
  EXPECT_EQ(answer("big.png"), "invalid input: big.png is not an SVG, PNG, JPEG, GIF or WebP image under 2 MB");
  EXPECT_TRUE(answer("edge.png").starts_with("data:image/png;base64,"));
  EXPECT_EQ(answer("leak.png"), "not found: leak.png in plugin acme.hello");
  // A folder is reported as not found although its name has no image ending either, so existence
  // is checked before the type.
  EXPECT_EQ(answer("pages"), "not found: pages in plugin acme.hello");
  // big.png is also too large, so this message shows that the form of the path is checked before
  // the file's size.
  EXPECT_EQ(answer("./big.png"), "invalid input: \"./big.png\" is not a path inside the plugin");
  EXPECT_EQ(answer("C:big.png"), "invalid input: \"C:big.png\" is not a path inside the plugin");
}

}  // namespace
}  // namespace zuvo::plugins
