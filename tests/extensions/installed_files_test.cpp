/*
 * Checks the code that works on extension folders already on disk: reading their files, listing
 * them, cleaning up after an interrupted install, and importing a list from a VS Code folder. The
 * fixture lays out one extension by hand, including a symbolic link that leads out of it, and no
 * registry is involved. Tests add further folders and install markers beside it before they call
 * the code. The import test builds its own home folder instead.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "extensions/installed.hpp"
#include "extensions/leftovers.hpp"
#include "extensions/vscode_import.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::extensions {
namespace {

namespace fs = std::filesystem;

// Creates the missing parent folders first, as opening an ofstream doesn't. Binary mode keeps the
// bytes exactly as given.
void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class InstalledExtensions : public ::testing::Test {
 protected:
  InstalledExtensions() {
    service_.extensions_dir = temp_ / "extensions";
    write(ext() / "package.json", R"({"publisher":"Pub","name":"ext","version":"1.0.0"})");
    write(ext() / "images" / "logo.PNG", "png");
    write(ext() / "notes.md", "# notes");
    // Two byte order marks and a byte that is not valid UTF-8, to show what reading as text does
    // to them.
    write(ext() / "bom.txt", "\xEF\xBB\xBF\xEF\xBB\xBFtext \xFF");
    write(temp_ / "secret.txt", "outside");
    // The link sits inside the extension but its target does not, so a check of the path's text
    // alone would let it through.
    fs::create_symlink(temp_ / "secret.txt", ext() / "link.txt");
  }
  // The folder name is the id in lower case, while the manifest spells the publisher "Pub".
  fs::path ext() const { return temp_ / "extensions" / "pub.ext"; }

  testing::TempFolder temp_;
  ExtensionService service_;
};

TEST_F(InstalledExtensions, ReadsFilesOnlyInsideTheExtension) {
  struct ReadCase {
    std::string path;
    std::string outcome;  // the text, or the error message
  };
  const std::string joined_missing = (ext() / "missing.json").string();
  // Leading "./" parts are dropped, however many there are, so "./././" ends up as the empty path
  // and is refused like it. A ".." part is refused even where the path would lead back inside, as
  // in images/../package.json. In bom.txt both marks go and the invalid byte becomes U+FFFD.
  const ReadCase cases[] = {
      {"package.json", R"({"publisher":"Pub","name":"ext","version":"1.0.0"})"},
      {"./package.json", R"({"publisher":"Pub","name":"ext","version":"1.0.0"})"},
      {"././package.json", R"({"publisher":"Pub","name":"ext","version":"1.0.0"})"},
      {"bom.txt", "text \xEF\xBF\xBD"},
      {"./././", "invalid input: not a file of the extension: "},
      {"", "invalid input: not a file of the extension: "},
      {"../pub.ext/package.json", "invalid input: not a file of the extension: ../pub.ext/package.json"},
      {"images/../package.json", "invalid input: not a file of the extension: images/../package.json"},
      {"images\\..\\package.json", "invalid input: not a file of the extension: images\\..\\package.json"},
      {"/etc/passwd", "invalid input: not a file of the extension: /etc/passwd"},
      {"C:x", "invalid input: not a file of the extension: C:x"},
      {"link.txt", "invalid input: not a file of the extension: link.txt"},
      {"missing.json", "not found: " + joined_missing},
  };
  for (const auto& c : cases) {
    // The id is given in another case than the folder's, so each row also depends on ids being
    // matched without regard to case.
    auto text = read_extension_text(service_, "PUB.Ext", c.path);
    EXPECT_EQ(text ? *text : text.error().message(), c.outcome) << c.path;
  }
}

TEST_F(InstalledExtensions, DataUrlsOnlyForImagesAndFontsWithinTheLimit) {
  // The upper-case .PNG still yields image/png; "cG5n" is the base64 form of the file's three
  // bytes "png".
  auto png = read_extension_data_url(service_, "pub.ext", "images/logo.PNG");
  ASSERT_TRUE(png);
  EXPECT_EQ(*png, "data:image/png;base64,cG5n");
  EXPECT_EQ(read_extension_data_url(service_, "pub.ext", "notes.md").error().message(),
            "invalid input: not an image or font: notes.md");
  // One byte over the 4 MiB limit for data URLs. The .woff2 ending counts as a font, so it is the
  // size that gets the file refused.
  write(ext() / "big.woff2", std::string((4 << 20) + 1, 'f'));
  auto big = read_extension_data_url(service_, "pub.ext", "big.woff2");
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().size(), (4u << 20) + 1);
  EXPECT_EQ(big.error().limit(), 4u << 20);
  // Text has its own limit of 8 MiB: a file of exactly that size is still read, one byte more is
  // TooLarge.
  write(ext() / "exact.txt", std::string(8 << 20, 't'));
  EXPECT_TRUE(read_extension_text(service_, "pub.ext", "exact.txt"));
  write(ext() / "over.txt", std::string((8 << 20) + 1, 't'));
  EXPECT_EQ(read_extension_text(service_, "pub.ext", "over.txt").error().kind(), ErrorKind::TooLarge);
}

TEST_F(InstalledExtensions, ListSkipsHiddenAndBrokenFoldersAndSortsByShownName) {
  write(temp_ / "extensions" / ".staging-0123" / "package.json", R"({"name":"hidden"})");
  write(temp_ / "extensions" / ".download-0123.vsix", "zip");
  write(temp_ / "extensions" / "broken" / "package.json", "{nope");
  write(temp_ / "extensions" / "empty" / "readme", "");
  write(temp_ / "extensions" / "zed" / "package.json", R"({"publisher":"p","name":"zed","displayName":"alpha"})");
  // The marker's id takes precedence over the manifest's, which would give "p.zed".
  write(temp_ / "extensions" / "zed" / kInstallMarker, R"({"id":"P.Zed","installedMs":12})");
  write(temp_ / "extensions" / "neg" / "package.json", R"({"publisher":"p","name":"Neg"})");
  // This marker has no id, so the id comes from the manifest, and its negative time is treated as
  // absent.
  write(temp_ / "extensions" / "neg" / kInstallMarker, R"({"installedMs":-1})");
  auto list = installed_extensions(service_);
  std::vector<std::string> ids;
  for (const auto& extension : list) ids.push_back(extension.id);
  // The order follows the shown names alpha, ext, Neg without regard to case; a comparison by
  // bytes would put Neg first.
  EXPECT_EQ(ids, (std::vector<std::string>{"P.Zed", "Pub.ext", "p.Neg"}));
  EXPECT_EQ(list[0].installed_ms, 12u);
  EXPECT_FALSE(list[2].installed_ms);
}

TEST_F(InstalledExtensions, StartCleansLeftoversAndRestoresAnInterruptedSwap) {
  const fs::path dir = temp_ / "extensions";
  write(dir / ".download-aa.vsix", "zip");
  write(dir / ".staging-aa" / "package.json", "{}");
  write(dir / ".removed-bb" / "package.json", "{}");
  // A crash between the two renames of a swap: the old install is set aside, its place empty.
  write(dir / ".old-cc" / "package.json", R"({"publisher":"q","name":"gone"})");
  // The marker's id tells where the folder set aside belongs: Q.Gone goes back to q.gone.
  write(dir / ".old-cc" / kInstallMarker, R"({"id":"Q.Gone"})");
  // A crash after the swap: the new install is in place, the old one still aside.
  fs::rename(ext(), dir / ".old-dd");
  write(dir / ".old-dd" / kInstallMarker, R"({"id":"Pub.ext"})");
  write(ext() / "package.json", R"({"publisher":"Pub","name":"ext","version":"2.0.0"})");
  clean_install_leftovers(dir);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  // .old-cc was moved back because its place was empty, .old-dd was deleted because pub.ext
  // exists, and the download, staging and removed leftovers are gone.
  EXPECT_EQ(names, (std::set<std::string>{"pub.ext", "q.gone"}));
  EXPECT_NE(std::ifstream(ext() / "package.json").peek(), EOF);
}

TEST(ExtensionImport, ReadsTheListFileElseTheFolderNames) {
  testing::TempFolder home;
  const fs::path folder = home.path() / ".vscode" / "extensions";
  struct ImportCase {
    std::string name;
    std::optional<std::string> list_file;
    std::vector<std::string> folders;
    std::vector<IdVersion> expected;
  };
  // A readable array decides alone, even when empty. Its ids are sorted without regard to case,
  // the first of a.y and A.y wins, entries without a text id are dropped, and a version that is no
  // text becomes empty. Otherwise folder names are used: "my-pub.tool-0.1.0" splits before 0.1.0,
  // while names with no version, no dot in the id or a platform suffix are left out.
  const ImportCase cases[] = {
      {"list file", R"([{"identifier":{"id":"B.x"},"version":"1"},{"identifier":{"id":"a.y"},"version":"2"},
                       {"identifier":{"id":"A.y"},"version":"3"},{"identifier":{"id":5}},{"version":"9"},
                       {"identifier":{"id":"n.v"},"version":7},{"identifier":{"id":""}}])",
       {"ignored.folder-1.0.0"},
       {{"", ""}, {"a.y", "2"}, {"B.x", "1"}, {"n.v", ""}}},
      {"empty list", "[]", {"pub.name-1.0.0"}, {}},
      {"object", R"({"a":1})", {"publisher.name-1.2.3", "my-pub.tool-0.1.0"},
       {{"my-pub.tool", "0.1.0"}, {"publisher.name", "1.2.3"}}},
      {"cut off", R"([{"identifier":)",
       {"publisher.name-1.2.3-win32-x64", "publisher.name", "publisher.name-beta", "noid-1.0.0", "ok.one-2"},
       {{"ok.one", "2"}}},
      {"no list file", std::nullopt, {"ok.one-2"}, {{"ok.one", "2"}}},
  };
  for (const auto& c : cases) {
    // Starts from an empty folder, or the extension folders of the previous case would be found as
    // well.
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (c.list_file) write(folder / "extensions.json", *c.list_file);
    for (const auto& name : c.folders) fs::create_directories(folder / name);
    EXPECT_EQ(vscode_installed_list(home.path()), c.expected) << c.name;
  }
  // Without a home folder the list is empty rather than an error.
  EXPECT_TRUE(vscode_installed_list(std::nullopt).empty());
}

}  // namespace
}  // namespace zuvo::extensions
