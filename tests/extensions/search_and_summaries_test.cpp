/*
 * Runs searches, detail pages, grouped summaries and icon loading against a FakeRegistry scripted
 * by path. Results are checked together with the recorded requests where those show what the
 * result cannot: how the query was built, how fetches were grouped and whether an icon came from
 * the cache. The icon cache belongs to the registry's service object and lasts through a test, so
 * the order of calls matters there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/base64.hpp"
#include "extensions/fake_registry.hpp"
#include "extensions/search.hpp"
#include "extensions/summaries.hpp"

namespace zuvo::extensions {
namespace {

using testing::FakeRegistry;

nlohmann::json record(const std::string& ns, const std::string& name) {
  return {{"namespace", ns}, {"name", name}, {"version", "1.0.0"}};
}

TEST(ExtensionSearch, BuildsTheSearchUrlFromTextOffsetAndSize) {
  FakeRegistry registry;
  // The 5 is not a record, yet it still yields an item, with the id "." of an empty one, so the
  // page keeps as many items as the answer had.
  registry.script({{"/api/-/search", {{{"json", {{"totalSize", 3}, {"extensions", {record("a", "b"), 5}}}}}}}});
  struct SearchCase {
    std::string query;
    std::optional<std::uint64_t> offset, size;
    std::string sent;
  };
  // The size defaults to 50 and is kept within 1 to 100, so 0 is sent as 1 and 1000 as 100; the
  // offset passes unchanged. A blank query is left out altogether and sorts by downloads instead
  // of relevance.
  const SearchCase cases[] = {
      {"  python  ", std::nullopt, std::nullopt,
       "/api/-/search?size=50&offset=0&sortBy=relevance&sortOrder=desc&includeAllVersions=false&query=python"},
      {"a b/c&d", 5000000, 0,
       "/api/-/search?size=1&offset=5000000&sortBy=relevance&sortOrder=desc&includeAllVersions=false&query=a%20b%2Fc%26d"},
      {" \t ", std::nullopt, 1000, "/api/-/search?size=100&offset=0&sortBy=downloadCount&sortOrder=desc"},
      {std::string(200, 'q'), 0, 20,
       "/api/-/search?size=20&offset=0&sortBy=relevance&sortOrder=desc&includeAllVersions=false&query=" +
           std::string(200, 'q')},
  };
  for (const auto& c : cases) {
    auto page = search_registry(registry.service, c.query, c.offset, c.size);
    ASSERT_TRUE(page) << page.error().message();
    EXPECT_EQ(registry.paths().back(), c.sent);
    EXPECT_EQ((*page)["total"], 3);
    EXPECT_EQ((*page)["offset"], c.offset.value_or(0));
    ASSERT_EQ((*page)["items"].size(), 2u);
    EXPECT_EQ((*page)["items"][1]["id"], ".");
  }
  auto before = registry.paths().size();
  // The length is checked before trimming: without its last blank this query has the 200
  // characters accepted above. The unchanged path count then shows that nothing was sent.
  auto refused = search_registry(registry.service, std::string(200, 'q') + " ", 0, 20);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "invalid input: the search is too long");
  EXPECT_EQ(registry.paths().size(), before);
}

TEST(ExtensionDetails, GathersRecordFilesAndVersions) {
  FakeRegistry registry;
  const std::string files = registry.api() + "/pub/ext/1.0.0/file/";
  nlohmann::json full = record("pub", "ext");
  full["files"] = {{"readme", files + "README.md"}, {"changelog", files + "CHANGELOG.md"}, {"manifest", files + "package.json"}};
  // "latest" is an alias and is dropped from the result. The rest is sorted newest first by
  // version order, not as text, so 1.10.0 comes before 1.9.0.
  full["allVersions"] = {{"latest", "x"}, {"1.0.0", "x"}, {"1.10.0", "x"}, {"1.9.0", "x"}, {"2.0.0-pre", "x"}};
  full["namespaceDisplayName"] = "Publisher";
  // The second dependency lacks its "extension" and is skipped, which leaves only "a.b".
  full["dependencies"] = {{{"namespace", "a"}, {"extension", "b"}}, {{"namespace", "c"}}};
  // Each file has a different flaw, and none of them fails the whole call. The readme ends in a
  // byte that is not UTF-8 and gets a replacement character; the changelog, one byte over 8 MiB,
  // and the unparsable manifest become null.
  registry.script({
      {"/api/pub/ext/linux-x64", {{{"json", full}}}},
      {"/api/pub/ext/1.0.0/file/README.md", {{{"body_hex", "23204869ff"}}}},
      {"/api/pub/ext/1.0.0/file/CHANGELOG.md", {{{"fill", (8 << 20) + 1}}}},
      {"/api/pub/ext/1.0.0/file/package.json", {{{"body", "{not json"}}}},
  });
  auto details = extension_details(registry.service, "pub.ext");
  ASSERT_TRUE(details) << details.error().message();
  EXPECT_EQ((*details)["readme"], "# Hi\xEF\xBF\xBD");
  EXPECT_TRUE((*details)["changelog"].is_null());
  EXPECT_TRUE((*details)["manifest"].is_null());
  EXPECT_EQ((*details)["fileBase"], files);
  EXPECT_EQ((*details)["publisher"], "Publisher");
  EXPECT_EQ((*details)["versions"], nlohmann::json({"2.0.0-pre", "1.10.0", "1.9.0", "1.0.0"}));
  EXPECT_EQ((*details)["dependencies"], nlohmann::json({"a.b"}));
  std::vector<std::string> keys;
  for (const auto& [key, value] : details->items()) keys.push_back(key);
  // Pins the number of members and, with the two checks below, part of their order; adding a
  // member to the details means updating these.
  EXPECT_EQ(keys.size(), 27u);
  EXPECT_EQ(keys[12], "publisher");
  EXPECT_EQ(keys.back(), "manifest");

  auto bad = extension_details(registry.service, "noid");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind(), ErrorKind::InvalidInput);
}

TEST(ExtensionInfo, FetchesSixAtATimeInOrderWithNullForUnknown) {
  FakeRegistry registry;
  nlohmann::json routes = nlohmann::json::object();
  std::vector<std::string> ids;
  for (int i = 1; i <= 7; ++i) {
    std::string name = "e" + std::to_string(i);
    routes["/api/pub/" + name + "/linux-x64"] = {{{"json", record("pub", name)}, {"delay", 0.3}}};
    ids.push_back("pub." + name);
  }
  // The second insertion counts on this one. The list becomes e1, e2, unknown, e3, noid, e4, e5,
  // e6, e7, so the two bad ids take places in the first group of six.
  ids.insert(ids.begin() + 2, "pub.unknown");  // 404 at both addresses
  ids.insert(ids.begin() + 4, "noid");         // refused before any request
  registry.script(routes);
  auto items = fetch_extensions_parallel(registry.service, ids);
  ASSERT_TRUE(items);
  // A failed id keeps its slot as an empty entry, so results can be matched to ids by index.
  ASSERT_EQ(items->size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (ids[i] == "pub.unknown" || ids[i] == "noid") {
      EXPECT_FALSE((*items)[i]) << ids[i];
    } else {
      ASSERT_TRUE((*items)[i]) << ids[i];
      EXPECT_EQ((*items)[i]->id, ids[i]);
    }
  }
  // The ids at positions 6 to 8 (e5 to e7) form the second group: none of them starts before every request of
  // the first group has been answered, which is no earlier than its start and its delay.
  double first_group_end = 0;
  // Starts above any real time, so the first request of the second group replaces it.
  double second_group_start = 1e300;
  for (const auto& request : registry.requests()) {
    std::string path = request["path"];
    // Index 10 is the character right after "/api/pub/e", so this works for single digits only.
    // Requests for "pub.unknown" give 0 and count for neither group.
    int number = path.starts_with("/api/pub/e") ? path[10] - '0' : 0;
    if (number >= 5) second_group_start = std::min(second_group_start, request["start"].get<double>());
    else if (number >= 1) first_group_end = std::max(first_group_end, request["start"].get<double>() + 0.3);
  }
  EXPECT_GE(second_group_start, first_group_end);

  // Repeated ids count one by one: 200 copies of the same id are allowed, 201 are not.
  EXPECT_TRUE(check_info_ids(std::vector<std::string>(200, "a.b")));
  EXPECT_EQ(check_info_ids(std::vector<std::string>(201, "a.b")).error().message(),
            "invalid input: too many extensions at once");
}

TEST(ExtensionIcon, RefusesOtherOriginsAndCachesDataUrls) {
  FakeRegistry registry;
  const std::string host_port = registry.origin().substr(std::string("http://").size());
  struct OriginCase {
    std::string url;
    bool same;
  };
  // Scheme, host and port must all match, while the path is free. The comparison is exact, so
  // "HTTP" differs from "http", and an address without the port differs too.
  const OriginCase origins[] = {
      {registry.api() + "/pub/ext/icon.png", true},
      {registry.origin() + "/elsewhere/icon.png", true},
      {"https://" + host_port + "/api/icon.png", false},
      {"HTTP://" + host_port + "/api/icon.png", false},
      {"http://127.0.0.2" + host_port.substr(host_port.find(':')) + "/api/icon.png", false},
      {"http://127.0.0.1/api/icon.png", false},
  };
  for (const auto& c : origins) {
    EXPECT_EQ(url_origin(c.url) == url_origin(registry.service.base_url), c.same) << c.url;
  }
  auto refused = registry_icon(registry.service, origins[3].url);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "invalid input: not a registry file: " + origins[3].url);

  struct TypeCase {
    std::string path;
    nlohmann::json type;
    std::string media;
  };
  // An image type in the reply wins, without its parameters. Otherwise the URL's ending decides,
  // in either case, and PNG is the last resort. In the final case the query string hides the
  // ".svg" ending, so it becomes PNG.
  const TypeCase types[] = {
      {"/api/a/logo.svg", "image/svg+xml; charset=utf-8", "image/svg+xml"},
      {"/api/a/icon.PNG", "application/octet-stream", "image/png"},
      {"/api/a/logo.svg", "application/octet-stream", "image/svg+xml"},
      {"/api/b/logo.svg", nullptr, "image/svg+xml"},
      {"/api/a/icon.bin", "application/octet-stream", "image/png"},
      {"/api/a/logo.svg?v=2", "text/plain", "image/png"},
  };
  for (const auto& c : types) {
    // Two cases share one URL; without this the later one would be answered from the cache and its
    // own type never looked at.
    registry.service.icon_cache.clear();
    registry.script({{c.path, {{{"body", "<svg/>"}, {"type", c.type}}}}});
    auto data_url = registry_icon(registry.service, registry.origin() + c.path);
    ASSERT_TRUE(data_url) << c.path << ": " << data_url.error().message();
    EXPECT_EQ(*data_url, "data:" + c.media + ";base64," + base64_encode("<svg/>")) << c.path;
  }

  registry.script({{"/api/c/icon.png", {{{"body", "png"}}}}, {"/api/big.png", {{{"fill", (4 << 20) + 1}}}}});
  auto before = registry.paths().size();
  auto first = registry_icon(registry.service, registry.origin() + "/api/c/icon.png");
  auto second = registry_icon(registry.service, registry.origin() + "/api/c/icon.png");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
  // Two calls but one request: the second answer came from the cache.
  EXPECT_EQ(registry.paths().size(), before + 1);

  auto too_big = registry_icon(registry.service, registry.origin() + "/api/big.png");
  ASSERT_FALSE(too_big);
  EXPECT_EQ(too_big.error().size(), (4u << 20) + 1);
  auto missing = registry_icon(registry.service, registry.origin() + "/api/missing.png");
  auto missing_again = registry_icon(registry.service, registry.origin() + "/api/missing.png");
  ASSERT_FALSE(missing_again);
  EXPECT_EQ(missing_again.error().kind(), ErrorKind::NotFound);
  // The four requests are one for the cached icon, one for the oversized one and two for the
  // missing one.
  EXPECT_EQ(registry.paths().size(), before + 4);  // failures are never cached
}

}  // namespace
}  // namespace zuvo::extensions
