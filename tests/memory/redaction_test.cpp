// The redaction of keys, tokens and passwords in memory texts, by one table of cases.
#include <gtest/gtest.h>

#include "memory/redaction.hpp"

namespace zuvo::memory {
namespace {

struct Case {
  const char* name;
  std::string text;
  std::string expected;
  RedactionCounts counts;
};

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

const std::string kKey20 = "a1B2c3D4e5F6g7H8i9J0";  // 20 key characters
const std::string kAnthropic = "sk-ant-api03-" + kKey20 + "xyz";
const std::string kGitHub = "ghp_" + kKey20 + "KLMNOPQRSTUVWXYZ";
const std::string kAws = "AKIAIOSFODNN7EXAMPLE";
const std::string kGoogle35 = "AIza" + std::string("SyD-abcdefghijklmnopqrstuvwxyz01234");
const std::string kGoogleDash = "AIza" + std::string("SyDabcdefghijklmnopqrstuvwxyz01234-");

std::vector<Case> cases() {
  return {
      {"anthropic key", "key " + kAnthropic + " end", "key [REDACTED: Anthropic key] end", {{"Anthropic key", 1}}},
      {"anthropic prefix inside a word", "xsk-ant-" + kKey20, "xsk-ant-" + kKey20, {}},
      {"openai project key", "sk-proj-" + kKey20, "[REDACTED: OpenAI-style key]", {{"OpenAI-style key", 1}}},
      {"openai plain key", "use sk-" + kKey20 + "!", "use [REDACTED: OpenAI-style key]!", {{"OpenAI-style key", 1}}},
      {"openai key too short", "sk-" + kKey20.substr(0, 19), "sk-" + kKey20.substr(0, 19), {}},
      {"github token", "token: " + kGitHub, "token: [REDACTED: GitHub token]", {{"GitHub token", 1}}},
      {"github fine-grained", "github_pat_" + kKey20, "[REDACTED: GitHub token]", {{"GitHub token", 1}}},
      {"github unknown prefix", "ghx_" + kKey20, "ghx_" + kKey20, {}},
      {"aws key", "id=" + kAws + ".", "id=[REDACTED: AWS access key].", {{"AWS access key", 1}}},
      {"aws key running on", kAws + "X", kAws + "X", {}},
      {"google key", "k " + kGoogle35 + " k", "k [REDACTED: Google API key] k", {{"Google API key", 1}}},
      {"google key ending in a dash", kGoogleDash + " next", "[REDACTED: Google API key] next", {{"Google API key", 1}}},
      {"google key too short", kGoogle35.substr(0, 38) + " ", kGoogle35.substr(0, 38), {}},
      {"slack token", "xoxb-1234567890-abc", "[REDACTED: Slack token]", {{"Slack token", 1}}},
      {"slack unknown letter", "xoxz-1234567890-abc", "xoxz-1234567890-abc", {}},
      {"bearer keeps the scheme", "Authorization: Bearer " + repeat('t', 40),
       "Authorization: Bearer [REDACTED: Bearer token]", {{"Bearer token", 1}}},
      {"bearer in lower case", "authorization: bearer " + kKey20 + "==", "authorization: bearer [REDACTED: Bearer token]",
       {{"Bearer token", 1}}},
      {"bearer after a no-break space", "Bearer\u00A0" + repeat('t', 30), "Bearer\u00A0[REDACTED: Bearer token]",
       {{"Bearer token", 1}}},
      {"bearer with a short value", "Bearer abc", "Bearer abc", {}},
      {"private key between text",
       "before\n-----BEGIN RSA PRIVATE KEY-----\nMIIEow\nAAAA\n-----END RSA PRIVATE KEY-----\nafter",
       "before\n[REDACTED: Private key]\nafter", {{"Private key", 1}}},
      {"public key block stays", "-----BEGIN PUBLIC KEY-----\nMII\n-----END PUBLIC KEY-----",
       "-----BEGIN PUBLIC KEY-----\nMII\n-----END PUBLIC KEY-----", {}},
      {"password keeps the quotes", "password = \"hunter2hunter\"", "password = \"[REDACTED: Assigned secret]\"",
       {{"Assigned secret", 1}}},
      {"password of seven characters", "password = \"hunter2\"", "password = \"hunter2\"", {}},
      {"api key with a dash", "API-KEY: abcdefgh1234", "API-KEY: [REDACTED: Assigned secret]", {{"Assigned secret", 1}}},
      {"prefixed names", "DB_PASSWORD=s3cretpass\nPGPASSWORD=s3cretpass\nAWS_SECRET_ACCESS_KEY=wJalrXUtnFEMI\n"
                         "client_secret: abcdefgh1",
       "DB_PASSWORD=[REDACTED: Assigned secret]\nPGPASSWORD=[REDACTED: Assigned secret]\n"
       "AWS_SECRET_ACCESS_KEY=[REDACTED: Assigned secret]\nclient_secret: [REDACTED: Assigned secret]",
       {{"Assigned secret", 4}}},
      {"json forms", "{\"password\": \"hunter2hunter\", \"api_key\":\"abcdefgh12\"}",
       "{\"password\": \"[REDACTED: Assigned secret]\", \"api_key\":\"[REDACTED: Assigned secret]\"}",
       {{"Assigned secret", 2}}},
      {"a word that only contains token", "tokenizer: bert-base-uncased", "tokenizer: bert-base-uncased", {}},
      {"assigned key keeps its own label", "api_key = " + kAnthropic, "api_key = [REDACTED: Anthropic key]",
       {{"Anthropic key", 1}}},
      {"letter before a key", "\u00E9" + kGitHub, "\u00E9" + kGitHub, {}},
      {"letter before a name", "\u00E9password=abcdefgh1", "\u00E9password=abcdefgh1", {}},
      {"two keys, counts by label", kGitHub + " " + kAws + " " + kGitHub,
       "[REDACTED: GitHub token] [REDACTED: AWS access key] [REDACTED: GitHub token]",
       {{"AWS access key", 1}, {"GitHub token", 2}}},
      {"nothing secret", "Use npm, not yarn.", "Use npm, not yarn.", {}},
  };
}

TEST(Redaction, TableOfCases) {
  for (const auto& c : cases()) {
    auto clean = memory_clean_text(c.text);
    ASSERT_TRUE(clean) << c.name << ": " << clean.error().detail();
    EXPECT_EQ(clean->text, c.expected) << c.name;
    EXPECT_EQ(clean->redacted, c.counts) << c.name;
    // Idempotent: the rule over its own output changes and counts nothing.
    auto again = memory_clean_text(clean->text);
    ASSERT_TRUE(again) << c.name;
    EXPECT_EQ(again->text, clean->text) << c.name;
    EXPECT_TRUE(again->redacted.empty()) << c.name;
  }
}

TEST(Redaction, CountsListInLabelOrder) {
  auto clean = memory_clean_text("password=abcdefgh1 " + kAws + " xoxb-1234567890-abc");
  ASSERT_TRUE(clean);
  std::vector<std::string> labels;
  for (const auto& [label, count] : clean->redacted) labels.push_back(label);
  EXPECT_EQ(labels, (std::vector<std::string>{"AWS access key", "Assigned secret", "Slack token"}));
}

struct RuleCase {
  const char* name;
  std::string text;
  std::optional<std::string> expected;  // none: refused with `error`
  std::string error;
};

TEST(TextRule, LineEndsTrimLimitsAndControls) {
  const std::string three_bytes = "\u20AC";
  std::string max_chars, over;
  for (int i = 0; i < 2000; ++i) max_chars += three_bytes;
  over = max_chars + three_bytes;
  std::vector<RuleCase> table = {
      {"CR LF and lone CR", "\r\n\none\r\ntwo\rthree\t!\n\n", "one\ntwo\nthree\t!", ""},
      {"only white space", " \t\r\n\u00A0 ", std::nullopt, "a memory entry needs some text"},
      {"2000 three-byte characters", max_chars, max_chars, ""},
      {"2001 characters", over, std::nullopt, "a memory entry is at most 2000 characters"},
      {"trimming counts first", "  " + max_chars + "  ", max_chars, ""},
      {"vertical tab", "a\vb", std::nullopt, "a memory entry cannot contain control characters"},
      {"form feed", "a\fb", std::nullopt, "a memory entry cannot contain control characters"},
      {"NUL", std::string("a\0b", 3), std::nullopt, "a memory entry cannot contain control characters"},
      {"DEL", "a\x7F" "b", std::nullopt, "a memory entry cannot contain control characters"},
      {"U+0080", "a\u0080b", std::nullopt, "a memory entry cannot contain control characters"},
      {"U+009F", "a\u009Fb", std::nullopt, "a memory entry cannot contain control characters"},
      {"U+00A0 is not a control", "a\u00A0b", "a\u00A0b", ""},
  };
  for (const auto& c : table) {
    auto clean = memory_clean_text(c.text);
    if (c.expected) {
      ASSERT_TRUE(clean) << c.name << ": " << clean.error().detail();
      EXPECT_EQ(clean->text, *c.expected) << c.name;
    } else {
      ASSERT_FALSE(clean) << c.name;
      EXPECT_EQ(clean.error().kind(), ErrorKind::InvalidInput) << c.name;
      EXPECT_EQ(clean.error().detail(), c.error) << c.name;
    }
  }
}

TEST(TextRule, RedactedTextMayPassTheLimit) {
  std::string text;
  for (int i = 0; i < 95; ++i) text += kAws + " ";  // 1995 characters
  auto clean = memory_clean_text(text);
  ASSERT_TRUE(clean);
  EXPECT_GT(clean->text.size(), 2000u);
  EXPECT_EQ(clean->redacted.at("AWS access key"), 95u);
}

}  // namespace
}  // namespace zuvo::memory
