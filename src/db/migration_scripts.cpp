// The SQL of every migration. Scripts only ever add: a file moves up one version at a time and is
// never migrated down by the program; the comments of 0005 on say how to go back by hand.
#include <array>

#include "db/migrations.hpp"

namespace zuvo {

namespace {

// Takes a file from version 0 to 1. Settings are keyed by scope and key together, so one key can
// hold different values in "user" and "window". AUTOINCREMENT keeps audit_log from reusing an id
// even after its newest row is deleted. Time columns have no default, so each insert must supply
// them. In the raw string, quotes and parentheses need no escaping; only the closing delimiter
// with its "sql" tag ends the script.
constexpr std::string_view k0001Init = R"sql(-- 0001: recently opened folders, settings, per-folder user-interface sessions and the audit log.
-- recent_projects: one row per workspace opened, keyed by its primary root.
-- settings: JSON values by scope ("user", "prefs", "window") and key.
-- workspace_sessions: the front end's pane layout of one workspace, as one JSON document.
-- audit_log: append-only record of high-impact operations.
CREATE TABLE recent_projects (
  path TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  last_opened_ms INTEGER NOT NULL,
  pinned INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE settings (
  scope TEXT NOT NULL,
  key TEXT NOT NULL,
  value TEXT NOT NULL,
  updated_ms INTEGER NOT NULL,
  PRIMARY KEY (scope, key)
);
CREATE TABLE workspace_sessions (
  path TEXT PRIMARY KEY,
  state TEXT NOT NULL,
  updated_ms INTEGER NOT NULL
);
CREATE TABLE audit_log (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  ts_ms INTEGER NOT NULL,
  actor TEXT NOT NULL,
  action TEXT NOT NULL,
  target TEXT,
  detail TEXT
);
CREATE INDEX audit_log_ts ON audit_log (ts_ms);
)sql";

// The cascade works only while foreign_keys is on for the connection; db_open switches it on
// before migrating. NOCASE on the name makes "Ada" and "ada" collide. A run's end columns are
// nullable, so a row can be inserted at launch and completed later. The index begins with
// profile_id, so it serves both a teammate's history by start time and the cascade's search for
// runs.
constexpr std::string_view k0002Roster = R"sql(-- 0002: agent roster (named teammates) and their launch history.
-- agent_profiles: one row per teammate; names are unique regardless of ASCII case.
-- agent_runs: one row per launch of a teammate; deleting a teammate deletes its runs.
CREATE TABLE agent_profiles (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL UNIQUE COLLATE NOCASE,
  role TEXT NOT NULL DEFAULT '',
  engine TEXT NOT NULL,
  brief TEXT NOT NULL DEFAULT '',
  folder TEXT NOT NULL DEFAULT '',
  model TEXT NOT NULL DEFAULT '',
  created_ms INTEGER NOT NULL,
  updated_ms INTEGER NOT NULL
);
CREATE TABLE agent_runs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  profile_id INTEGER NOT NULL REFERENCES agent_profiles (id) ON DELETE CASCADE,
  engine TEXT NOT NULL,
  cwd TEXT NOT NULL,
  task TEXT,
  started_ms INTEGER NOT NULL,
  ended_ms INTEGER,
  exit_code INTEGER,
  end_reason TEXT
);
CREATE INDEX agent_runs_profile ON agent_runs (profile_id, started_ms);
)sql";

// The index matches a lookup by target and state that wants rows in position order, without a
// separate sort. Positions are not unique, so two messages of one target may share one and a
// reader needs a second key, such as id, for a stable order. The state column has no CHECK, which
// lets 0006 add a state without rebuilding the table.
constexpr std::string_view k0003Composer = R"sql(-- 0003: the composer's queued messages per pane and the per-pane pause switch.
-- composer_messages: one row per message, never deleted;
--   state is pending | sent | failed | cancelled (delivering arrives with 0006).
-- composer_targets: a paused target keeps its messages but types none; no row means not paused.
CREATE TABLE composer_messages (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  target TEXT NOT NULL,
  text TEXT NOT NULL,
  position INTEGER NOT NULL,
  state TEXT NOT NULL,
  interrupt INTEGER NOT NULL DEFAULT 0,
  created_ms INTEGER NOT NULL,
  updated_ms INTEGER NOT NULL,
  sent_ms INTEGER,
  session_id INTEGER,
  engine TEXT
);
CREATE TABLE composer_targets (
  target TEXT PRIMARY KEY,
  paused INTEGER NOT NULL DEFAULT 0,
  updated_ms INTEGER NOT NULL
);
CREATE INDEX composer_messages_target ON composer_messages (target, state, position);
)sql";

// The origin columns are nullable, so a note can be saved without a session or engine. The schema
// does not enforce the listed kinds, and session_id references no table, so a bookmark does not
// depend on another row existing.
constexpr std::string_view k0004Bookmarks = R"sql(-- 0004: bookmarks (saved agent output, messages and notes).
CREATE TABLE bookmarks (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  label TEXT NOT NULL,
  -- screen | selection | message | note
  kind TEXT NOT NULL,
  content TEXT NOT NULL,
  -- Where it came from: session title, engine and ZUVO session id.
  source TEXT,
  engine TEXT,
  session_id INTEGER,
  workspace TEXT,
  created_ms INTEGER NOT NULL
);
CREATE INDEX bookmarks_created ON bookmarks (created_ms);
)sql";

// A missing row means undecided, which is different from a stored 0; the trusted column has no
// default, so an insert must state the decision. The way back has to lower user_version too: with
// the table dropped but the version still 5, db_open would not run this script again.
constexpr std::string_view k0005WorkspaceTrust = R"sql(-- 0005: folder trust; one row per folder the user decided about (trusted 1, restricted 0),
-- keyed by the folder's trust key.
-- Way back: DROP TABLE workspace_trust; PRAGMA user_version = 4;
CREATE TABLE workspace_trust (
  path TEXT PRIMARY KEY,
  trusted INTEGER NOT NULL,
  updated_ms INTEGER NOT NULL
);
)sql";

// SQLite adds a NOT NULL column only with a non-null default, hence DEFAULT 0: messages queued
// before this version read as zero attempts, with no error and no attempt time. ADD COLUMN fails
// if the column already exists, so the script must run once per file, which the version number
// ensures.
constexpr std::string_view k0006ComposerDelivery = R"sql(-- 0006: delivery bookkeeping of composer messages (state delivering; failed with a reason):
-- attempts counts the claims for typing, last_error says why the last one did not end in sent,
-- last_attempt_ms is the time of the last claim.
-- Way back: ALTER TABLE composer_messages DROP COLUMN last_attempt_ms;
--   ALTER TABLE composer_messages DROP COLUMN last_error;
--   ALTER TABLE composer_messages DROP COLUMN attempts; PRAGMA user_version = 5;
ALTER TABLE composer_messages ADD COLUMN attempts INTEGER NOT NULL DEFAULT 0;
ALTER TABLE composer_messages ADD COLUMN last_error TEXT;
ALTER TABLE composer_messages ADD COLUMN last_attempt_ms INTEGER;
)sql";

// No foreign key links mission_id to worktree_missions, so the two rows can be written in either
// order, and deleting a mission leaves its worktrees rows in place. The ids are text that the
// writer must supply, unlike the integer ids of earlier tables. The two indexes serve lookups of
// worktrees by mission and by repository.
constexpr std::string_view k0007Worktrees = R"sql(-- 0007: worktrees the program created and owns, and one row per isolated launch of agents
-- (worktree_missions) with its review branch. Worktrees without a row are never touched.
-- Way back: DROP TABLE worktrees; DROP TABLE worktree_missions; PRAGMA user_version = 6;
CREATE TABLE worktrees (
  id TEXT PRIMARY KEY,
  repo_root TEXT NOT NULL,
  path TEXT NOT NULL,
  branch TEXT NOT NULL,
  base_commit TEXT NOT NULL,
  owner TEXT NOT NULL,
  session_id INTEGER,
  mission_id TEXT NOT NULL,
  state TEXT NOT NULL,
  snapshot_commit TEXT,
  created_ms INTEGER NOT NULL,
  updated_ms INTEGER NOT NULL
);
CREATE TABLE worktree_missions (
  id TEXT PRIMARY KEY,
  repo_root TEXT NOT NULL,
  base_commit TEXT NOT NULL,
  base_branch TEXT,
  objective TEXT,
  review_branch TEXT NOT NULL,
  review_path TEXT,
  review_commit TEXT,
  created_ms INTEGER NOT NULL,
  updated_ms INTEGER NOT NULL
);
CREATE INDEX worktrees_by_mission ON worktrees (mission_id);
CREATE INDEX worktrees_by_repo ON worktrees (repo_root);
)sql";

// Both command and url are nullable so that either transport fits one table; the CHECK limits the
// transport's name but does not tie it to those columns. The '[]' defaults give readers an empty
// JSON array instead of NULL. A pattern holds one decision, but different patterns may cover the
// same tool, and no column ranks them. SQLite cannot alter a CHECK in place, so a new transport or
// decision means rebuilding the table.
constexpr std::string_view k0008Tools = R"sql(-- 0008: tool servers and per-tool rules.
-- mcp_servers: configured servers; args, env_names and header_names are JSON arrays of strings.
--   Only the names of secret environment variables and headers are stored; their values live
--   in the credential store.
-- tool_rules: allow, ask or deny for the tools whose full name a pattern covers.
-- Way back: DROP TABLE mcp_servers; DROP TABLE tool_rules; PRAGMA user_version = 7;
--   then delete the servers' entries from the credential store.
CREATE TABLE mcp_servers (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  transport TEXT NOT NULL CHECK (transport IN ('stdio', 'http')),
  command TEXT,
  args TEXT NOT NULL DEFAULT '[]',
  cwd TEXT,
  url TEXT,
  env_names TEXT NOT NULL DEFAULT '[]',
  header_names TEXT NOT NULL DEFAULT '[]',
  enabled INTEGER NOT NULL DEFAULT 1,
  timeout_ms INTEGER NOT NULL DEFAULT 60000,
  created_ms INTEGER NOT NULL,
  updated_ms INTEGER NOT NULL
);
CREATE TABLE tool_rules (
  pattern TEXT PRIMARY KEY,
  decision TEXT NOT NULL CHECK (decision IN ('allow', 'ask', 'deny')),
  created_ms INTEGER NOT NULL
);
)sql";

// A task key is unique only inside its mission: two missions may both have "a", one mission may
// not have it twice. An edge's primary key leaves out mission_id, so a pair can occur once in the
// whole table; its ends must therefore be values unique across missions, as task ids are and keys
// are not. There are no foreign keys, so removing a mission means deleting from all four tables.
// Indexing events by mission and id gives a mission's log in insertion order.
constexpr std::string_view k0009Vantor = R"sql(-- 0009: VANTOR missions, their tasks, the dependency edges between tasks and each mission's log.
-- Way back: DROP TABLE vantor_events; DROP TABLE vantor_edges; DROP TABLE vantor_tasks;
--   DROP TABLE vantor_missions; PRAGMA user_version = 8;
CREATE TABLE vantor_missions (
  id TEXT PRIMARY KEY,
  repo_root TEXT NOT NULL,
  folder TEXT NOT NULL,
  objective TEXT NOT NULL,
  state TEXT NOT NULL,
  planner TEXT NOT NULL,
  worker TEXT NOT NULL,
  mode TEXT,
  max_parallel INTEGER NOT NULL,
  max_rounds INTEGER NOT NULL,
  verify_command TEXT,
  verify_timeout_secs INTEGER NOT NULL,
  allow_uncommitted INTEGER NOT NULL,
  worktree_mission TEXT,
  planner_conversation TEXT,
  report TEXT,
  error TEXT,
  created_ms INTEGER NOT NULL,
  updated_ms INTEGER NOT NULL
);
CREATE TABLE vantor_tasks (
  id TEXT PRIMARY KEY,
  mission_id TEXT NOT NULL,
  key TEXT NOT NULL,
  position INTEGER NOT NULL,
  title TEXT NOT NULL,
  detail TEXT NOT NULL,
  scope TEXT NOT NULL,
  engine TEXT NOT NULL,
  state TEXT NOT NULL,
  rounds INTEGER NOT NULL,
  worktree_id TEXT,
  conversation_id TEXT,
  summary TEXT,
  verification TEXT,
  error TEXT,
  started_ms INTEGER,
  finished_ms INTEGER,
  updated_ms INTEGER NOT NULL,
  UNIQUE (mission_id, key)
);
CREATE TABLE vantor_edges (
  mission_id TEXT NOT NULL,
  from_task TEXT NOT NULL,
  to_task TEXT NOT NULL,
  PRIMARY KEY (from_task, to_task)
);
CREATE TABLE vantor_events (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  mission_id TEXT NOT NULL,
  task_id TEXT,
  at_ms INTEGER NOT NULL,
  kind TEXT NOT NULL,
  detail TEXT
);
CREATE INDEX vantor_missions_by_repo ON vantor_missions (repo_root);
CREATE INDEX vantor_tasks_by_mission ON vantor_tasks (mission_id, position);
CREATE INDEX vantor_edges_by_mission ON vantor_edges (mission_id);
CREATE INDEX vantor_events_by_mission ON vantor_events (mission_id, id);
)sql";

// The column itself compares case-sensitively, while the index is built with NOCASE. A query must
// therefore write COLLATE NOCASE on scope_id to use the index fully and to treat "/Work" and
// "/work" as the same scope. With id last, the entries of one scope come out in insertion order.
constexpr std::string_view k0010Memory = R"sql(-- 0010: standing instructions for agents (the memory), by scope: a workspace folder, a teammate
-- or a mission. Texts are redacted before they are stored.
-- Way back: DROP TABLE memory_entries; PRAGMA user_version = 9;
CREATE TABLE memory_entries (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  scope TEXT NOT NULL CHECK (scope IN ('workspace', 'agent', 'mission')),
  scope_id TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('verified', 'note', 'guess')),
  source TEXT NOT NULL,
  text TEXT NOT NULL,
  disabled INTEGER NOT NULL DEFAULT 0,
  created_ms INTEGER NOT NULL,
  updated_ms INTEGER NOT NULL
);
CREATE INDEX memory_entries_by_scope ON memory_entries (scope, scope_id COLLATE NOCASE, id);
)sql";

// The position is the version: db_open runs list[number - 1] and takes the list's size as the
// latest version. A file at version 8 runs number 9 from index 8, then number 10 from index 9. New
// entries go at the end, with the array size raised to match; inserting or reordering would give
// existing numbers other scripts. Editing an old script does not reach files already past its
// version, so a schema change needs a new entry.
constexpr std::array<Migration, 10> kMigrations = {{
    {"0001_init", k0001Init},
    {"0002_roster", k0002Roster},
    {"0003_composer", k0003Composer},
    {"0004_bookmarks", k0004Bookmarks},
    {"0005_workspace_trust", k0005WorkspaceTrust},
    {"0006_composer_delivery", k0006ComposerDelivery},
    {"0007_worktrees", k0007Worktrees},
    {"0008_tools", k0008Tools},
    {"0009_vantor", k0009Vantor},
    {"0010_memory", k0010Memory},
}};

}  // namespace

// The span points into an array with static storage, so it stays valid for the whole run and
// callers need not copy it.
std::span<const Migration> migrations() { return kMigrations; }

}  // namespace zuvo
