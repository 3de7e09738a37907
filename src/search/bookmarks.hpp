// Bookmarks: labelled texts the user keeps from the workbench, in the database table "bookmarks".
// Every call is one exchange with the database under its lock; nothing is kept in memory.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"

namespace zuvo::search {

inline constexpr std::size_t kLabelMaxChars = 200;
inline constexpr std::size_t kContentMaxChars = 200000;
inline constexpr std::uint32_t kBookmarkListDefault = 200;
inline constexpr std::uint32_t kBookmarkListMax = 2000;

struct BookmarkInput {
  std::string label;
  std::string kind;
  std::string content;
  std::optional<std::string> source;
  std::optional<std::string> engine;
  std::optional<std::uint32_t> session_id;
  std::optional<std::string> workspace;
};

struct Bookmark {
  std::int64_t id = 0;
  std::string label;
  std::string kind;
  std::string content;
  std::optional<std::string> source;
  std::optional<std::string> engine;
  std::optional<std::uint32_t> session_id;
  std::optional<std::string> workspace;
  std::int64_t created_ms = 0;
};

void to_json(nlohmann::ordered_json& out, const Bookmark& bookmark);

// The reader's reason on a missing member or a wrong type, for the command's argument error.
std::expected<BookmarkInput, std::string> read_bookmark_input(const nlohmann::json& value);

// The label trimmed of Unicode white space, 1 to 200 characters, no control characters; else
// InvalidInput "a bookmark needs a one-line label of at most 200 characters".
Result<std::string> bookmark_label(std::string_view given);

// "%" + the text trimmed, with "\", "%" and "_" escaped by "\", + "%".
std::string like_pattern(std::string_view query);

Result<Bookmark> bookmark_add(db::Database& database, const BookmarkInput& input);
Result<std::vector<Bookmark>> bookmark_list(db::Database& database, std::optional<std::string_view> query,
                                            std::optional<std::uint32_t> limit);
Status bookmark_rename(db::Database& database, std::int64_t id, std::string_view label);
Status bookmark_delete(db::Database& database, std::int64_t id);

}  // namespace zuvo::search
