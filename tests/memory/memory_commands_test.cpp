// The memory commands as the page calls them: audit rows, the event, scopes and the listing.
#include <gtest/gtest.h>

#include "filesystem/recording_hub.hpp"
#include "memory_test_support.hpp"

namespace zuvo::memory {
namespace {

using zuvo::testing::message;
using zuvo::testing::outcome;

// The app with a database, a folder to open and a hub that records events. No folder is open at
// the start, and some tests rely on that.
struct MemoryWorld : testing::MemoryDb {
  zuvo::testing::TempDir root;
  std::shared_ptr<zuvo::testing::RecordingHub> hub = std::make_shared<zuvo::testing::RecordingHub>();
  // The hub is set before any command runs, so no event is missed.
  MemoryWorld() { app.app->set_event_hub(hub); }

  std::string folder() { return root.path().string(); }
  // Gives each row as "action|target|detail" in the order written. Joining with NULL gives NULL in
  // SQL, hence the `ifnull`: a missing detail shows as an empty last part, as in
  // "memory.delete|1|". The filter leaves out rows of other commands, such as the saving of a
  // teammate.
  std::vector<std::string> audit() {
    auto locked = database().lock();
    auto statement = locked->prepare("SELECT action || '|' || ifnull(target, '') || '|' || ifnull(detail, '') "
                                     "FROM audit_log WHERE action LIKE 'memory.%' ORDER BY id").value();
    std::vector<std::string> rows;
    while (statement.step().value()) rows.push_back(statement.column_text(0));
    return rows;
  }
  // Returns a value, so it can use EXPECT but not ASSERT, which needs a void function. The
  // teammate goes through the real command and the new id comes from its answer.
  std::int64_t teammate(const std::string& name) {
    auto saved = app.run("roster_save", {{"teammate", {{"id", nullptr}, {"name", name}, {"engine", "claude"}}}});
    EXPECT_TRUE(saved.ok) << saved.value.dump();
    return saved.value["id"].get<std::int64_t>();
  }
  // Writes the row straight into the table, so no mission has to run. `id` and `mission_folder`
  // are pasted into the SQL and must not hold a single quote. `created` decides the place in the
  // listing.
  void mission(const std::string& id, const std::string& mission_folder, std::int64_t created) {
    auto locked = database().lock();
    ASSERT_TRUE(locked->exec(
        "INSERT INTO vantor_missions (id, repo_root, folder, objective, state, planner, worker, max_parallel, "
        "max_rounds, verify_timeout_secs, allow_uncommitted, created_ms, updated_ms) VALUES ('" +
        id + "', '/r', '" + mission_folder + "', 'objective', 'done', 'claude', 'claude', 1, 1, 60, 0, " +
        std::to_string(created) + ", 0)"));
  }
};

TEST(MemoryCommands, EachChangeWritesOneAuditRowAndOneEvent) {
  MemoryWorld world;
  // Workspace entries belong to the open folder; without this call the add fails with NoWorkspace.
  world.app.open({world.root.path()});
  auto added = world.app.run("memory_add", {{"scope", "workspace"}, {"scopeId", "/elsewhere"}, {"kind", "note"},
                                            {"text", "Use npm. ghp_a1B2c3D4e5F6g7H8i9J0KLMN"}});
  ASSERT_TRUE(added.ok) << added.value.dump();
  auto id = added.value["entry"]["id"].get<std::int64_t>();
  EXPECT_EQ(added.value["entry"]["scopeId"], world.folder());  // scopeId is ignored for the folder
  // The token is replaced before the entry is stored, and the answer counts the replacements by
  // kind.
  EXPECT_EQ(added.value["entry"]["text"], "Use npm. [REDACTED: GitHub token]");
  EXPECT_EQ(added.value["redacted"].dump(), R"({"GitHub token":1})");

  auto updated = world.app.run("memory_update", {{"id", id}, {"kind", "verified"}, {"text", "Use npm."}});
  ASSERT_TRUE(updated.ok);
  // The counts cover this call's text, not the entry's past: the new text has no secret, so they
  // are empty.
  EXPECT_EQ(updated.value["redacted"].dump(), "{}");
  EXPECT_EQ(updated.value["entry"]["kind"], "verified");
  EXPECT_TRUE(world.app.run("memory_set_disabled", {{"id", id}, {"disabled", true}}).ok);
  EXPECT_TRUE(world.app.run("memory_set_disabled", {{"id", id}, {"disabled", false}}).ok);
  EXPECT_TRUE(world.app.run("memory_delete", {{"id", id}}).ok);
  EXPECT_TRUE(world.app.run("memory_delete", {{"id", id}}).ok);  // unknown: still null

  // Add and update note scope and kind, the others just the id. The entry's text is in none of the
  // rows. The second delete finds nothing but still succeeds and leaves a row.
  EXPECT_EQ(world.audit(), (std::vector<std::string>{"memory.add|workspace|note", "memory.update|workspace|verified",
                                                     "memory.disable|" + std::to_string(id) + "|",
                                                     "memory.enable|" + std::to_string(id) + "|",
                                                     "memory.delete|" + std::to_string(id) + "|",
                                                     "memory.delete|" + std::to_string(id) + "|"}));
  auto events = world.hub->payloads("memory-changed");
  // Six successful calls: add, update, disable, enable and two deletes. The null payload says no
  // more than that something changed, so a listener has to read the list again.
  EXPECT_EQ(events.size(), 6u);
  for (const auto& payload : events) EXPECT_TRUE(payload.is_null());
}

TEST(MemoryCommands, FailuresWriteAndAnnounceNothing) {
  MemoryWorld world;
  struct Case {
    const char* command;
    nlohmann::json args;
    // An empty `text` means that just the kind of error is checked.
    std::string kind, text;
  } cases[] = {
      {"memory_add", {{"scope", "workspace"}, {"kind", "note"}, {"text", "x"}}, "NoWorkspace", ""},
      {"memory_add", {{"scope", "agent"}, {"scopeId", nullptr}, {"kind", "note"}, {"text", "x"}}, "InvalidInput",
       "a teammate's memory needs the teammate"},
      {"memory_add", {{"scope", "agent"}, {"scopeId", " 1"}, {"kind", "note"}, {"text", "x"}}, "InvalidInput",
       "a teammate's memory needs the teammate"},
      {"memory_add", {{"scope", "agent"}, {"scopeId", "+"}, {"kind", "note"}, {"text", "x"}}, "InvalidInput",
       "a teammate's memory needs the teammate"},
      {"memory_add", {{"scope", "agent"}, {"scopeId", "99999999999999999999"}, {"kind", "note"}, {"text", "x"}},
       "InvalidInput", "a teammate's memory needs the teammate"},
      {"memory_add", {{"scope", "agent"}, {"scopeId", "42"}, {"kind", "note"}, {"text", "x"}}, "NotFound",
       "teammate 42"},
      {"memory_add", {{"scope", "mission"}, {"kind", "note"}, {"text", "x"}}, "InvalidInput",
       "a mission's memory needs the mission"},
      {"memory_add", {{"scope", "mission"}, {"scopeId", "m9"}, {"kind", "note"}, {"text", "x"}}, "NotFound",
       "there is no VANTOR mission m9"},
      {"memory_update", {{"id", 5}, {"kind", "note"}, {"text", "x"}}, "NotFound", "memory entry 5"},
      {"memory_update", {{"id", 5}, {"kind", "note"}, {"text", " "}}, "InvalidInput", "a memory entry needs some text"},
      {"memory_set_disabled", {{"id", 5}, {"disabled", true}}, "NotFound", "memory entry 5"},
  };
  // No folder is open in this test, which is what makes the first case fail. The teammate ids "
  // 1", "+" and the twenty-digit number are not valid ids and give InvalidInput, while "42" is
  // well formed and fails later, as NotFound. For entry 5, which does not exist, blank text gives
  // InvalidInput: the text is checked before the entry is looked up.
  for (const auto& c : cases) {
    auto answer = world.app.run(c.command, c.args);
    EXPECT_EQ(outcome(answer), c.kind) << c.command << " " << c.args.dump();
    if (!c.text.empty()) {
      EXPECT_NE(message(answer).find(c.text), std::string::npos) << message(answer);
    }
  }
  // A word outside its list is refused while the arguments are read.
  EXPECT_FALSE(world.app.run("memory_add", {{"scope", "team"}, {"kind", "note"}, {"text", "x"}}).ok);
  EXPECT_FALSE(world.app.run("memory_update", {{"id", 1}, {"kind", "fact"}, {"text", "x"}}).ok);
  // Checked once after all the failures, so a single stray row, event or entry from any of them
  // would show.
  EXPECT_TRUE(world.audit().empty());
  EXPECT_TRUE(world.hub->payloads("memory-changed").empty());
  EXPECT_EQ(world.count(), 0);
}

TEST(MemoryCommands, TeammateIdsAreStoredPlain) {
  MemoryWorld world;
  auto ann = world.teammate("Ann");
  // With id 1 this is "001", and the second form below is "+1"; both must be stored as "1". Kept
  // as written, they would split one teammate's memory over several scope ids.
  auto padded = "00" + std::to_string(ann);
  auto added = world.app.run("memory_add", {{"scope", "agent"}, {"scopeId", padded}, {"kind", "note"}, {"text", "t"}});
  ASSERT_TRUE(added.ok) << added.value.dump();
  EXPECT_EQ(added.value["entry"]["scopeId"], std::to_string(ann));
  auto plus = world.app.run("memory_add", {{"scope", "agent"}, {"scopeId", "+" + std::to_string(ann)}, {"kind", "note"},
                                           {"text", "t"}});
  ASSERT_TRUE(plus.ok);
  EXPECT_EQ(plus.value["entry"]["scopeId"], std::to_string(ann));
}

TEST(MemoryCommands, ListingHoldsFolderTeammatesThenMissionsNewestFirst) {
  MemoryWorld world;
  auto ann = world.teammate("Ann");
  auto teammate_only = world.app.run("memory_add", {{"scope", "agent"}, {"scopeId", std::to_string(ann)},
                                                    {"kind", "note"}, {"text", "teammate"}});
  ASSERT_TRUE(teammate_only.ok);
  // With no folder open the listing still works: the folder is null and the teammate's entry is
  // there, since it belongs to no folder.
  auto closed = world.app.run("memory_list");
  ASSERT_TRUE(closed.ok);
  EXPECT_TRUE(closed.value["folder"].is_null());
  ASSERT_EQ(closed.value["entries"].size(), 1u);

  world.app.open({world.root.path()});
  // The last argument is the creation time, so "new" at 2 must come before "old" at 1, against the
  // order in which they are added.
  world.mission("old", world.folder(), 1);
  world.mission("new", world.folder(), 2);
  world.mission("other", "/somewhere/else", 3);
  world.mission("cased", world.folder() + "X", 4);
  // A mission of another folder can be given an entry, but "of other" must not turn up in this
  // folder's listing.
  for (const char* mission : {"old", "new", "other"}) {
    ASSERT_TRUE(world.app.run("memory_add", {{"scope", "mission"}, {"scopeId", mission}, {"kind", "guess"},
                                             {"text", std::string("of ") + mission}}).ok);
  }
  ASSERT_TRUE(world.app.run("memory_add", {{"scope", "workspace"}, {"kind", "verified"}, {"text", "folder"}}).ok);
  // Id 1 is the teammate's entry, the first one added to an empty table.
  ASSERT_TRUE(world.app.run("memory_set_disabled", {{"id", 1}, {"disabled", true}}).ok);
  auto listing = world.app.run("memory_list");
  ASSERT_TRUE(listing.ok);
  EXPECT_EQ(listing.value["folder"], world.folder());
  std::vector<std::string> texts;
  for (const auto& entry : listing.value["entries"]) texts.push_back(entry["text"]);
  // The folder's entry was added last and still comes first, so the groups count before the age of
  // the entries.
  EXPECT_EQ(texts, (std::vector<std::string>{"folder", "teammate", "of new", "of old"}));
  // Index 1 is the teammate's entry: a disabled entry stays in the listing and carries its flag.
  EXPECT_TRUE(listing.value["entries"][1]["disabled"].get<bool>());
}

TEST(MemoryCommands, PreviewUsesTheOpenFolder) {
  MemoryWorld world;
  // Called without arguments and without a folder: the answer has null text and no ids rather than
  // an error.
  auto none = world.app.run("memory_preview");
  ASSERT_TRUE(none.ok);
  EXPECT_EQ(none.value.dump(), R"({"text":null,"ids":[],"leftOut":0})");
  world.app.open({world.root.path()});
  auto added = world.app.run("memory_add", {{"scope", "workspace"}, {"kind", "note"}, {"text", "Run npm test."}});
  ASSERT_TRUE(added.ok);
  auto preview = world.app.run("memory_preview", {{"profileId", nullptr}, {"missionId", nullptr}});
  ASSERT_TRUE(preview.ok);
  // Just the ending is compared, so the wording before the notes can change freely. The scope
  // stands in brackets before the text.
  EXPECT_TRUE(preview.value["text"].get<std::string>().ends_with("\n\nNotes:\n- [folder] Run npm test."));
  // The ids name the entries used in the text, here the one just added.
  EXPECT_EQ(preview.value["ids"].dump(), "[" + added.value["entry"]["id"].dump() + "]");
}

}  // namespace
}  // namespace zuvo::memory
