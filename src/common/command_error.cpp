/*
 * Builds the back end's errors and turns them into text and JSON. The constructor is private, so
 * errors start in the factories, which store a kind with its raw payload; the wording is added
 * only when message() or debug() is called. The io_error_at functions choose the kind for a
 * file-system failure, and a clock helper stands at the end.
 */
#include "common/command_error.hpp"

#include <array>
#include <chrono>
#include <fmt/format.h>

namespace zuvo {

namespace {
// Indexed by the enum's value, so the order must match ErrorKind: TooLarge has value 7 and its
// name stands at index 7. A new kind needs its name at the same place and a larger array, as the
// lookup does not check its index.
constexpr std::array<std::string_view, 15> kKindNames = {
    "NoWorkspace", "OutsideWorkspace", "NotFound", "AlreadyExists", "Conflict",
    "Binary",      "Encoding",         "TooLarge", "InvalidInput",  "Git",
    "Terminal",    "Network",          "Io",       "Db",            "Internal",
};
}  // namespace

std::string_view error_kind_name(ErrorKind kind) {
  return kKindNames[static_cast<std::size_t>(kind)];
}

CommandError CommandError::no_workspace() { return {ErrorKind::NoWorkspace, {}}; }
CommandError CommandError::outside_workspace(std::string path) {
  return {ErrorKind::OutsideWorkspace, std::move(path)};
}
CommandError CommandError::not_found(std::string what) { return {ErrorKind::NotFound, std::move(what)}; }
CommandError CommandError::already_exists(std::string what) {
  return {ErrorKind::AlreadyExists, std::move(what)};
}
CommandError CommandError::conflict(std::string sentence) {
  return {ErrorKind::Conflict, std::move(sentence)};
}
CommandError CommandError::binary(std::string path) { return {ErrorKind::Binary, std::move(path)}; }
CommandError CommandError::encoding(std::string path) { return {ErrorKind::Encoding, std::move(path)}; }
CommandError CommandError::too_large(std::string path, std::uint64_t size, std::uint64_t limit) {
  CommandError error{ErrorKind::TooLarge, std::move(path)};
  // Kept as numbers beside the path, so callers can read them back; other kinds leave both at 0.
  error.size_ = size;
  error.limit_ = limit;
  return error;
}
CommandError CommandError::invalid_input(std::string text) {
  return {ErrorKind::InvalidInput, std::move(text)};
}
CommandError CommandError::git(std::string text) { return {ErrorKind::Git, std::move(text)}; }
CommandError CommandError::terminal(std::string text) { return {ErrorKind::Terminal, std::move(text)}; }
CommandError CommandError::network(std::string sentence) {
  return {ErrorKind::Network, std::move(sentence)};
}
CommandError CommandError::io(std::error_code code, std::string text) {
  CommandError error{ErrorKind::Io, std::move(text)};
  error.io_code_ = code;
  return error;
}
// The text is the system's alone and names no file; io_error_at is the one that puts a path in
// front.
CommandError CommandError::io(std::error_code code) { return io(code, code.message()); }
CommandError CommandError::db(SqliteError error) {
  // Moves only the text out, so the code is still there to read on the next line.
  CommandError result{ErrorKind::Db, std::move(error.text)};
  result.sqlite_code_ = error.code;
  return result;
}
CommandError CommandError::internal(std::string sentence) {
  return {ErrorKind::Internal, std::move(sentence)};
}

std::string CommandError::message() const {
  switch (kind_) {
    case ErrorKind::NoWorkspace: return "no workspace is open";
    case ErrorKind::OutsideWorkspace: return "path is outside the open workspace: " + text_;
    case ErrorKind::NotFound: return "not found: " + text_;
    case ErrorKind::AlreadyExists: return "already exists: " + text_;
    case ErrorKind::Binary: return "binary file cannot be opened as text: " + text_;
    case ErrorKind::Encoding: return "file is not valid UTF-8 text: " + text_;
    case ErrorKind::TooLarge:
      // A path "a.txt" of 2048 bytes with limit 1024 gives "file is too large to open (2048 bytes,
      // limit 1024): a.txt".
      return fmt::format("file is too large to open ({} bytes, limit {}): {}", size_, limit_, text_);
    case ErrorKind::InvalidInput: return "invalid input: " + text_;
    case ErrorKind::Git: return "git: " + text_;
    case ErrorKind::Terminal: return "terminal: " + text_;
    case ErrorKind::Io: return "i/o error: " + text_;
    case ErrorKind::Db: return "database error: " + text_;
    // These payloads are shown as raised, without a prefix, so whoever raises one must pass a full
    // sentence.
    case ErrorKind::Conflict:
    case ErrorKind::Network:
    case ErrorKind::Internal: return text_;
  }
  // Reached only for a value that is no enumerator. With no default above, a compiler can warn
  // about a kind that lacks a case.
  return text_;
}

std::string CommandError::debug() const {
  auto name = std::string(error_kind_name(kind_));
  switch (kind_) {
    case ErrorKind::NoWorkspace: return name;
    case ErrorKind::TooLarge:
      // Dumping the text as JSON adds the quotes and escapes those inside it, so the end of the
      // payload stays clear. Doubled braces print as single ones.
      return fmt::format("{} {{ path: {}, size: {}, limit: {} }}", name, nlohmann::json(text_).dump(), size_, limit_);
    case ErrorKind::Db: return fmt::format("{}({}: {})", name, sqlite_code_, nlohmann::json(text_).dump());
    default: return fmt::format("{}({})", name, nlohmann::json(text_).dump());
  }
}

nlohmann::ordered_json CommandError::to_json() const {
  nlohmann::ordered_json out;
  // Numbers and codes get no keys of their own: the size and limit reach the reader inside the
  // message, the SQLite code not at all.
  out["kind"] = error_kind_name(kind_);
  out["message"] = message();
  return out;
}

CommandError io_error_at(std::error_code code, const std::filesystem::path& path) {
  std::string shown = path.string();
  // Comparing with std::errc goes by meaning, so codes of the system category match as well as
  // generic ones.
  if (code == std::errc::no_such_file_or_directory) return CommandError::not_found(std::move(shown));
  if (code == std::errc::file_exists) return CommandError::already_exists(std::move(shown));
  return CommandError::io(code, shown + ": " + code.message());
}

CommandError io_error_at_errno(int errno_value, const std::filesystem::path& path) {
  // An errno value is a code of the generic category. It comes in as an argument, so later calls
  // that change errno do not matter.
  return io_error_at(std::error_code(errno_value, std::generic_category()), path);
}

std::int64_t now_ms() {
  // The system clock can be set back, so a later call may return a smaller number.
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  return ms < 0 ? 0 : ms;
}

}  // namespace zuvo
