/*
 * Keeps bookmarks in the `bookmarks` table: adds, lists, renames and deletes them, and converts
 * them from and to JSON. read_bookmark_input() checks the shape of the JSON, while bookmark_add()
 * checks label, kind and content length before it writes. The database functions take the
 * connection with lock() and hold it until they return, so their statements run on that one
 * connection. Failures come back as results, and the first one ends the call.
 */
#include "search/bookmarks.hpp"

#include <algorithm>
#include <array>

#include "common/unicode_text.hpp"
#include "common/utf8.hpp"

namespace zuvo::search {

namespace {

// The order is a contract with bookmark_read_row(), which reads by index from id at 0 to
// created_ms at 8; a column added in the middle shifts those after it.
constexpr std::string_view kColumns = "id, label, kind, content, source, engine, session_id, workspace, created_ms";
// Compared byte for byte, so "Note" is refused.
constexpr std::array<std::string_view, 4> kKinds = {"note", "screen", "message", "selection"};

Result<Bookmark> bookmark_read_row(const db::Statement& row) {
  Bookmark out;
  out.id = row.column_int(0);
  out.label = row.column_text(1);
  out.kind = row.column_text(2);
  out.content = row.column_text(3);
  out.source = row.column_optional_text(4);
  out.engine = row.column_optional_text(5);
  // The range is checked on the 64-bit value before the cast, which would otherwise turn
  // 4294967296 into session 0.
  if (auto session = row.column_optional_int(6)) {
    if (*session < 0 || *session > 0xFFFFFFFFLL) {
      return fail(CommandError::db({1, "stored session_id " + std::to_string(*session) + " is out of range"}));
    }
    out.session_id = static_cast<std::uint32_t>(*session);
  }
  out.workspace = row.column_optional_text(7);
  out.created_ms = row.column_int(8);
  return out;
}

using Reason = std::unexpected<std::string>;

// Describes a value for the error texts below: 5 becomes "integer `5`", while arrays and objects
// are named by type alone, without their content. Floats are tested before the last line, so what
// reaches it is an integer.
std::string shown(const nlohmann::json& value) {
  if (value.is_null()) return "null";
  if (value.is_boolean()) return "boolean `" + value.dump() + "`";
  if (value.is_string()) return "string " + value.dump();
  if (value.is_array()) return "sequence";
  if (value.is_object()) return "map";
  if (value.is_number_float()) return "floating point `" + value.dump() + "`";
  return "integer `" + value.dump() + "`";
}

}  // namespace

// ordered_json keeps the order of insertion, so the fields come out as written here. An absent
// optional becomes null and its key stays, so a reader finds the same nine keys for every
// bookmark.
void to_json(nlohmann::ordered_json& out, const Bookmark& bookmark) {
  out = nlohmann::ordered_json::object();
  out["id"] = bookmark.id;
  out["label"] = bookmark.label;
  out["kind"] = bookmark.kind;
  out["content"] = bookmark.content;
  out["source"] = bookmark.source ? nlohmann::ordered_json(*bookmark.source) : nullptr;
  out["engine"] = bookmark.engine ? nlohmann::ordered_json(*bookmark.engine) : nullptr;
  out["sessionId"] = bookmark.session_id ? nlohmann::ordered_json(*bookmark.session_id) : nullptr;
  out["workspace"] = bookmark.workspace ? nlohmann::ordered_json(*bookmark.workspace) : nullptr;
  out["createdMs"] = bookmark.created_ms;
}

// Stops at the first problem and returns its text. Keys it does not know are ignored.
std::expected<BookmarkInput, std::string> read_bookmark_input(const nlohmann::json& value) {
  if (!value.is_object()) return Reason("invalid type: " + shown(value) + ", expected struct BookmarkInput");
  BookmarkInput input;
  // Required strings: a null is refused here as a wrong type, unlike in the optional ones below.
  for (auto [key, target] : {std::pair{"label", &input.label}, std::pair{"kind", &input.kind},
                             std::pair{"content", &input.content}}) {
    auto found = value.find(key);
    if (found == value.end()) return Reason(std::string("missing field `") + key + "`");
    if (!found->is_string()) return Reason("invalid type: " + shown(*found) + ", expected a string");
    *target = found->get<std::string>();
  }
  for (auto [key, target] : {std::pair{"source", &input.source}, std::pair{"engine", &input.engine},
                             std::pair{"workspace", &input.workspace}}) {
    auto found = value.find(key);
    // A missing key and an explicit null mean the same: the field stays empty.
    if (found == value.end() || found->is_null()) continue;
    if (!found->is_string()) return Reason("invalid type: " + shown(*found) + ", expected a string");
    *target = found->get<std::string>();
  }
  if (auto found = value.find("sessionId"); found != value.end() && !found->is_null()) {
    if (!found->is_number_integer()) return Reason("invalid type: " + shown(*found) + ", expected u32");
    // The unsigned test comes first, as reading a very large unsigned value as signed could make
    // it look negative. 4294967295 passes, 4294967296 and -1 are invalid values, and 3.0 is
    // already refused above as a floating point number.
    bool negative = !found->is_number_unsigned() && found->get<std::int64_t>() < 0;
    if (negative || found->get<std::uint64_t>() > 0xFFFFFFFFULL) {
      return Reason("invalid value: integer `" + found->dump() + "`, expected u32");
    }
    input.session_id = static_cast<std::uint32_t>(found->get<std::uint64_t>());
  }
  return input;
}

// Works on code points, so a character of several bytes counts once toward the limit. Trimming
// comes first: a label of nothing but white space ends up empty and is refused, and a long one is
// measured without its margins.
Result<std::string> bookmark_label(std::string_view given) {
  std::u32string label(trim(to_u32(given)));
  bool fits = !label.empty() && label.size() <= kLabelMaxChars &&
              std::none_of(label.begin(), label.end(), [](char32_t c) { return is_control(c); });
  if (!fits) return fail(CommandError::invalid_input("a bookmark needs a one-line label of at most 200 characters"));
  return to_utf8(label);
}

// Makes a "contains" pattern in which the query's own wildcards are plain text: 50%_a becomes
// %50\%\_a%. An empty query gives "%%", which bookmark_list() tests for; no other query can, since
// a lone % becomes %\%%. Going byte by byte splits no character, as multi-byte UTF-8 holds no
// ASCII bytes.
std::string like_pattern(std::string_view query) {
  std::string text = trimmed_text(query);
  std::string out = "%";
  for (char c : text) {
    if (c == '\\' || c == '%' || c == '_') out += '\\';
    out += c;
  }
  out += '%';
  return out;
}

Result<Bookmark> bookmark_add(db::Database& database, const BookmarkInput& input) {
  auto connection = database.lock();
  auto label = bookmark_label(input.label);
  if (!label) return fail(label.error());
  if (std::find(kKinds.begin(), kKinds.end(), input.kind) == kKinds.end()) {
    return fail(CommandError::invalid_input("unknown bookmark kind: " + input.kind));
  }
  // Counts characters, not bytes. The content is stored as given, neither trimmed nor refused when
  // empty.
  if (utf8_char_count(input.content) > kContentMaxChars) {
    return fail(CommandError::invalid_input("bookmark content is longer than " + std::to_string(kContentMaxChars) +
                                            " characters"));
  }
  auto insert = connection->prepare(
      "INSERT INTO bookmarks (label, kind, content, source, engine, session_id, workspace, created_ms) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  if (!insert) return fail(insert.error());
  // Widened to the 64-bit type that bookmark_read_row() reads back; no session stays an empty
  // optional.
  std::optional<std::int64_t> session;
  if (input.session_id) session = *input.session_id;
  insert->bind(1, *label).bind(2, input.kind).bind(3, input.content).bind(4, input.source).bind(5, input.engine);
  insert->bind(6, session).bind(7, input.workspace).bind(8, now_ms());
  if (auto ran = insert->run(); !ran) return fail(ran.error());
  // Reads the new row back, so the caller gets the id and what the table really holds.
  // last_insert_rowid() belongs to the connection, so no other insert may run on it in between;
  // the lock taken above is still held here.
  auto select = connection->prepare("SELECT " + std::string(kColumns) + " FROM bookmarks WHERE id = ?1");
  if (!select) return fail(select.error());
  select->bind(1, connection->last_insert_rowid());
  auto row = select->step();
  if (!row) return fail(row.error());
  if (!*row) return fail(CommandError::db({101, "query returned no rows"}));
  return bookmark_read_row(*select);
}

Result<std::vector<Bookmark>> bookmark_list(db::Database& database, std::optional<std::string_view> query,
                                            std::optional<std::uint32_t> limit) {
  // A limit above the maximum is lowered to it without an error, and a limit of 0 gives an empty
  // list.
  std::uint32_t rows = limit ? std::min(*limit, kBookmarkListMax) : kBookmarkListDefault;
  std::string pattern = like_pattern(query.value_or(""));
  auto connection = database.lock();
  // The escape character must stay the backslash that like_pattern() writes. A null source makes
  // its LIKE null, which leaves the match to label and content. Bookmarks made in the same
  // millisecond are ordered by id, the higher first.
  auto select = connection->prepare("SELECT " + std::string(kColumns) +
                                    " FROM bookmarks\n"
                                    "WHERE ?1 = '%%' OR label LIKE ?1 ESCAPE '\\' OR content LIKE ?1 ESCAPE '\\' OR "
                                    "source LIKE ?1 ESCAPE '\\'\n"
                                    "ORDER BY created_ms DESC, id DESC LIMIT ?2");
  if (!select) return fail(select.error());
  select->bind(1, pattern).bind(2, static_cast<std::int64_t>(rows));
  std::vector<Bookmark> out;
  while (true) {
    // A step has three outcomes: an error, false after the last row, or true with a row to read.
    auto row = select->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    auto bookmark = bookmark_read_row(*select);
    // One row that cannot be read fails the whole list rather than being left out.
    if (!bookmark) return fail(bookmark.error());
    out.push_back(std::move(*bookmark));
  }
  return out;
}

Status bookmark_rename(db::Database& database, std::int64_t id, std::string_view label) {
  auto connection = database.lock();
  auto trimmed_label = bookmark_label(label);
  if (!trimmed_label) return fail(trimmed_label.error());
  auto update = connection->prepare("UPDATE bookmarks SET label = ?2 WHERE id = ?1");
  if (!update) return fail(update.error());
  update->bind(1, id).bind(2, *trimmed_label);
  if (auto ran = update->run(); !ran) return fail(ran.error());
  // An UPDATE that matches no row still succeeds, so the count of changed rows is what reveals an
  // unknown id. Setting the label a bookmark already has counts as a change and is no error.
  if (connection->changes() == 0) return fail(CommandError::not_found("bookmark " + std::to_string(id)));
  return {};
}

// Unlike a rename, deleting an id that does not exist succeeds, so a repeated delete does no harm.
Status bookmark_delete(db::Database& database, std::int64_t id) {
  auto connection = database.lock();
  auto remove = connection->prepare("DELETE FROM bookmarks WHERE id = ?1");
  if (!remove) return fail(remove.error());
  remove->bind(1, id);
  return remove->run();
}

}  // namespace zuvo::search
