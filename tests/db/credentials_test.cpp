#include "db/credentials.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "db/credentials_chunked.hpp"
#include "platform/secret_store.hpp"
#include "test_paths.hpp"

namespace zuvo {
namespace {

// Tests against the keyring need the private D-Bus session that scripts/test starts; without one
// they are skipped, and scripts/with-keyring refuses to run when that session has no usable keyring.
#define REQUIRE_KEYRING()                                                                     \
  do {                                                                                        \
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no D-Bus session bus";     \
  } while (0)

// Each test writes under a prefix of its own so parallel runs never meet.
class PrefixScope {
 public:
  explicit PrefixScope(std::string_view test)
      : prefix_(fmt::format("zuvo-test-{}-{}", ::getpid(), test)) {
    ::setenv("ZUVO_CREDENTIAL_PREFIX", prefix_.c_str(), 1);
  }
  ~PrefixScope() { ::unsetenv("ZUVO_CREDENTIAL_PREFIX"); }
  const std::string& prefix() const { return prefix_; }

 private:
  std::string prefix_;
};

std::string read_or_fail(std::string_view name) {
  auto value = credential_read(name);
  if (!value) return "<error " + value.error().message() + ">";
  return value->value_or("<none>");
}

TEST(CredentialStore, NameAndSizeRules) {
  struct Case {
    std::string name;
    bool valid;
  } cases[] = {
      {std::string(300, 'n'), true},
      {"mcp/srv/env/API_KEY", true},
      {"ext/pub.ext/k\xC3\xA9y", true},
      {std::string(301, 'n'), false},
      {"", false},
      {"line\nbreak", false},
      {"tab\tname", false},
      {"del\x7f", false},
      {"c1\xC2\x85", false},  // U+0085
      {"bad\xFF", false},
  };
  for (const auto& c : cases) {
    auto checked = credential_check(c.name, 0);
    EXPECT_EQ(checked.has_value(), c.valid) << c.name;
    if (c.valid) continue;
    // Read and delete check the name before they reach the keyring.
    for (auto error : {credential_check(c.name, 0).error(), credential_save(c.name, "v").error(),
                       credential_read(c.name).error(), credential_delete(c.name).error()}) {
      EXPECT_EQ(error.kind(), ErrorKind::InvalidInput);
      EXPECT_EQ(error.message(), "invalid input: invalid secret name");
    }
  }
  EXPECT_TRUE(credential_check("n", 2560));
  auto too_long = credential_check("n", 2561);
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().message(),
            "invalid input: the value is 2561 bytes; the credential store holds at most 2560");
  // The name is tested first.
  EXPECT_EQ(credential_check("", 9999).error().message(), "invalid input: invalid secret name");
}

TEST(CredentialStore, PrefixRules) {
  struct Case {
    const char* env;
    std::string target;
  } cases[] = {
      {nullptr, "ZUVOFORGE/github-token"},
      {"", "ZUVOFORGE/github-token"},
      {"  ", "ZUVOFORGE/github-token"},
      {"\t\n", "ZUVOFORGE/github-token"},
      {"Test", "Test/github-token"},
      {" Test ", " Test /github-token"},  // used unchanged, not trimmed
      {"bad\xFF", "ZUVOFORGE/github-token"},
  };
  for (const auto& c : cases) {
    if (c.env) ::setenv("ZUVO_CREDENTIAL_PREFIX", c.env, 1);
    else ::unsetenv("ZUVO_CREDENTIAL_PREFIX");
    EXPECT_EQ(credential_target("github-token"), c.target) << (c.env ? c.env : "(unset)");
  }
  ::unsetenv("ZUVO_CREDENTIAL_PREFIX");
}

TEST(CredentialStore, RoundTripReplaceAndDeleteInKeyring) {
  REQUIRE_KEYRING();
  PrefixScope scope("round-trip");

  EXPECT_EQ(read_or_fail("github-token"), "<none>");
  EXPECT_TRUE(credential_delete("github-token"));  // nothing there counts as deleted

  ASSERT_TRUE(credential_save("github-token", "gho_first"));
  EXPECT_EQ(read_or_fail("github-token"), "gho_first");
  ASSERT_TRUE(credential_save("github-token", "gho_second"));
  EXPECT_EQ(read_or_fail("github-token"), "gho_second");
  // The item is found by its full name, prefix included.
  auto raw = platform::secret_lookup(scope.prefix() + "/github-token");
  ASSERT_TRUE(raw && *raw);
  EXPECT_EQ(**raw, "gho_second");

  // A value over the limit is refused and the earlier one stays.
  std::string at_limit(2560, 'x');
  auto refused = credential_save("github-token", at_limit + "y");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::InvalidInput);
  EXPECT_EQ(read_or_fail("github-token"), "gho_second");
  ASSERT_TRUE(credential_save("github-token", at_limit));
  EXPECT_EQ(read_or_fail("github-token"), at_limit);

  ASSERT_TRUE(credential_save("voice/groq-api-key", ""));
  EXPECT_EQ(read_or_fail("voice/groq-api-key"), "");  // empty, not none
  ASSERT_TRUE(credential_save("mcp/srv/env/KEY", std::string("with\0nul \xE2\x82\xAC", 13)));
  EXPECT_EQ(read_or_fail("mcp/srv/env/KEY"), std::string("with\0nul \xE2\x82\xAC", 13));

  // Bytes another program stored that are not UTF-8 read back as U+FFFD.
  ASSERT_TRUE(platform::secret_store(scope.prefix() + "/foreign", "a\xFF" "b"));
  EXPECT_EQ(read_or_fail("foreign"), "a\xEF\xBF\xBD" "b");

  for (const char* name : {"github-token", "voice/groq-api-key", "mcp/srv/env/KEY", "foreign"}) {
    EXPECT_TRUE(credential_delete(name));
    EXPECT_EQ(read_or_fail(name), "<none>");
  }
}

TEST(CredentialStore, ChunkedSecretsInKeyring) {
  REQUIRE_KEYRING();
  PrefixScope scope("chunks");
  const std::string name = "ext/pub.ext/token";
  auto read_chunked = [&]() -> std::string {
    auto value = credential_read_chunked(name);
    if (!value) return "<error " + value.error().message() + ">";
    return value->value_or("<none>");
  };
  auto chunk = [&](int i) { return read_or_fail(fmt::format("{}#{}", name, i)); };

  // Up to the limit a value is stored plainly; one byte more makes three chunks.
  ASSERT_TRUE(credential_save_chunked(name, std::string(2560, 'a')));
  EXPECT_EQ(read_or_fail(name), std::string(2560, 'a'));
  EXPECT_EQ(chunk(0), "<none>");
  std::string over = std::string(2561, 'b');
  ASSERT_TRUE(credential_save_chunked(name, over));
  EXPECT_EQ(read_or_fail(name), std::string(kChunkMarker) + "3");
  EXPECT_EQ(chunk(0).size(), 1280u);
  EXPECT_EQ(chunk(2), "b");
  EXPECT_EQ(read_chunked(), over);

  // Multi-byte characters are never cut at a chunk border.
  std::string mixed;
  while (mixed.size() < 2561) mixed += "a\xE2\x82\xAC";  // "a€"
  ASSERT_TRUE(credential_save_chunked(name, mixed));
  EXPECT_EQ(read_chunked(), mixed);
  for (int i = 0; i < 3; ++i) {
    auto chunk_text = chunk(i);
    EXPECT_LE(chunk_text.size(), kChunkBytes);
    EXPECT_TRUE(g_utf8_validate(chunk_text.data(), static_cast<gssize>(chunk_text.size()), nullptr)) << i;
  }

  // A short value that looks like a header is chunked, so it reads back unchanged.
  std::string lookalike = std::string(kChunkMarker) + "7";
  ASSERT_TRUE(credential_save_chunked(name, lookalike));
  EXPECT_EQ(read_or_fail(name), std::string(kChunkMarker) + "1");
  EXPECT_EQ(read_chunked(), lookalike);

  // 64 chunks fit; 65 are refused and the value before stays readable.
  std::string largest(kChunkBytes * kChunksMax, 'c');
  ASSERT_TRUE(credential_save_chunked(name, largest));
  EXPECT_EQ(read_chunked(), largest);
  auto refused = credential_save_chunked(name, largest + "c");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "invalid input: the secret is too large");
  EXPECT_EQ(read_chunked(), largest);

  // Replacing a chunked value with a short one removes every old chunk.
  ASSERT_TRUE(credential_save_chunked(name, "short"));
  EXPECT_EQ(read_chunked(), "short");
  EXPECT_EQ(chunk(0), "<none>");
  EXPECT_EQ(chunk(63), "<none>");

  // A header with a missing chunk reads as none; a header "+2" counts two chunks.
  ASSERT_TRUE(credential_save(name, std::string(kChunkMarker) + "+2"));
  ASSERT_TRUE(credential_save(name + "#0", "x"));
  EXPECT_EQ(read_chunked(), "<none>");
  ASSERT_TRUE(credential_save(name + "#1", "y"));
  EXPECT_EQ(read_chunked(), "xy");
  ASSERT_TRUE(credential_delete_chunked(name));
  EXPECT_EQ(chunk(0), "<none>");
  EXPECT_EQ(chunk(1), "<none>");
  EXPECT_EQ(read_chunked(), "<none>");
}

TEST(CredentialStore, HeaderRecognition) {
  std::string marker(kChunkMarker);
  struct Case {
    std::string stored;
    std::optional<std::uint64_t> count;
  } cases[] = {
      {marker + "3", 3},      {marker + "+2", 2},  {marker + "0", 0},
      {marker + "-2", {}},    {marker + "+", {}},  {marker, {}},
      {marker + "3x", {}},    {marker + " 3", {}}, {"zuvo-chunks:3", {}},
      {marker + "18446744073709551616", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(chunk_header_count(c.stored), c.count) << c.stored.substr(1);
}

// Runs this test binary again, in child mode, after `launcher` (a command that runs its arguments),
// and gives back what it printed.
std::string run_child(const std::string& launcher) {
  std::string command = fmt::format(
      "ZUVO_CREDENTIAL_CHILD=1 {} /proc/{}/exe --gtest_filter=CredentialStore.FailsClearlyWithoutKeyring 2>&1",
      launcher, ::getpid());
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
    ::pclose(pipe);
  }
  return output;
}

TEST(CredentialStore, FailsClearlyWithoutKeyring) {
  if (std::getenv("ZUVO_CREDENTIAL_CHILD")) {
    // In the child: each operation answers at once, without crashing; print what it answered.
    ::unsetenv("ZUVO_CREDENTIAL_PREFIX");
    auto print = [](const char* what, const Status& status) {
      std::printf("CHILD %s: %s\n", what, status ? "ok" : status.error().message().c_str());
    };
    print("save", credential_save("github-token", "v"));
    auto read = credential_read("github-token");
    print("read", read ? Status{} : Status(fail(read.error())));
    print("delete", credential_delete("github-token"));
    return;
  }
  struct Case {
    std::string launcher;
    std::string reason;  // what every operation reports after "could not <action> the value: "
  } cases[] = {
      {"env DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus", "the Secret Service cannot be reached: "},
      // A private session whose keyring is locked: reported at once, never a password prompt.
      {ZUVO_SOURCE_DIR + "/tests/fixtures/locked-keyring", "the keyring is locked; unlock it and try again"},
  };
  for (const auto& c : cases) {
    auto output = run_child(c.launcher);
    for (const char* action : {"save", "read", "delete"}) {
      auto line = fmt::format("CHILD {0}: the keyring (Secret Service) could not {0} the value: {1}", action, c.reason);
      EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
    }
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
  }
}

}  // namespace
}  // namespace zuvo
