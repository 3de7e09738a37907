// The preamble built from fixture entries: order, sections, budget and the overflow note.
#include <gtest/gtest.h>

#include "memory/preamble.hpp"
#include "memory_test_support.hpp"

namespace zuvo::memory {
namespace {

using testing::MemoryDb;

const std::string kHeader =
    "Memory from ZUVOFORGE, kept by the user for this work. Verified entries were confirmed by the user or by "
    "ZUVOFORGE's own checks. Unverified entries are what an agent reported earlier and nobody checked: confirm "
    "them before you rely on them.";

MemoryPreamble build(MemoryDb& db, std::optional<std::string> folder, std::optional<std::int64_t> teammate,
                     std::optional<std::string> mission, std::uint32_t budget) {
  auto built = memory_preamble(*db.database().lock(), folder, teammate, mission, budget);
  EXPECT_TRUE(built);
  return built ? *built : MemoryPreamble{};
}

TEST(Preamble, OrdersByKindThenScopeThenId) {
  MemoryDb db;
  auto guess_mission = db.add(MemoryScope::Mission, "m1", MemoryKind::Guess, "mission guess");
  auto note_teammate = db.add(MemoryScope::Agent, "7", MemoryKind::Note, "line one\nline two\nline three");
  auto verified_mission = db.add(MemoryScope::Mission, "M1", MemoryKind::Verified, "mission fact");
  auto verified_folder = db.add(MemoryScope::Workspace, "/w", MemoryKind::Verified, "folder fact");
  auto note_folder = db.add(MemoryScope::Workspace, "/w", MemoryKind::Note, "folder note");
  db.add(MemoryScope::Workspace, "/w", MemoryKind::Note, "turned off", true);
  db.add(MemoryScope::Workspace, "/W", MemoryKind::Note, "another folder");
  db.add(MemoryScope::Agent, "8", MemoryKind::Note, "another teammate");

  auto built = build(db, "/w", 7, "m1", 6000);
  EXPECT_EQ(built.ids, (std::vector<std::int64_t>{verified_folder, verified_mission, note_folder, note_teammate,
                                                  guess_mission}));
  EXPECT_EQ(built.left_out, 0u);
  ASSERT_TRUE(built.text);
  EXPECT_EQ(*built.text, kHeader +
                             "\n\nVerified:\n- [folder] folder fact\n- [mission] mission fact"
                             "\n\nNotes:\n- [folder] folder note\n- [teammate] line one\n  line two\n  line three"
                             "\n\nUnverified (reported by an agent, not checked):\n- [mission] mission guess");
}

// An entry stored before a redaction rule existed reaches no agent with what the rule now finds.
TEST(Preamble, EntriesStoredBeforeARuleAreRedactedOnTheWay) {
  MemoryDb db;
  auto old_entry = db.add(MemoryScope::Workspace, "/w", MemoryKind::Note, "placeholder");
  auto current = db.add(MemoryScope::Workspace, "/w", MemoryKind::Note, "key [REDACTED: GitHub token] kept");
  const std::string disguised = "use gh\u200Bp_a1B2c3D4e5F6g7H8i9J0KLMNOP and https://ada:hunter2@example.com";
  {
    auto locked = db.database().lock();
    ASSERT_TRUE(locked->exec("UPDATE memory_entries SET text = '" + disguised + "' WHERE id = " +
                             std::to_string(old_entry)));
  }
  auto built = build(db, "/w", std::nullopt, std::nullopt, 6000);
  EXPECT_EQ(built.ids, (std::vector<std::int64_t>{old_entry, current}));
  ASSERT_TRUE(built.text);
  EXPECT_EQ(*built.text, kHeader +
                             "\n\nNotes:\n- [folder] use [REDACTED: GitHub token] and "
                             "https://ada:[REDACTED: Address password]@example.com"
                             "\n- [folder] key [REDACTED: GitHub token] kept");
}

TEST(Preamble, NothingGivesNoText) {
  MemoryDb db;
  db.add(MemoryScope::Workspace, "/w", MemoryKind::Note, "off", true);
  auto built = build(db, "/w", 999, "unknown", 6000);
  EXPECT_FALSE(built.text);
  EXPECT_TRUE(built.ids.empty());
  EXPECT_EQ(built.left_out, 0u);
  EXPECT_EQ(nlohmann::ordered_json(built).dump(), R"({"text":null,"ids":[],"leftOut":0})");
}

TEST(Preamble, BudgetBoundaries) {
  // A one-character note of the folder needs the header, "\n\nNotes:" and "\n- [folder] x": 261
  // characters within the budget less 120.
  struct Case {
    std::uint32_t budget;
    bool written;
  } cases[] = {{0, false}, {300, false}, {360, false}, {380, false}, {381, true}};
  for (const auto& c : cases) {
    MemoryDb db;
    db.add(MemoryScope::Workspace, "/w", MemoryKind::Note, "x");
    db.add(MemoryScope::Workspace, "/w", MemoryKind::Note, "yy");
    auto built = build(db, "/w", std::nullopt, std::nullopt, c.budget);
    EXPECT_EQ(built.text.has_value(), c.written) << c.budget;
    EXPECT_EQ(built.ids.size(), c.written ? 1u : 0u) << c.budget;
    EXPECT_EQ(built.left_out, c.written ? 1u : 2u) << c.budget;
    if (c.written) {
      EXPECT_EQ(*built.text, kHeader + "\n\nNotes:\n- [folder] x\n\n(1 more entry did not fit and was left out.)");
    }
  }
}

TEST(Preamble, LongEntrySkippedShortOneWritten) {
  MemoryDb db;
  auto long_one = std::string(1500, 'L');
  db.add(MemoryScope::Workspace, "/w", MemoryKind::Verified, long_one);
  db.add(MemoryScope::Workspace, "/w", MemoryKind::Verified, long_one);
  auto short_one = db.add(MemoryScope::Workspace, "/w", MemoryKind::Verified, "short");
  auto built = build(db, "/w", std::nullopt, std::nullopt, 1000);
  EXPECT_EQ(built.ids, std::vector<std::int64_t>{short_one});
  EXPECT_EQ(built.left_out, 2u);
  ASSERT_TRUE(built.text);
  EXPECT_TRUE(built.text->ends_with("\n- [folder] short\n\n(2 more entries did not fit and were left out.)"));
}

TEST(Preamble, CountsCharactersNotBytes) {
  MemoryDb db;
  // 20 three-byte characters: 8 + 12 + 20 = 40 characters beside the header's 240.
  std::string euros;
  for (int i = 0; i < 20; ++i) euros += "\u20AC";
  db.add(MemoryScope::Workspace, "/w", MemoryKind::Note, euros);
  EXPECT_TRUE(build(db, "/w", std::nullopt, std::nullopt, 400).text);
  EXPECT_FALSE(build(db, "/w", std::nullopt, std::nullopt, 399).text);
}

}  // namespace
}  // namespace zuvo::memory
