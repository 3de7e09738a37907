/*
 * Feeds JSON texts to parse_manifest and checks both outcomes: the version, notes, url and
 * signature taken from a good manifest, and the exact error text for a bad one.
 */
#include <gtest/gtest.h>

#include "update/manifest.hpp"

namespace zuvo::update {
namespace {

TEST(UpdateManifest, PlatformEntryOrSingleDownload) {
  // Both platform entries are complete; the linux-x86_64 one must be picked although it comes
  // second.
  auto from_platforms = parse_manifest(R"({"version":"2.0.0","notes":"Fixes","pub_date":"x","platforms":{
      "windows-x86_64":{"url":"https://h/w.zip","signature":"W"},
      "linux-x86_64":{"url":"https://h/l.zip","signature":"L"}}})");
  ASSERT_TRUE(from_platforms) << from_platforms.error();
  EXPECT_EQ(from_platforms->version, "2.0.0");
  EXPECT_EQ(from_platforms->notes, "Fixes");
  EXPECT_EQ(from_platforms->url, "https://h/l.zip");
  EXPECT_EQ(from_platforms->signature, "L");

  // Without `platforms` the top-level url and signature count, `name` stands in for a missing
  // `version`, and notes of whitespace alone become nullopt.
  auto single = parse_manifest(R"({"name":"2.0.0","notes":" \n\t ","url":"https://h/s.zip","signature":"S"})");
  ASSERT_TRUE(single) << single.error();
  EXPECT_EQ(single->version, "2.0.0");
  EXPECT_EQ(single->notes, std::nullopt);
  EXPECT_EQ(single->url, "https://h/s.zip");
}

TEST(UpdateManifest, BadManifestsGiveTheUpdaterTexts) {
  // 600 balanced brackets are well-formed JSON, so the depth limit of 512 is what refuses them,
  // not the syntax.
  std::string deep = std::string(600, '[') + std::string(600, ']');
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"not json", "Could not fetch a valid release JSON from the remote"},
      {"[1]", "Could not fetch a valid release JSON from the remote"},
      {deep, "The update manifest is nested more than 512 levels deep"},
      {R"({"url":"https://h/a","signature":"s"})", "the `version` field was not set on the updater response"},
      {R"({"version":"2.0.0","platforms":{"windows-x86_64":{"url":"https://h/a","signature":"s"}}})",
       "the platform `linux-x86_64` was not found on the response `platforms` object"},
      {R"({"version":"2.0.0","signature":"s"})", "the `url` field was not set on the updater response"},
      {R"({"version":"2.0.0","platforms":{"linux-x86_64":{"url":"https://h/a"}}})",
       "the `signature` field was not set on the updater response"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_manifest(c.text);
    // The cut keeps a failure message short: `deep` alone is 1200 characters.
    ASSERT_FALSE(parsed) << c.text.substr(0, 60);
    EXPECT_EQ(parsed.error(), c.error);
  }
}

}  // namespace
}  // namespace zuvo::update
