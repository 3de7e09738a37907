// The roster commands and the store under them: every check of a saved teammate, deletion with its
// runs and memory, the runs listing and the first end of a run.
#include <gtest/gtest.h>

#include "db/database_test_support.hpp"
#include "roster/agent_runs.hpp"
#include "workspace/workspace_fixture.hpp"

namespace zuvo::roster {
namespace {

using zuvo::testing::message;
using zuvo::testing::outcome;
using zuvo::testing::query_int;

// The fixture of each test below: a test app with a fresh store, and short ways into it. `save`
// and `make` go through the roster_save command, while `count` and `add_run` use the database
// directly.
struct Roster {
  zuvo::testing::WorkspaceApp app;

  commands::Reply save(nlohmann::json teammate) { return app.run("roster_save", {{"teammate", std::move(teammate)}}); }
  // Creates a teammate with the fewest fields and returns its id. A null id asks for a new row, as
  // a missing one does in the tables below. A refused save is reported through EXPECT, since
  // ASSERT cannot be used in a function that returns a value; the caller then goes on with id 0.
  std::int64_t make(const std::string& name, const std::string& engine = "claude") {
    auto saved = save({{"id", nullptr}, {"name", name}, {"engine", engine}});
    EXPECT_TRUE(saved.ok) << saved.value.dump();
    return saved.ok ? saved.value["id"].get<std::int64_t>() : 0;
  }
  // The lock is a temporary that lives until the whole return expression is done, so the query
  // runs under it.
  std::int64_t count(const std::string& sql) { return query_int(*app.state->db->lock(), sql); }
  // Writes the run by plain SQL so that a test can choose its start time. Only four columns are
  // set, so the run has no end, exit code or task.
  std::int64_t add_run(std::int64_t profile, std::int64_t started) {
    auto locked = app.state->db->lock();
    auto statement = locked->prepare("INSERT INTO agent_runs (profile_id, engine, cwd, started_ms) VALUES (?1, 'claude', '/w', ?2)").value();
    EXPECT_TRUE(statement.bind(1, profile).bind(2, started).run());
    // Read under the same lock as the insert, so no other insert can slip in between and change
    // the id.
    return locked->last_insert_rowid();
  }
};

// `n` copies of `one`. The default é takes two bytes in UTF-8, so 40 of them are 80 bytes: the
// accepted name of 40 shows that the limit counts characters and not bytes.
std::string chars(std::size_t n, const std::string& one = "\u00E9") {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += one;
  return out;
}

TEST(RosterSave, ChecksEveryFieldInOrder) {
  // Limits come in pairs, the last value accepted and the first refused: 120 + 1 + 119 makes a
  // folder of 240, and one more "b" makes 241. An empty `text` on an "ok" case means that only the
  // acceptance is checked.
  struct Case {
    const char* name;
    nlohmann::json teammate;
    std::string kind;  // "ok" or the error kind
    std::string text;  // the error text, or the saved field to look at as "key=value"
  } cases[] = {
      {"name trimmed", {{"name", "  Rex  "}, {"engine", "claude"}}, "ok", "name=Rex"},
      {"name of 40", {{"name", chars(40)}, {"engine", "claude"}}, "ok", "name=" + chars(40)},
      {"name of 41", {{"name", chars(41)}, {"engine", "claude"}}, "InvalidInput", "The name is longer than 40 characters"},
      {"blank name", {{"name", " \t "}, {"engine", "claude"}}, "InvalidInput", "The name is required"},
      {"name on two lines", {{"name", "a\nb"}, {"engine", "claude"}}, "InvalidInput",
       "The name must be a single line without control characters"},
      {"role with a tab", {{"name", "R1"}, {"role", "a\tb"}, {"engine", "claude"}}, "InvalidInput",
       "The role must be a single line without control characters"},
      {"role of 61", {{"name", "R2"}, {"role", chars(61)}, {"engine", "claude"}}, "InvalidInput",
       "The role is longer than 60 characters"},
      {"engine trimmed", {{"name", "R3"}, {"engine", " codex "}}, "ok", "engine=codex"},
      {"engine in capitals", {{"name", "R4"}, {"engine", "Codex"}}, "InvalidInput", "unknown engine: Codex"},
      {"brief CR LF", {{"name", "R5"}, {"engine", "codex"}, {"brief", " a\r\nb \r\n"}}, "ok", "brief=a\nb"},
      {"brief of 12000", {{"name", "R6"}, {"engine", "claude"}, {"brief", chars(12000, "b")}}, "ok", ""},
      {"brief of 12001", {{"name", "R7"}, {"engine", "claude"}, {"brief", chars(12001, "b")}}, "InvalidInput",
       "the brief is longer than 12000 characters"},
      {"brief with a lone CR", {{"name", "R8"}, {"engine", "claude"}, {"brief", "a\rb"}}, "InvalidInput",
       "the brief contains control characters"},
      {"brief of spaces for aider", {{"name", "R9"}, {"engine", "aider"}, {"brief", "   "}}, "ok", "brief="},
      {"model with a space", {{"name", "R10"}, {"engine", "codex"}, {"model", "gpt 5"}}, "InvalidInput",
       "not a model name: gpt 5"},
      {"folder backslashes", {{"name", "F1"}, {"engine", "claude"}, {"folder", " src\\ lib \\"}}, "ok",
       "folder=src/lib"},
      {"folder dot parts", {{"name", "F2"}, {"engine", "claude"}, {"folder", "./a/./b/"}}, "ok", "folder=a/b"},
      {"folder lone dot", {{"name", "F3"}, {"engine", "claude"}, {"folder", "."}}, "ok", "folder="},
      {"folder three dots", {{"name", "F4"}, {"engine", "claude"}, {"folder", "..."}}, "ok", "folder=..."},
      {"folder drive letter", {{"name", "F5"}, {"engine", "claude"}, {"folder", "C:\\src"}}, "InvalidInput",
       "the folder must be relative to the workspace root: C:\\src"},
      {"folder absolute", {{"name", "F6"}, {"engine", "claude"}, {"folder", "/etc"}}, "InvalidInput",
       "the folder must be relative to the workspace root: /etc"},
      {"folder network", {{"name", "F7"}, {"engine", "claude"}, {"folder", "\\\\server\\share"}}, "InvalidInput",
       "the folder must be relative to the workspace root: \\\\server\\share"},
      {"folder up", {{"name", "F8"}, {"engine", "claude"}, {"folder", "a/../b"}}, "InvalidInput",
       "the folder must stay inside the workspace: a/../b"},
      {"folder question mark", {{"name", "F9"}, {"engine", "claude"}, {"folder", "a/ b? /c"}}, "InvalidInput",
       "not a valid folder name: b?"},
      {"folder control", {{"name", "F10"}, {"engine", "claude"}, {"folder", "a\x01"}}, "InvalidInput",
       "not a valid folder name: a\x01"},
      {"folder of 240", {{"name", "F11"}, {"engine", "claude"}, {"folder", chars(120, "a") + "/" + chars(119, "b")}},
       "ok", ""},
      {"folder of 241", {{"name", "F12"}, {"engine", "claude"}, {"folder", chars(120, "a") + "/" + chars(120, "b")}},
       "InvalidInput", "the folder path is too long"},
      {"unknown id", {{"id", 777}, {"name", "Ghost"}, {"engine", "claude"}}, "NotFound", "teammate 777"},
  };
  // All cases share one store, so each accepted name must differ from the others, or the later
  // save would be refused as a duplicate.
  Roster roster;
  for (const auto& c : cases) {
    auto answer = roster.save(c.teammate);
    ASSERT_EQ(outcome(answer), c.kind) << c.name << ": " << answer.value.dump();
    if (c.kind != "ok") {
      // A search and not an equality, because the message also carries a prefix for its kind, such
      // as "invalid input: ".
      EXPECT_NE(message(answer).find(c.text), std::string::npos) << c.name << ": " << message(answer);
    } else if (!c.text.empty()) {
      // Splits at the first "=": "folder=src/lib" looks at the key `folder` and expects "src/lib".
      // With nothing after the sign, as in "folder=", the saved field must be an empty string.
      auto eq = c.text.find('=');
      EXPECT_EQ(answer.value[c.text.substr(0, eq)], c.text.substr(eq + 1)) << c.name;
    }
  }
  // Only the accepted ones were written, each with one audit row.
  EXPECT_EQ(roster.count("SELECT COUNT(*) FROM agent_profiles"), 11);
  // 11 of the 28 cases are "ok". A new accepted case above raises both counts by one; a refused
  // one must leave both tables as they were.
  EXPECT_EQ(roster.count("SELECT COUNT(*) FROM audit_log WHERE action = 'roster.create'"), 11);
}

// Saves a brief and a model for each engine in separate teammates, so a refusal can only come from
// the one optional field that was sent. Here the whole message is compared, prefix included.
TEST(RosterSave, EngineMatrix) {
  // `display` is the name a refusal shows to the user in place of the engine's id; `brief` and
  // `model` say whether a filled field is accepted.
  struct Case {
    const char* engine;
    const char* display;
    bool brief, model;
  } engines[] = {
      {"claude", "Claude Code", true, true},   {"codex", "Codex CLI", true, true},
      {"gemini", "Gemini CLI", true, true},    {"cursor-agent", "Cursor Agent", true, true},
      {"opencode", "OpenCode", true, false},   {"copilot", "GitHub Copilot CLI", true, true},
      {"aider", "Aider", false, true},
  };
  Roster roster;
  for (const auto& e : engines) {
    // The prefixes "b-" and "m-" keep the two names of one engine apart, as names must be unique.
    auto with_brief = roster.save({{"name", std::string("b-") + e.engine}, {"engine", e.engine}, {"brief", "Be kind"}});
    EXPECT_EQ(with_brief.ok, e.brief) << e.engine;
    if (!e.brief) {
      EXPECT_EQ(message(with_brief), std::string("invalid input: ") + e.display +
                                         " has no documented way to receive a brief from ZUVO; leave the brief "
                                         "empty for this engine");
    }
    auto with_model = roster.save({{"name", std::string("m-") + e.engine}, {"engine", e.engine}, {"model", "m-1"}});
    EXPECT_EQ(with_model.ok, e.model) << e.engine;
    if (!e.model) {
      EXPECT_EQ(message(with_model),
                std::string("invalid input: ") + e.display + " has no documented model flag; leave the model empty");
    }
  }
}

TEST(RosterSave, NamesAreUniqueInAnyCaseButARenameMayChangeCase) {
  Roster roster;
  auto alice = roster.make("alice");
  auto taken = roster.save({{"name", "Alice"}, {"engine", "claude"}});
  EXPECT_EQ(outcome(taken), "AlreadyExists");
  EXPECT_NE(message(taken).find("a teammate named Alice already exists"), std::string::npos);
  // The new name differs from the stored one only in case, so the uniqueness check has to leave
  // out the row being saved; otherwise no teammate could change the case of its own name.
  auto renamed = roster.save({{"id", alice}, {"name", "Alice"}, {"role", "Review"}, {"engine", "codex"}});
  ASSERT_TRUE(renamed.ok) << renamed.value.dump();
  EXPECT_EQ(renamed.value["name"], "Alice");
  // A teammate without runs has a count of 0 but no last run, which is null and not 0.
  EXPECT_EQ(renamed.value["runCount"], 0);
  EXPECT_TRUE(renamed.value["lastRunMs"].is_null());
  // The audit row carries the new name and the new engine: this save changed "alice" to "Alice"
  // and claude to codex.
  EXPECT_EQ(roster.count("SELECT COUNT(*) FROM audit_log WHERE action = 'roster.update' AND target = 'Alice' AND "
                         "detail = 'codex'"),
            1);
  // Missing fields are refused by the argument reader.
  EXPECT_FALSE(roster.save({{"name", "NoEngine"}}).ok);
  EXPECT_FALSE(roster.save(nlohmann::json::array()).ok);
}

TEST(RosterList, ByNameWithoutCase) {
  Roster roster;
  // An empty roster is an empty array, not null.
  EXPECT_EQ(roster.app.run("roster_list").value.dump(), "[]");
  // Made in an order that differs from the expected one, so a list in order of creation would
  // fail.
  for (auto name : {"dave", "bob", "Carl"}) roster.make(name);
  auto listed = roster.app.run("roster_list");
  ASSERT_TRUE(listed.ok);
  std::vector<std::string> names;
  for (const auto& p : listed.value) names.push_back(p["name"]);
  // Plain byte order would put "Carl" first, since capitals sort before small letters.
  EXPECT_EQ(names, (std::vector<std::string>{"bob", "Carl", "dave"}));
}

// Two teammates get one run and one memory entry each. The counts for Ann alone must fall to 0 and
// the counts over the whole tables to 1, which proves that Bo's rows are still there.
TEST(RosterDelete, RemovesRunsAndOwnMemoryOnly) {
  Roster roster;
  auto ann = roster.make("Ann");
  auto bo = roster.make("Bo");
  roster.add_run(ann, 1);
  roster.add_run(bo, 1);
  for (auto id : {ann, bo}) {
    // Memory points at its teammate by scope and by the id as text, which is why the query on
    // scope_id below puts the id in quotes.
    ASSERT_TRUE(roster.app.run("memory_add", {{"scope", "agent"}, {"scopeId", std::to_string(id)}, {"kind", "note"},
                                              {"text", "fact"}}).ok);
  }
  EXPECT_TRUE(roster.app.run("roster_delete", {{"id", ann}}).ok);
  EXPECT_EQ(roster.count("SELECT COUNT(*) FROM agent_runs WHERE profile_id = " + std::to_string(ann)), 0);
  EXPECT_EQ(roster.count("SELECT COUNT(*) FROM agent_runs"), 1);
  EXPECT_EQ(roster.count("SELECT COUNT(*) FROM memory_entries WHERE scope_id = '" + std::to_string(ann) + "'"), 0);
  EXPECT_EQ(roster.count("SELECT COUNT(*) FROM memory_entries"), 1);
  EXPECT_EQ(roster.count("SELECT COUNT(*) FROM audit_log WHERE action = 'roster.delete' AND target = 'Ann'"), 1);

  // The same id again: it was valid a moment ago and is now refused, and the refusal adds no
  // second audit row.
  auto unknown = roster.app.run("roster_delete", {{"id", ann}});
  EXPECT_EQ(outcome(unknown), "NotFound");
  EXPECT_NE(message(unknown).find("teammate " + std::to_string(ann)), std::string::npos);
  EXPECT_EQ(roster.count("SELECT COUNT(*) FROM audit_log WHERE action = 'roster.delete'"), 1);
}

TEST(RosterRuns, NewestFirstAndClampedLimits) {
  Roster roster;
  auto ann = roster.make("Ann");
  // 520 runs are more than the cap of 500, so the clamp can be seen. Starts go from 0 to 259, each
  // used twice; the newest pair comes from i = 518 and 519.
  for (int i = 0; i < 520; ++i) roster.add_run(ann, i / 2);  // pairs share a start
  // `args` is a copy, so the id can be added to it without touching the caller's object.
  auto runs = [&](nlohmann::json args) {
    args["id"] = ann;
    auto answer = roster.app.run("roster_runs", args);
    EXPECT_TRUE(answer.ok);
    return answer.value;
  };
  auto fifty = runs(nlohmann::json::object());
  ASSERT_EQ(fifty.size(), 50u);
  EXPECT_EQ(fifty[0]["startedMs"], 259);
  EXPECT_GT(fifty[0]["id"].get<std::int64_t>(), fifty[1]["id"].get<std::int64_t>());  // the higher id first on a tie
  // A null limit counts as a missing one and gives the default of 50, while 1000 is cut to 500 and
  // 0 gives no rows.
  EXPECT_EQ(runs({{"limit", nullptr}}).size(), 50u);
  EXPECT_EQ(runs({{"limit", 1000}}).size(), 500u);
  EXPECT_EQ(runs({{"limit", 0}}).size(), 0u);
  // Asking for the runs of an unknown teammate is no error: the list is empty.
  EXPECT_EQ(roster.app.run("roster_runs", {{"id", 4242}}).value.dump(), "[]");
  // Comparing the dumped text pins the order of the keys too, and that the fields of a run still
  // open are present as null.
  EXPECT_EQ(fifty[0].dump(), R"({"id":)" + fifty[0]["id"].dump() + R"(,"profileId":)" + std::to_string(ann) +
                                 R"(,"engine":"claude","cwd":"/w","task":null,"startedMs":259,"endedMs":null,)"
                                 R"("exitCode":null,"endReason":null})");
}

TEST(AgentRuns, TheFirstEndStays) {
  Roster roster;
  auto ann = roster.make("Ann");
  auto run = roster.add_run(ann, 5);
  {
    // The block ends the lock before the commands below use the same database.
    auto locked = roster.app.state->db->lock();
    // An end without an exit code, so a code of 0 from the next call would show if it replaced
    // this one.
    EXPECT_TRUE(end_agent_run(*locked, run, std::nullopt, "app closed"));
    EXPECT_TRUE(end_agent_run(*locked, run, 0, "exited"));  // later end: success, no change
    // A run that does not exist also counts as success, so true does not mean that a row was
    // changed.
    EXPECT_TRUE(end_agent_run(*locked, 9999, 1, "exited"));
  }
  auto runs = roster.app.run("roster_runs", {{"id", ann}});
  ASSERT_EQ(runs.value.size(), 1u);
  EXPECT_EQ(runs.value[0]["endReason"], "app closed");
  EXPECT_TRUE(runs.value[0]["exitCode"].is_null());
  auto listed = roster.app.run("roster_list").value;
  EXPECT_EQ(listed[0]["runCount"], 1);
  // The last run is dated by its start, 5, not by its end.
  EXPECT_EQ(listed[0]["lastRunMs"], 5);
}

}  // namespace
}  // namespace zuvo::roster
