/*
 * Saves and loads one JSON document per workspace in an SQLite table, under the text of the
 * primary root. Saving runs its checks from cheap to costly and takes the database lock after the
 * last of them. The JSON parser serves as a yes-or-no test, and the text itself is stored, so
 * loading gives back what was sent, not a reformatted copy.
 */
#include "workspace/sessions.hpp"

#include "common/json_depth.hpp"
#include "workspace/paths.hpp"

namespace zuvo::workspace {

namespace {

// Checks the syntax without building the document: a 2 MiB layout is only tested, never kept.
struct SyntaxCheck : nlohmann::json_sax<nlohmann::json> {
  // Stays empty for well-formed text, so an empty value is the sign of success.
  std::optional<std::string> error;
  // These callbacks ignore their values; returning true tells the parser to go on.
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& failure) override {
    // The message is copied out here because the exception belongs to the parser; returning false
    // then ends the parse.
    error = failure.what();
    return false;
  }
};

// The result of sax_parse can be dropped: parse_error is the one callback that returns false, and
// it also fills in the error.
std::optional<std::string> json_syntax_error(const std::string& text) {
  SyntaxCheck check;
  nlohmann::json::sax_parse(text, &check);
  return check.error;
}

}  // namespace

Status session_save(const WorkspaceState& workspace, db::Database& database, const std::string& session) {
  // The limit counts bytes, not characters; a document of exactly 2'097'152 bytes passes.
  if (session.size() > kSessionLimit) return fail(CommandError::invalid_input("session state too large"));
  // Stored documents keep to the nesting limit of every JSON the program takes in.
  if (!json_depth_within(session)) return fail(json_too_deep("the session"));
  if (auto reason = json_syntax_error(session)) {
    return fail(CommandError::invalid_input("session is not valid JSON: " + *reason));
  }
  // The root is copied out before the database lock is taken, so the two locks are not held
  // together.
  auto root = require_primary_root(workspace);
  if (!root) return fail(root.error());
  auto db = database.lock();
  auto upsert = db->prepare(
      "INSERT INTO workspace_sessions (path, state, updated_ms) VALUES (?1, ?2, ?3) "
      "ON CONFLICT(path) DO UPDATE SET state = excluded.state, updated_ms = excluded.updated_ms");
  if (!upsert) return fail(upsert.error());
  return upsert->bind(1, path_text(*root)).bind(2, session).bind(3, now_ms()).run();
}

Result<std::optional<std::string>> session_load(const WorkspaceState& workspace, db::Database& database) {
  auto root = require_primary_root(workspace);
  if (!root) return fail(root.error());
  auto db = database.lock();
  auto query = db->prepare("SELECT state FROM workspace_sessions WHERE path = ?1");
  if (!query) return fail(query.error());
  query->bind(1, path_text(*root));
  auto row = query->step();
  if (!row) return fail(row.error());
  // A workspace without a saved layout is a success with an empty value, which callers can tell
  // from a failed query.
  if (!*row) return std::optional<std::string>();
  return std::optional<std::string>(query->column_text(0));
}

}  // namespace zuvo::workspace
