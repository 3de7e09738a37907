/*
 * Installs, updates and removes extensions against a fake registry on the local machine, then
 * looks at the folder left on disk. A test publishes fixture packages into routes_, and
 * registry_.script makes those routes the ones served, so changes to routes_ need another script
 * call. Failures are provoked either by altering a copy of the routes or by replacing a hook such
 * as rename. Installs made through the fixture collect their report lines in reported_. The last
 * two tests call the download and the digest parser directly.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "extensions/download.hpp"
#include "filesystem/no_replace.hpp"
#include "extensions/installed.hpp"
#include "extensions/installer.hpp"
#include "extensions/updates.hpp"
#include "extensions/vsix_fixture.hpp"

namespace zuvo::extensions {
namespace {

namespace fs = std::filesystem;
using testing::FakeRegistry;
using testing::FixtureExtension;
using testing::publish;

// Reads in binary mode, so the comparisons of markers and trees are exact to the byte.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Every entry below the folder with its bytes: equal maps mean an unchanged tree.
std::map<std::string, std::string> tree_of(const fs::path& folder) {
  std::map<std::string, std::string> tree;
  std::error_code error;
  // The error_code forms don't throw: a folder that doesn't exist sets error and gives an empty
  // map.
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    tree[fs::relative(it->path(), folder).string()] = it->is_regular_file() ? read_file(it->path()) : "<dir>";
  }
  return tree;
}

class ExtensionInstall : public ::testing::Test {
 protected:
  // Keeps the default hooks except for report, whose lines go to reported_. The hook captures
  // this, so it must not be used after the fixture is gone.
  InstallHooks quiet_hooks() {
    auto hooks = default_install_hooks();
    hooks.report = [this](const std::string& line) { reported_.push_back(line); };
    return hooks;
  }
  Result<std::vector<std::string>> install(const std::string& id, std::optional<std::string> version = std::nullopt) {
    return install_extension(registry_.service, id, version, quiet_hooks());
  }
  const fs::path& dir() const { return registry_.service.extensions_dir; }

  FakeRegistry registry_;
  nlohmann::json routes_ = nlohmann::json::object();
  std::vector<std::string> reported_;
};

TEST_F(ExtensionInstall, WritesTheMarkerWithAndWithoutAPublishedDigest) {
  for (bool digest : {true, false}) {
    FixtureExtension ext{.publisher = "Pub", .name = digest ? "Signed" : "Plain", .publish_digest = digest};
    auto package = publish(registry_, routes_, ext);
    registry_.script(routes_);
    // Taken before the install, as a lower bound for the time in the marker.
    auto before = now_ms();
    auto installed = install(ext.id());
    ASSERT_TRUE(installed) << installed.error().message();
    EXPECT_EQ(*installed, std::vector<std::string>{ext.id()});
    auto folder = dir() / (digest ? "pub.signed" : "pub.plain");
    auto marker = nlohmann::json::parse(read_file(folder / kInstallMarker));
    std::int64_t ms = marker["installedMs"];
    EXPECT_GE(ms, before);
    // Compares the whole text, which fixes the key order, the indentation and the missing final
    // newline. The digest is that of the package file, present even when the registry publishes
    // none.
    EXPECT_EQ(read_file(folder / kInstallMarker),
              "{\n  \"id\": \"" + ext.id() + "\",\n  \"installedMs\": " + std::to_string(ms) + ",\n  \"sha256\": \"" +
                  testing::sha256_hex_of_file(package) + "\",\n  \"source\": \"" + registry_.api() +
                  "\",\n  \"targetPlatform\": \"universal\"\n}");
    EXPECT_EQ(read_file(folder / "README.md"), "# " + ext.name);
    EXPECT_FALSE(fs::exists(folder / "extension.vsixmanifest"));
  }
  // Nothing but the two extensions is left in the folder.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir())) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"pub.plain", "pub.signed"}));
}

TEST_F(ExtensionInstall, ListsInstalledExtensionsWithTheirIcons) {
  // The package path extension/images/icon.png matches the manifest's images/icon.png, as the
  // leading extension/ is dropped on unpacking.
  FixtureExtension ext{.publisher = "pub",
                       .name = "pretty",
                       .manifest_extra = {{"icon", "images/icon.png"}, {"displayName", "%name%"}},
                       .extra_entries = {{"extension/images/icon.png", "PNG"}}};
  publish(registry_, routes_, ext);
  registry_.script(routes_);
  ASSERT_TRUE(install(ext.id()));
  auto list = installed_extensions(registry_.service);
  ASSERT_EQ(list.size(), 1u);
  auto json = installed_extension_json(list[0]);
  EXPECT_EQ(json["id"], "pub.pretty");
  // The placeholder %name% is not shown as it stands; the extension's plain name takes its place.
  EXPECT_EQ(json["displayName"], "pretty");
  EXPECT_EQ(json["icon"], "data:image/png;base64,UE5H");
  EXPECT_EQ(json["dir"], (dir() / "pub.pretty").string());
  EXPECT_TRUE(json["installedMs"].is_number_unsigned());
}

TEST_F(ExtensionInstall, EveryFailureLeavesTheOldInstallAsItWas) {
  FixtureExtension good{.publisher = "pub", .name = "ext"};
  publish(registry_, routes_, good);
  registry_.script(routes_);
  ASSERT_TRUE(install("pub.ext"));
  // Taken once after the good install; each failing install below must leave exactly this tree.
  const auto installed_tree = tree_of(dir() / "pub.ext");
  const std::string files = "/api/pub/ext/1.0.0/file/";

  // One way to make an install fail. Either function may be empty, and message is the beginning of
  // the expected error, since some errors end in text that varies.
  struct FailureCase {
    std::string name;
    std::function<void(nlohmann::json&)> break_routes;
    std::function<void(InstallHooks&)> break_hooks;
    std::string message;
  };
  // Replaces the reply for the package alone, leaving the other routes as published.
  auto package_reply = [&](nlohmann::json reply) {
    return [=](nlohmann::json& routes) { routes[files + "package.vsix"] = {reply}; };
  };
  int packages = 0;
  // Serves a different package together with its matching digest. Without the new digest the
  // install would already stop at the mismatch and never reach the check of the contents.
  auto other_package = [&](std::vector<testing::ZipEntry> entries) {
    // The counter gives each package its own file, because all of them are built before the first
    // case runs.
    auto file = registry_.scratch() / ("other-" + std::to_string(++packages) + ".vsix");
    if (entries.empty()) std::ofstream(file) << "this is no zip";
    else testing::build_zip(file, entries);
    return [=](nlohmann::json& routes) {
      routes[files + "package.vsix"] = {{{"file", file.string()}}};
      routes[files + "package.sha256"] = {{{"body", testing::sha256_hex_of_file(file)}}};
    };
  };
  // The first case sends 10 bytes but announces 419430401, one more than the limit, so the
  // announced length alone is enough to refuse it. The digest cases differ in kind: 64 hex digits
  // are readable but don't match, 63 are not readable at all.
  const FailureCase cases[] = {
      {"announced too large", package_reply({{"fill", 10}, {"length", 419430401}}), nullptr,
       "file is too large to open (419430401 bytes, limit 419430400): " + registry_.api() + "/pub/ext/1.0.0/file/package.vsix"},
      {"digest mismatch",
       [&](nlohmann::json& routes) { routes[files + "package.sha256"] = {{{"body", std::string(64, 'a')}}}; }, nullptr,
       "pub.ext: the download does not match the registry's SHA-256"},
      {"unreadable digest",
       [&](nlohmann::json& routes) { routes[files + "package.sha256"] = {{{"body", std::string(63, 'a')}}}; }, nullptr,
       "pub.ext: the registry's SHA-256 is not readable"},
      {"not a zip", other_package({}), nullptr, "invalid input: not a VSIX package: "},
      {"names itself otherwise", other_package({{"extension/package.json", R"({"publisher":"pub","name":"other"})"}}),
       nullptr, "the package for pub.ext names itself pub.other; nothing was installed."},
      {"no package.json", other_package({{"../x", "x"}, {"/abs", "x"}, {"C:x", "x"}, {"extension/../y", "y"}}), nullptr,
       "invalid input: the VSIX package has no extension/package.json"},
      {"bad manifest", other_package({{"extension/package.json", "{\"publisher\":"}}), nullptr,
       "invalid input: pub.ext: its package.json is not valid JSON ("},
      {"body broke off", package_reply({{"fill", 100000}, {"break_after", 1000}}), nullptr, "the download broke off: "},
      {"old folder cannot move aside", nullptr,
       [](InstallHooks& hooks) {
         // Each rename fails, so the swap stops at its first step, with the old folder still in
         // place.
         hooks.rename = [](const fs::path&, const fs::path&) -> std::expected<void, int> { return std::unexpected(EBUSY); };
       },
       "i/o error: "},
      {"new folder cannot move in", nullptr,
       [](InstallHooks& hooks) {
         hooks.rename = [](const fs::path& from, const fs::path& to) -> std::expected<void, int> {
           // Fails just the move out of staging. By then the old folder has been set aside, and
           // putting it back goes through this same hook, so other renames must really work.
           if (from.filename().string().starts_with(".staging-")) return std::unexpected(EACCES);
           return filesystem::rename_no_replace(from, to);
         };
       },
       "i/o error: "},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case keeps one case's broken routes out of the next.
    nlohmann::json routes = routes_;
    if (c.break_routes) c.break_routes(routes);
    registry_.script(routes);
    auto hooks = quiet_hooks();
    if (c.break_hooks) c.break_hooks(hooks);
    auto outcome = install_extension(registry_.service, "pub.ext", std::nullopt, hooks);
    ASSERT_FALSE(outcome) << c.name;
    EXPECT_TRUE(outcome.error().message().starts_with(c.message)) << c.name << ": " << outcome.error().message();
    EXPECT_EQ(tree_of(dir() / "pub.ext"), installed_tree) << c.name;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir())) names.push_back(entry.path().filename().string());
    // No download, staging folder or old folder set aside may remain beside the extension.
    EXPECT_EQ(names, std::vector<std::string>{"pub.ext"}) << c.name;
  }
}

TEST_F(ExtensionInstall, WalksDependenciesOnceAndReportsFailingDirectOnes) {
  // The graph holds a cycle (root needs a, a needs root), the same extension in two spellings
  // (pub.a and PUB.A), and unpublished extensions at two depths: pub.broken directly below root
  // and pub.deep-broken below a.
  FixtureExtension root{.publisher = "pub", .name = "root",
                        .manifest_extra = {{"extensionDependencies", {"pub.a", "pub.broken", "pub.present"}},
                                           {"extensionPack", {"PUB.A", "pub.b"}}}};
  FixtureExtension a{.publisher = "pub", .name = "a", .manifest_extra = {{"extensionDependencies", {"pub.root", "pub.deep-broken"}}}};
  FixtureExtension b{.publisher = "pub", .name = "b"};
  for (const auto* ext : {&root, &a, &b}) publish(registry_, routes_, *ext);
  registry_.script(routes_);
  // Makes pub.present count as installed, although the registry doesn't offer it.
  fs::create_directories(dir() / "pub.present");
  std::ofstream(dir() / "pub.present" / "package.json") << R"({"publisher":"pub","name":"present"})";

  auto installed = install("pub.root");
  ASSERT_TRUE(installed) << installed.error().message();
  // The requested extension comes first. The failed dependencies don't make the install fail, and
  // pub.present is not listed because nothing was installed for it.
  EXPECT_EQ(*installed, (std::vector<std::string>{"pub.root", "pub.a", "pub.b"}));
  // Just the direct dependency is reported; pub.deep-broken, needed by a, fails without a line.
  ASSERT_EQ(reported_.size(), 1u);
  EXPECT_EQ(reported_[0], "[extensions] pub.broken (needed by pub.root): not found: " + registry_.api() + "/pub/broken");
  for (const auto& path : registry_.paths()) EXPECT_EQ(path.find("/present/"), std::string::npos) << path;
  auto downloads = registry_.paths();
  // Although a is named as a dependency and again in the pack, its package is fetched once.
  EXPECT_EQ(std::count_if(downloads.begin(), downloads.end(),
                          [](const std::string& p) { return p.ends_with("/a/1.0.0/file/package.vsix"); }),
            1);
}

TEST_F(ExtensionInstall, UninstallWaitsForARunningInstall) {
  FixtureExtension slow{.publisher = "pub", .name = "slow",
                        .extra_entries = {{"extension/blob.bin", std::string(200000, 'b'), std::nullopt, true}}};
  publish(registry_, routes_, slow);
  // A reference into routes_, so setting the rate changes the published reply itself. The script
  // call after it is what makes the registry serve the slow version.
  auto& download = routes_["/api/pub/slow/1.0.0/file/package.vsix"][0];
  download["rate"] = 400000;
  registry_.script(routes_);
  std::jthread installer([&] { EXPECT_TRUE(install("pub.slow")); });
  // The uninstall starts once the package download has begun, so the install holds the lock. Had it
  // not waited, it would find nothing installed yet ("not found"), or the install would put the
  // folder back after it.
  for (int i = 0; i < 500 && registry_.paths().size() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  auto removed = uninstall_extension(registry_.service, "pub.slow");
  // Joined before the checks, so the install can no longer touch the folder while they look at it.
  installer.join();
  ASSERT_TRUE(removed) << removed.error().message();
  EXPECT_FALSE(fs::exists(dir() / "pub.slow"));
  // A second uninstall finds nothing, and the message repeats the id as the caller spelled it.
  EXPECT_EQ(uninstall_extension(registry_.service, "Pub.Slow").error().message(), "not found: Pub.Slow");
}

TEST_F(ExtensionInstall, OffersOnlyNewerVersions) {
  struct UpdateCase {
    std::string name, installed, registry;
    bool offered;
  };
  // Parts compare as numbers, so 1.10.0 is newer than 1.9.9, and a missing part counts as 0, so
  // 1.2 equals 1.2.0. A release is newer than its own beta, but moving from rc.9 to rc.10 is not
  // offered. An empty installed version is older than 0.1.0.
  const UpdateCase cases[] = {
      {"a", "1.9.9", "1.10.0", true},      {"b", "1.2", "1.2.0", false},     {"c", "1.2.3-beta.1", "1.2.3", true},
      {"d", "1.2.3", "1.2.3-beta.1", false}, {"e", "1.0.0-rc.9", "1.0.0-rc.10", false}, {"f", "", "0.1.0", true},
      {"g", "2.0.0", "1.0.0", false},
  };
  nlohmann::json routes = nlohmann::json::object();
  for (const auto& c : cases) {
    fs::create_directories(dir() / ("pub." + c.name));
    std::ofstream(dir() / ("pub." + c.name) / "package.json")
        << nlohmann::json{{"publisher", "pub"}, {"name", c.name}, {"version", c.installed}}.dump();
    routes["/api/pub/" + c.name + "/linux-x64"] = {{{"json", {{"version", c.registry}}}}};
  }
  fs::create_directories(dir() / "pub.unknown");
  // The registry has no route for this one; its failed lookup must not cost the others their
  // updates.
  std::ofstream(dir() / "pub.unknown" / "package.json") << R"({"publisher":"pub","name":"unknown","version":"1"})";
  registry_.script(routes);
  auto updates = extension_updates(registry_.service);
  nlohmann::ordered_json expected = nlohmann::ordered_json::array();
  for (const auto& c : cases) {
    if (c.offered) expected.push_back({{"id", "pub." + c.name}, {"current", c.installed}, {"latest", c.registry}});
  }
  // The result keeps its order, so the cases are named a to g in the order in which the updates
  // are expected.
  EXPECT_EQ(updates, expected);

  ExtensionService stopped;
  stopped.extensions_dir = dir();
  // The same folder with an address where the fake registry doesn't listen: the answer is an empty
  // list, not an error.
  stopped.base_url = "http://127.0.0.1:9/api";
  EXPECT_EQ(extension_updates(stopped), nlohmann::ordered_json::array());
}

TEST(ExtensionDownload, StopsAnOverLongBodyAndKeepsNoMoreThanTheLimit) {
  FakeRegistry registry;
  registry.script({{"/api/long", {{{"fill", 5000}, {"no_length", true}}}}, {"/api/fits", {{{"fill", 4096}}}}});
  auto file = registry.scratch() / "download.vsix";
  // The reply announces no length, so the limit of 4096 can take effect only while the body is
  // being read.
  auto long_body = download_to_file(registry.origin() + "/api/long", file, 4096);
  ASSERT_FALSE(long_body);
  EXPECT_EQ(long_body.error().kind(), ErrorKind::TooLarge);
  EXPECT_LE(fs::file_size(file), 4096u);
  // Exactly 4096 bytes still fit. The same file is used again, so whatever the refused download
  // left there must be replaced, not added to.
  auto fits = download_to_file(registry.origin() + "/api/fits", file, 4096);
  ASSERT_TRUE(fits) << fits.error().message();
  EXPECT_EQ(*fits, testing::sha256_hex_of_file(file));
  EXPECT_EQ(fs::file_size(file), 4096u);
}

TEST(ExtensionDigestText, ReadsTheFirstWordAsAHexDigest) {
  const std::string digest(64, 'a');
  EXPECT_EQ(parse_sha256_text(digest), digest);
  // Surrounding blanks and the file name after the digest are ignored, and upper-case digits come
  // back in lower case.
  EXPECT_EQ(parse_sha256_text("  " + std::string(64, 'A') + "  pkg.vsix\n"), digest);
  // The length must be exactly 64: one digit fewer or more is refused, as are a letter outside a
  // to f and a text of blanks.
  EXPECT_FALSE(parse_sha256_text(std::string(63, 'a')));
  EXPECT_FALSE(parse_sha256_text(std::string(65, 'a')));
  EXPECT_FALSE(parse_sha256_text(std::string(64, 'g')));
  EXPECT_FALSE(parse_sha256_text(" \n"));
}

}  // namespace
}  // namespace zuvo::extensions
