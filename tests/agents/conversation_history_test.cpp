// Reading conversations back: Claude Code's own files and our Codex record, from fixture folders.
#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "agents/chat_event.hpp"
#include "agents/claude_conversation.hpp"
#include "agents/claude_history.hpp"
#include "agents/transcript.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::agents {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Shaped as a UUID because `transcript_read_claude` gives an empty result for other ids, as the
// `not-a-uuid` check below shows.
constexpr const char* kConversationId = "0b7c9f1e-3a2d-4e5f-8a9b-1c2d3e4f5a6b";

// Comparing text checks the exact set of fields in a value. Keys come out in alphabetical order,
// so expected strings have to list them that way.
std::vector<std::string> dumped(const std::vector<json>& values) {
  std::vector<std::string> out;
  for (const auto& value : values) out.push_back(compact_json(value));
  return out;
}

// A file of at least `size` bytes made of `line` repeated, ended by one padding line sized so that
// the 24 MiB tail begins at byte `inside` of a line: inside a multi-byte character.
void write_big(const fs::path& file, const std::string& line, std::uint64_t size, std::size_t inside) {
  // Opening without append empties the file, so what an earlier `write` left is gone. The folder
  // must exist already; both callers have made it through `write`.
  std::ofstream out(file, std::ios::binary);
  std::string block;
  while (block.size() < (1 << 20)) block += line;
  // Blocks hold whole lines, so `written` ends as a multiple of the line length, possibly past
  // `size`. The padding sum below relies on that: every line before the padding starts at such a
  // multiple.
  std::uint64_t written = 0;
  for (; written < size; written += block.size()) out << block;
  const std::uint64_t tail = 24ull << 20;
  // The tail starts at `written + pad - tail`, and this picks the pad that gives that offset the
  // remainder `inside`. For a 12-byte line, `inside` 7 and a remainder of 3 for `written - tail`,
  // pad is (7 + 12 - 3) % 12 = 4. The wrapper of the padding line alone takes 9 bytes, so 4 grows
  // by a whole line to 16, which keeps the remainder. `size` must be at least 24 MiB, or the
  // unsigned subtraction wraps.
  std::uint64_t pad = (inside + line.size() - (written - tail) % line.size()) % line.size();
  while (pad < 10) pad += line.size();
  // Six bytes before the padding and three after it, newline included, bring the line to exactly
  // `pad` bytes.
  out << "{\"p\":\"" << std::string(pad - 9, 'p') << "\"}\n";
}

// Members are initialised in the order they are declared: `own` needs `config` and `cwd`, and
// `config` needs `root`, so reordering them breaks the fixture.
struct ClaudeFixture : ::testing::Test {
  zuvo::testing::TempFolder root;
  fs::path config = root / "claude";
  fs::path cwd = "/work/some project";
  fs::path own = config / "projects" / claude_project_slug(cwd);

  // `tail` is written without a newline, which is how a test leaves a half-written last line. The
  // stream is closed by the time the caller has the path, so a read that follows sees the full
  // content.
  fs::path write(const fs::path& folder, const std::vector<std::string>& lines, const std::string& tail = "") {
    fs::create_directories(folder);
    std::ofstream out(folder / (std::string(kConversationId) + ".jsonl"), std::ios::binary);
    for (const auto& line : lines) out << line << "\n";
    out << tail;
    return folder / (std::string(kConversationId) + ".jsonl");
  }
  std::vector<std::string> read(std::optional<std::uint64_t> before = std::nullopt) {
    auto result = transcript_read_claude(config, cwd, kConversationId, before);
    // EXPECT because the ASSERT forms only compile in functions returning void. A failed read is
    // reported here and then counts as an empty list.
    EXPECT_TRUE(result) << result.error().message();
    return result ? dumped(*result) : std::vector<std::string>{};
  }
};

TEST_F(ClaudeFixture, KeepsTheShownLinesInTheirShape) {
  write(own, {
                 R"({"type":"user","message":{"content":"  <command-name>/model</command-name>\n<command-args> opus </command-args>"}})",
                 R"({"type":"user","message":{"content":"<command-message>x</command-message><command-name>/clear</command-name>"}})",
                 R"({"type":"user","message":{"content":[]},"toolUseResult":{"stdout":"ok"}})",
                 R"({"type":"assistant","isMeta":true})",
                 R"({"type":"assistant","isMeta":false,"timestamp":"2025-01-02T03:04:05.5Z"})",
                 R"({"type":"assistant","isSidechain":true})",
                 R"({"type":"assistant","timestamp":"2025-01-02T03:04:05+01:00"})",
                 R"({"type":"system","subtype":"local_command","content":"<local-command-stdout>hi</local-command-stdout>"})",
                 R"({"type":"system","subtype":"local_command","content":"plain"})",
                 R"({"type":"system","subtype":"compact_boundary"})",
                 R"({"type":"summary","summary":"s"})",
                 R"(not json)",
                 R"({"type":7})",
             });
  // Seven of the thirteen lines come back. A slash command's tags collapse to the name and its
  // trimmed arguments, and `toolUseResult` is renamed. `isMeta` drops a line only when true. The
  // `+01:00` time stays as text but gains no `timestampMs`. Local command output needs its stdout
  // tag, so `plain` goes, as do the sidechain line, the summary, the text that is not JSON and the
  // numeric type.
  EXPECT_EQ(read(), (std::vector<std::string>{
                        R"({"message":{"content":"/model opus"},"type":"user"})",
                        R"({"message":{"content":"/clear"},"type":"user"})",
                        R"({"message":{"content":[]},"tool_use_result":{"stdout":"ok"},"type":"user"})",
                        R"({"isMeta":false,"timestamp":"2025-01-02T03:04:05.5Z","timestampMs":1735787045500,"type":"assistant"})",
                        R"({"timestamp":"2025-01-02T03:04:05+01:00","type":"assistant"})",
                        R"({"content":"<local-command-stdout>hi</local-command-stdout>","subtype":"local_command","type":"system"})",
                        R"({"subtype":"compact_boundary","type":"system"})",
                    }));
}

TEST_F(ClaudeFixture, TimestampsBeforeLimitAndTheHalfWrittenLastLine) {
  // The fourth line has neither a newline nor a complete last character (two of its three bytes),
  // so it must be skipped without raising the UTF-8 error that a finished line would.
  write(own,
        {
            R"({"type":"assistant","n":1,"timestamp":"2023-11-14T22:13:19.999Z"})",
            R"({"type":"assistant","n":2,"timestamp":"2023-11-14T22:13:20Z"})",
            R"({"type":"assistant","n":3})",
        },
        "{\"type\":\"assistant\",\"n\":4,\"text\":\"\xE2\x82");
  // 1,700,000,000,000 is 2023-11-14T22:13:20Z.
  EXPECT_EQ(read(1'700'000'000'000), (std::vector<std::string>{
                                         R"({"n":1,"timestamp":"2023-11-14T22:13:19.999Z","timestampMs":1699999999999,"type":"assistant"})",
                                         R"({"n":3,"type":"assistant"})"}));
  // Without a limit the second line returns too: above, its time equalled the limit, and the limit
  // is exclusive. The third has no time and passes either way.
  EXPECT_EQ(read().size(), 3u);
  // Digits past the milliseconds are cut off, `+00:00` counts as UTC, and a time before 1970 or a
  // space in place of the `T` gives no value.
  EXPECT_EQ(claude_timestamp_ms("2025-01-02T03:04:05.123456Z"), 1735787045123u);
  EXPECT_EQ(claude_timestamp_ms("2025-01-02T03:04:05+00:00"), 1735787045000u);
  EXPECT_EQ(claude_timestamp_ms("1969-12-31T23:59:59Z"), std::nullopt);
  EXPECT_EQ(claude_timestamp_ms("2025-01-02 03:04:05Z"), std::nullopt);
}

TEST_F(ClaudeFixture, PagesOfFourThousand) {
  std::vector<std::string> lines;
  for (int i = 0; i < 5000; ++i) {
    // Line `i` is stamped `i` milliseconds after midnight, so no two lines share a time and a page
    // boundary cannot split a tie.
    lines.push_back(fmt::format(R"({{"type":"assistant","n":{},"timestamp":"2025-01-01T00:00:{:02}.{:03}Z"}})", i, i / 1000, i % 1000));
  }
  write(own, lines);
  auto first = transcript_read_claude(config, cwd, kConversationId, std::nullopt).value();
  ASSERT_EQ(first.size(), 4000u);
  EXPECT_EQ(first.front()["n"], 1000);
  auto earlier = transcript_read_claude(config, cwd, kConversationId, first.front()["timestampMs"].get<std::uint64_t>()).value();
  ASSERT_EQ(earlier.size(), 1000u);
  EXPECT_EQ(earlier.front()["n"], 0);
  EXPECT_EQ(earlier.back()["n"], 999);
}

TEST_F(ClaudeFixture, OwnProjectFolderFirstAndOnlyRealIds) {
  write(config / "projects" / "-other", {R"({"type":"assistant","from":"other"})"});
  // Upper case on purpose: the project folder has to be found whatever the case of its name, and
  // preferred to `-other`, which holds the same id.
  write(config / "projects" / ("-WORK-SOME-PROJECT"), {R"({"type":"assistant","from":"own"})"});
  EXPECT_EQ(read(), std::vector<std::string>{R"({"from":"own","type":"assistant"})"});
  // An id of the wrong form and a missing config folder both give an empty success, not an error.
  EXPECT_TRUE(transcript_read_claude(config, cwd, "not-a-uuid", std::nullopt).value().empty());
  EXPECT_TRUE(transcript_read_claude(root / "none", cwd, kConversationId, std::nullopt).value().empty());
}

TEST_F(ClaudeFixture, BrokenUtf8IsAnIoErrorButTheCutFirstLineIsSkipped) {
  // This line is finished by a newline, so its bad byte fails the whole read.
  auto file = write(own, {"{\"type\":\"assistant\",\"t\":\"\xFF\"}"});
  auto broken = transcript_read_claude(config, cwd, kConversationId, std::nullopt);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().kind(), ErrorKind::Io);
  EXPECT_EQ(broken.error().detail(), "stream did not contain valid UTF-8");

  // 30 MiB of lines, each with a three-byte character, so the 24 MiB cut falls inside lines.
  write_big(file, "{\"type\":\"assistant\",\"t\":\"\xE2\x82\xAC\xE2\x82\xAC\"}\n", 30ull << 20, 27);
  // Byte 27 is the last byte of the first three-byte character, which starts at byte 25. The tail
  // therefore opens with a stray continuation byte, which has to go with the cut line instead of
  // failing the read.
  auto tail = transcript_read_claude(config, cwd, kConversationId, std::nullopt);
  ASSERT_TRUE(tail) << tail.error().message();
  EXPECT_EQ(tail->size(), 4000u);
}

struct OwnRecord : ::testing::Test {
  zuvo::testing::TempFolder root;
  fs::path file = root / "chats" / "codex" / (std::string(kConversationId) + ".jsonl");
  void write(const std::string& text) {
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // test reads it.
    std::ofstream(file, std::ios::binary) << text;
  }
};

TEST_F(OwnRecord, BeforeLimitNonObjectsAndTheHalfWrittenLastLine) {
  write("{\"n\":1,\"timestampMs\":1699999999999}\n{\"n\":2,\"timestampMs\":1700000000000}\n{\"n\":3}\n"
        "[1]\n{broken\n{\"n\":4,\"timestampMs\":-1}\n{\"n\":5,\"timestampMs\":1.5}\n{\"n\":6,\"timestampMs\":16");
  // With a limit this reader is stricter than `transcript_read_claude`: an entry needs a
  // non-negative whole `timestampMs` below it. The entry without a time, the array, -1 and 1.5 all
  // go, and so does the one equal to the limit.
  EXPECT_EQ(dumped(transcript_read_own(file, 1'700'000'000'000).value()),
            std::vector<std::string>{R"({"n":1,"timestampMs":1699999999999})"});
  // Without a limit any finished line that parses comes back, even an array. Just `{broken` and
  // the unfinished last line are left out.
  EXPECT_EQ(dumped(transcript_read_own(file, std::nullopt).value()),
            (std::vector<std::string>{R"({"n":1,"timestampMs":1699999999999})", R"({"n":2,"timestampMs":1700000000000})",
                                      R"({"n":3})", "[1]", R"({"n":4,"timestampMs":-1})", R"({"n":5,"timestampMs":1.5})"}));
  EXPECT_TRUE(transcript_read_own(root / "missing.jsonl", std::nullopt).value().empty());
}

TEST_F(OwnRecord, LinesLongerThanAReadAndCarriageReturnsComeBackWhole) {
  const std::string big(200'000, 'x');
  write("{\"n\":1}\r\n{\"big\":\"" + big + "\"}\n\n{\"n\":2}\r\n{\"n\":3,\"big\":\"" + big + "\"}\n");
  auto values = transcript_read_own(file, std::nullopt).value();
  // The blank line between the entries yields no value, so five lines give four.
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[0]["n"], 1);
  EXPECT_EQ(values[1]["big"], big);
  EXPECT_EQ(values[2]["n"], 2);
  EXPECT_EQ(values[3]["n"], 3);
  EXPECT_EQ(values[3]["big"], big);
}

TEST_F(OwnRecord, LastFourThousandAndTheTwentyFourMebibyteTail) {
  std::string text;
  for (int i = 1; i <= 4500; ++i) text += fmt::format("{{\"n\":{}}}\n", i);
  write(text);
  auto values = transcript_read_own(file, std::nullopt).value();
  ASSERT_EQ(values.size(), 4000u);
  // 4500 lines less the 4000 kept leave out 1 to 500.
  EXPECT_EQ(values.front()["n"], 501);
  EXPECT_EQ(values.back()["n"], 4500);

  // Byte 7 is the second byte of the character that starts at byte 6 of this 12-byte line.
  write_big(file, "{\"t\":\"\xE2\x82\xAC\"}\n", 30ull << 20, 7);
  auto tail = transcript_read_own(file, std::nullopt);
  ASSERT_TRUE(tail) << tail.error().message();
  EXPECT_EQ(tail->size(), 4000u);
  // A lead byte followed by a quote is invalid in a finished line, and the good line after it does
  // not rescue the read.
  write("{\"t\":\"\xC3\"}\n{\"t\":1}\n");
  EXPECT_EQ(transcript_read_own(file, std::nullopt).error().detail(), "stream did not contain valid UTF-8");
}

}  // namespace
}  // namespace zuvo::agents
