/*
 * Checks the id, URL and version rules as plain functions, then sends registry fetches to a
 * FakeRegistry and compares what comes back. The table-driven fetch tests script a reply for a
 * path, make the call and match the outcome against the table. Scripts are replaced between cases
 * while the list of requested paths keeps growing, so path checks must allow for earlier requests.
 * The last test uses a closed port instead of the fake, to see a connection that fails outright.
 */
#include <gtest/gtest.h>

#include <string>

#include "extensions/extension_id.hpp"
#include "extensions/registry_json.hpp"
#include "extensions/registry_record.hpp"
#include "extensions/versions.hpp"
#include "extensions/fake_registry.hpp"

namespace zuvo::extensions {
namespace {

using testing::FakeRegistry;

TEST(ExtensionIdRule, AcceptsAndRefusesAsTheRuleSays) {
  struct IdCase {
    std::string id;
    bool ok;
    std::string ns, name;
  };
  // 128 characters is the longest part accepted. The limit holds for each side of the dot
  // separately, so 128 + "." + 128 passes while 129 on either side is refused.
  const std::string long_part(128, 'a');
  // The first dot splits namespace from name, so "a.b.c" gives "a" and "b.c", but an empty piece
  // further on ("pub..x", "pub.x.") is still refused. Blanks around the id are trimmed; blanks,
  // slashes and non-ASCII bytes within it are not accepted.
  const IdCase cases[] = {
      {"pub.ext", true, "pub", "ext"},
      {"  pub.ext\t", true, "pub", "ext"},
      {"a.b.c", true, "a", "b.c"},
      {"my-pub_1.tool-x_2", true, "my-pub_1", "tool-x_2"},
      {long_part + "." + long_part, true, long_part, long_part},
      {long_part + "a.x", false, "", ""},
      {"x." + long_part + "a", false, "", ""},
      {"noid", false, "", ""},
      {".name", false, "", ""},
      {"pub.", false, "", ""},
      {"pub..x", false, "", ""},
      {"pub.x.", false, "", ""},
      {"p\xC3\xA9.x", false, "", ""},
      {"pub.x/y", false, "", ""},
      {"pub.x y", false, "", ""},
  };
  for (const auto& c : cases) {
    auto parts = split_extension_id(c.id);
    // Must be an ASSERT: reading the parts of a failed result, or the error of a good one, would
    // be invalid.
    ASSERT_EQ(parts.has_value(), c.ok) << c.id;
    if (c.ok) {
      EXPECT_EQ(parts->ns, c.ns);
      EXPECT_EQ(parts->name, c.name);
    } else {
      EXPECT_EQ(parts.error().message(), "invalid input: not an extension id: " + c.id);
    }
  }
}

TEST(ExtensionIdRule, EncodesUrlSegmentsByteByByte) {
  EXPECT_EQ(encode_url_segment("1.0.0+build"), "1.0.0%2Bbuild");
  // The tilde stays as it is, while the slash is escaped so that it cannot start a new path
  // segment.
  EXPECT_EQ(encode_url_segment("a b/c&d~e"), "a%20b%2Fc%26d~e");
  EXPECT_EQ(encode_url_segment("\xC3\xA9"), "%C3%A9");
  EXPECT_EQ(encode_url_segment(""), "");
}

TEST(ExtensionRegistryAddress, TakesTheVariableUnlessBlankAndDropsTrailingSlashes) {
  EXPECT_EQ(registry_base_url(std::nullopt), "https://open-vsx.org/api");
  EXPECT_EQ(registry_base_url(std::string(" \t")), "https://open-vsx.org/api");
  EXPECT_EQ(registry_base_url(std::string("http://h:1/api///")), "http://h:1/api");
  // Slashes alone do not count as blank, so the default is not used and stripping leaves an empty
  // address.
  EXPECT_EQ(registry_base_url(std::string("///")), "");
}

TEST(ExtensionVersions, OrderCoresNumericallyAndReleasesAfterPreReleases) {
  struct VersionCase {
    const char* a;
    const char* b;
    std::strong_ordering order;
  };
  using std::strong_ordering;
  // A missing component counts as zero, and so does one that is not wholly a number or is too
  // large: "1.x" equals "1.0", "1.0.1+build" equals "1.0.0" because "1+build" is no number, and
  // the twenty-digit major equals 0. Pre-release tags compare as text, which puts "rc.10" before
  // "rc.9". A bare trailing hyphen already makes a pre-release.
  const VersionCase cases[] = {
      {"1.0.0", "1.0.0-rc1", strong_ordering::greater},
      {"2", "10", strong_ordering::less},
      {"1.0", "1.0.0", strong_ordering::equal},
      {"1.10.0", "1.9.9", strong_ordering::greater},
      {"1.x", "1.0", strong_ordering::equal},
      {"1.0.0-rc.10", "1.0.0-rc.9", strong_ordering::less},
      {"1.2.3-", "1.2.3", strong_ordering::less},
      {"1.0.1+build", "1.0.0", strong_ordering::equal},
      {"+2.0", "2", strong_ordering::equal},
      {"", "0.0.1", strong_ordering::less},
      {"99999999999999999999.1", "0.1", strong_ordering::equal},
  };
  for (const auto& c : cases) EXPECT_EQ(compare_versions(c.a, c.b), c.order) << c.a << " vs " << c.b;
}

TEST(ExtensionRegistryItem, ReadsMembersAndDefaults) {
  // Values of the wrong type or range fall back to defaults: "yes" is no boolean, -5 is no count
  // and 2.5 is no whole number. The integer 4 is a valid rating and comes out as 4.0, and the
  // empty display name is replaced by the name.
  auto item = read_registry_item(nlohmann::json::parse(R"({
    "namespace": "pub", "name": "ext", "version": "1.2.3", "displayName": "", "description": "d",
    "verified": true, "deprecated": "yes", "downloadCount": -5, "averageRating": 4, "reviewCount": 2.5,
    "files": {"icon": "http://h/icon.png"}})"));
  auto json = registry_item_json(item);
  // Comparing the dumped text pins the order of the members as well as their values.
  EXPECT_EQ(json.dump(),
            R"({"id":"pub.ext","namespace":"pub","name":"ext","version":"1.2.3","displayName":"ext","description":"d",)"
            R"("verified":true,"deprecated":false,"downloads":0,"rating":4.0,"reviewCount":0,"iconUrl":"http://h/icon.png"})");
  // An array has no members to read, so each one takes its default; the id is then just the dot
  // between two empty parts.
  auto empty = registry_item_json(read_registry_item(nlohmann::json::array()));
  EXPECT_EQ(empty["id"], ".");
  EXPECT_TRUE(empty["rating"].is_null());
  EXPECT_TRUE(empty["iconUrl"].is_null());
}

TEST(ExtensionRegistryFetch, FallsBackToTheNeutralRecordOnlyWhereItShould) {
  FakeRegistry registry;
  const std::string platform_path = "/api/pub/ext/linux-x64";
  const std::string neutral_path = "/api/pub/ext";
  struct FallbackCase {
    nlohmann::json platform_reply;
    nlohmann::json neutral_reply;
    std::vector<std::string> paths;
    std::string outcome;  // the record's version, or the error message
  };
  // The neutral address is tried after a 404 or an answer with a textual "error", but a 500 ends
  // the lookup at once. An "error" that is not a string, such as 7, is ignored and the record is
  // used.
  const FallbackCase cases[] = {
      {{{"json", {{"version", "1"}}}}, {{"json", {{"version", "2"}}}}, {platform_path}, "1"},
      {{{"status", 404}}, {{"json", {{"version", "2"}}}}, {platform_path, neutral_path}, "2"},
      {{{"status", 500}}, {{"json", {{"version", "2"}}}}, {platform_path},
       "the registry answered 500 for " + registry.api() + "/pub/ext/linux-x64"},
      {{{"json", {{"error", "no such platform"}}}}, {{"json", {{"version", "2"}}}}, {platform_path, neutral_path}, "2"},
      {{{"status", 404}}, {{"json", {{"error", "gone"}}}}, {platform_path, neutral_path}, "not found: pub.ext: gone"},
      {{{"status", 404}}, {{"json", {{"error", 7}, {"version", "3"}}}}, {platform_path, neutral_path}, "3"},
      {{{"status", 404}}, {{"status", 404}}, {platform_path, neutral_path}, "not found: " + registry.api() + "/pub/ext"},
  };
  // Marks where the current case's requests begin, as the registry's path list runs on across
  // cases.
  std::size_t seen = 0;
  for (const auto& c : cases) {
    // Both addresses are scripted in every case, so the recorded paths, not a missing reply, show
    // whether the second was asked.
    registry.script({{platform_path, {c.platform_reply}}, {neutral_path, {c.neutral_reply}}});
    auto record = fetch_extension_meta(registry.service, "pub.ext", std::nullopt);
    std::string outcome = record ? record->value("version", "") : record.error().message();
    EXPECT_EQ(outcome, c.outcome);
    auto paths = registry.paths();
    EXPECT_EQ(std::vector<std::string>(paths.begin() + static_cast<std::ptrdiff_t>(seen), paths.end()), c.paths)
        << c.outcome;
    seen = paths.size();
  }
}

TEST(ExtensionRegistryFetch, SendsTheVersionEncoded) {
  FakeRegistry registry;
  (void)fetch_extension_meta(registry.service, " Pub.Ext ", std::string("1.0.0+build"));
  // The id is trimmed but keeps its capitals, and the version follows the platform as a further
  // segment.
  EXPECT_EQ(registry.paths().front(), "/api/Pub/Ext/linux-x64/1.0.0%2Bbuild");
}

TEST(ExtensionRegistryFetch, BadAnswersGetTheirOwnErrors) {
  FakeRegistry registry;
  const std::uint64_t limit = kRegistryJsonLimit;
  // The brackets balance, so this is valid JSON and is refused for its depth, not its syntax.
  std::string deep(600, '[');
  deep += std::string(600, ']');
  struct BadCase {
    std::string name;
    nlohmann::json reply;
    ErrorKind kind;
    std::string message_start;
  };
  const BadCase cases[] = {
      {"not JSON", {{"body", "<html>"}}, ErrorKind::Network, "the registry sent something that is not JSON ("},
      {"trailing text", {{"body", "{} x"}}, ErrorKind::Network, "the registry sent something that is not JSON ("},
      {"too deep", {{"body", deep}}, ErrorKind::InvalidInput, "invalid input: the registry's answer is nested"},
      {"too large", {{"fill", limit + 1}}, ErrorKind::TooLarge,
       "file is too large to open (16777217 bytes, limit 16777216): " + registry.api() + "/too-large"},
      {"redirect to a file", {{"status", 302}, {"headers", {{"Location", "file:///etc/passwd"}}}}, ErrorKind::Network,
       "could not reach the registry: "},
      {"sixth redirect", {{"status", 302}, {"headers", {{"Location", "/api/sixth-redirect"}}}}, ErrorKind::Network,
       "could not reach the registry: "},
      {"broken body", {{"fill", 100000}, {"break_after", 10}}, ErrorKind::Io, "i/o error: "},
  };
  for (const auto& c : cases) {
    std::string path = "/api/" + c.name;
    // The case name becomes the path: "too large" is served at "/api/too-large". The expected
    // message and the Location of the sixth redirect spell these paths out, so renaming a case
    // means changing them too.
    for (auto& ch : path) ch = ch == ' ' ? '-' : ch;
    registry.script({{path, {c.reply}}});
    auto answer = registry_get_json(registry.origin() + path);
    ASSERT_FALSE(answer) << c.name;
    EXPECT_EQ(answer.error().kind(), c.kind) << c.name << ": " << answer.error().message();
    EXPECT_TRUE(answer.error().message().starts_with(c.message_start)) << c.name << ": " << answer.error().message();
  }
  // Five redirects are followed, the sixth is not.
  auto hops = registry.paths();
  // Six requests are the first one plus five followed redirects, each leading back to the same
  // path.
  EXPECT_EQ(std::count(hops.begin(), hops.end(), "/api/sixth-redirect"), 6);
}

TEST(ExtensionRegistryFetch, AcceptsAnAnswerOfExactlyTheLimit) {
  FakeRegistry registry;
  // The two quotes count towards the body, so limit - 2 letters make it exactly as long as the
  // limit.
  std::string body = "\"" + std::string(kRegistryJsonLimit - 2, 'a') + "\"";
  registry.script({{"/api/big", {{{"body", body}}}}});
  auto answer = registry_get_json(registry.origin() + "/api/big");
  ASSERT_TRUE(answer) << answer.error().message();
  EXPECT_EQ(answer->get<std::string>().size(), kRegistryJsonLimit - 2);
}

TEST(ExtensionRegistryFetch, ClosedPortIsNetwork) {
  ExtensionService service;
  // Relies on nothing listening on this loopback port.
  service.base_url = "http://127.0.0.1:9/api";
  auto record = fetch_extension_meta(service, "pub.ext", std::nullopt);
  ASSERT_FALSE(record);
  EXPECT_EQ(record.error().kind(), ErrorKind::Network);
  EXPECT_TRUE(record.error().message().starts_with("could not reach the registry: ")) << record.error().message();
}

}  // namespace
}  // namespace zuvo::extensions
