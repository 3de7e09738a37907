// Extensions' secrets through their commands, on the keyring of scripts/with-keyring.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fmt/format.h>

#include "db/credentials.hpp"
#include "db/credentials_chunked.hpp"
#include "exthost/secrets.hpp"
#include "support/scoped_env.hpp"
#include "workspace/workspace_fixture.hpp"

namespace zuvo::exthost {
namespace {

using testing::message;

#define REQUIRE_KEYRING()                                                                 \
  do {                                                                                    \
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no D-Bus session bus"; \
  } while (0)

struct SecretsHarness {
  testing::ScopedEnvVar prefix;
  testing::WorkspaceApp app;
  explicit SecretsHarness(std::string_view test)
      : prefix("ZUVO_CREDENTIAL_PREFIX", fmt::format("zuvo-test-{}-{}", ::getpid(), test).c_str()) {}

  commands::Reply set(const std::string& id, const std::string& key, const std::string& value) {
    return app.run("exthost_secret_set", {{"extensionId", id}, {"key", key}, {"value", value}});
  }
  // The stored text, "<none>" for null, or the error's message.
  std::string get(const std::string& id, const std::string& key) {
    auto reply = app.run("exthost_secret_get", {{"extensionId", id}, {"key", key}});
    if (!reply.ok) return "<" + message(reply) + ">";
    return reply.value.is_null() ? "<none>" : reply.value.get<std::string>();
  }
  commands::Reply remove(const std::string& id, const std::string& key) {
    return app.run("exthost_secret_delete", {{"extensionId", id}, {"key", key}});
  }
};

std::string three_byte_run(std::size_t bytes) {
  std::string out;
  while (out.size() + 3 <= bytes) out += "\u20ac";
  while (out.size() < bytes) out += "a";
  return out;
}

TEST(ExtHostSecrets, NamesAndTheirRules) {
  EXPECT_EQ(extension_secret_name("My.Extension_1-x", "Token").value(), "ext/my.extension_1-x/Token");
  EXPECT_EQ(extension_secret_name("p", "a#").value(), "ext/p/a#");
  EXPECT_EQ(extension_secret_name("p", "#1x").value(), "ext/p/#1x");
  const std::pair<std::string, std::string> refused[] = {
      {"", "k"},          {"a b", "k"},       {"a/b", "k"},         {"\u00e9t\u00e9", "k"},
      {std::string(201, 'a'), "k"},         {"p", ""},            {"p", "line\nbreak"},
      {"p", "del\x7f"},   {"p", "c1\u0085"},  {"p", std::string(201, 'k')},
      // It would name chunk 0 of the key "a".
      {"p", "a#0"},       {"p", "k#12"},      {"p", "#7"},
  };
  for (const auto& [id, key] : refused) {
    auto name = extension_secret_name(id, key);
    ASSERT_FALSE(name) << id << " / " << key;
    EXPECT_EQ(name.error().message(), "invalid input: invalid secret name") << id << " / " << key;
  }
  // 200 characters are counted as characters, not bytes.
  EXPECT_TRUE(extension_secret_name("p", std::string(200, 'k')));
  std::string wide;
  for (int i = 0; i < 200; ++i) wide += "\u00e9";
  EXPECT_TRUE(extension_secret_name("p", wide));
}

TEST(ExtHostSecrets, ValuesAtTheirLimits) {
  REQUIRE_KEYRING();
  SecretsHarness h("exthost-limits");
  EXPECT_EQ(h.get("pub.ext", "never"), "<none>");
  EXPECT_TRUE(h.remove("pub.ext", "never").ok);

  const std::string values[] = {
      "",
      std::string(2560, 'a'),
      std::string(2561, 'b'),
      std::string(81920, 'c'),
      three_byte_run(2561),
      // A 3-byte character straddling each 1,280-byte border.
      std::string(1279, 'd') + three_byte_run(2000),
      std::string(kChunkMarker) + "7",
  };
  for (const auto& value : values) {
    ASSERT_TRUE(h.set("Pub.Ext", "token", value).ok) << value.size();
    EXPECT_EQ(h.get("pub.ext", "token"), value) << value.size();
  }
  // Ids differ only in case: one secret. Keys differ in case: two.
  ASSERT_TRUE(h.set("pub.ext", "Token", "other").ok);
  EXPECT_EQ(h.get("PUB.EXT", "Token"), "other");
  EXPECT_EQ(h.get("pub.ext", "token"), values[6]);

  // One byte more than 64 chunks hold: refused, and the value before stays.
  ASSERT_TRUE(h.set("pub.ext", "token", values[3]).ok);
  auto refused = h.set("pub.ext", "token", std::string(81921, 'c'));
  EXPECT_EQ(message(refused), "invalid input: the secret is too large");
  EXPECT_EQ(h.get("pub.ext", "token"), values[3]);

  // A chunk key of its own is refused before anything is touched.
  EXPECT_EQ(message(h.set("pub.ext", "token#0", "x")), "invalid input: invalid secret name");
  EXPECT_EQ(h.get("pub.ext", "token"), values[3]);

  // A name of 298 bytes: chunks up to "#9" fit the store's 300, "#63" does not. A value that needs
  // them is refused before the old value goes.
  std::string long_key;
  for (int i = 0; i < 86; ++i) long_key += "\u00e9";
  long_key += std::string(114, 'k');
  ASSERT_EQ(std::string("ext/pub.ext/").size() + long_key.size(), 298u);
  ASSERT_TRUE(h.set("pub.ext", long_key, std::string(2561, 'e')).ok);
  EXPECT_EQ(message(h.set("pub.ext", long_key, std::string(81920, 'f'))), "invalid input: invalid secret name");
  EXPECT_EQ(h.get("pub.ext", long_key), std::string(2561, 'e'));
  EXPECT_TRUE(h.remove("pub.ext", long_key).ok);

  EXPECT_TRUE(h.remove("pub.ext", "token").ok);
  EXPECT_EQ(h.get("pub.ext", "token"), "<none>");
  EXPECT_EQ(credential_read("ext/pub.ext/token#0").value(), std::nullopt);
}

TEST(ExtHostSecrets, ForgedHeadersNeverLoop) {
  REQUIRE_KEYRING();
  SecretsHarness h("exthost-forged");
  const std::string name = "ext/pub.ext/token";
  // A header no store writes: past 64 chunks it is not followed, even where every chunk it names
  // is there, and a delete touches at most 64 chunks.
  for (int i = 0; i <= 64; ++i) ASSERT_TRUE(credential_save(fmt::format("{}#{}", name, i), "x"));
  ASSERT_TRUE(credential_save(name, std::string(kChunkMarker) + "65"));
  EXPECT_EQ(h.get("pub.ext", "token"), "<none>");
  ASSERT_TRUE(credential_save(name, std::string(kChunkMarker) + "18446744073709551615"));
  EXPECT_EQ(h.get("pub.ext", "token"), "<none>");
  EXPECT_TRUE(h.remove("pub.ext", "token").ok);
  EXPECT_EQ(credential_read(name).value(), std::nullopt);
  EXPECT_EQ(credential_read(name + "#63").value(), std::nullopt);
  EXPECT_EQ(credential_read(name + "#64").value(), "x");
  EXPECT_TRUE(credential_delete(name + "#64"));

  // "+2" counts two chunks; "-2", "+" and nothing are ordinary values.
  ASSERT_TRUE(credential_save(name + "#0", "ab"));
  ASSERT_TRUE(credential_save(name + "#1", "cd"));
  ASSERT_TRUE(credential_save(name, std::string(kChunkMarker) + "+2"));
  EXPECT_EQ(h.get("pub.ext", "token"), "abcd");
  for (const char* rest : {"-2", "+", ""}) {
    ASSERT_TRUE(credential_save(name, std::string(kChunkMarker) + rest));
    EXPECT_EQ(h.get("pub.ext", "token"), std::string(kChunkMarker) + rest) << rest;
  }
  EXPECT_TRUE(h.remove("pub.ext", "token").ok);
  EXPECT_TRUE(credential_delete(name + "#0"));
  EXPECT_TRUE(credential_delete(name + "#1"));
}

}  // namespace
}  // namespace zuvo::exthost
