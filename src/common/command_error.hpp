// The one error type of the back end: a kind the front end branches on and a short lower-case
// message for display.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

namespace zuvo {

// Declared in this order: the JSON form names the kind by its position.
enum class ErrorKind : std::uint8_t {
  NoWorkspace,
  OutsideWorkspace,
  NotFound,
  AlreadyExists,
  Conflict,
  Binary,
  Encoding,
  TooLarge,
  InvalidInput,
  Git,
  Terminal,
  Network,
  Io,
  Db,
  Internal,
};

std::string_view error_kind_name(ErrorKind kind);

// An error of the SQLite layer, kept whole: its extended result code and its text.
struct SqliteError {
  int code = 0;
  std::string text;
};

class CommandError {
 public:
  static CommandError no_workspace();
  static CommandError outside_workspace(std::string path);
  static CommandError not_found(std::string what);
  static CommandError already_exists(std::string what);
  static CommandError conflict(std::string sentence);
  static CommandError binary(std::string path);
  static CommandError encoding(std::string path);
  static CommandError too_large(std::string path, std::uint64_t size, std::uint64_t limit);
  static CommandError invalid_input(std::string text);
  static CommandError git(std::string text);
  static CommandError terminal(std::string text);
  static CommandError network(std::string sentence);
  static CommandError io(std::error_code code, std::string text);
  static CommandError io(std::error_code code);
  static CommandError db(SqliteError error);
  static CommandError internal(std::string sentence);

  ErrorKind kind() const { return kind_; }
  // The payload text as raised (the path, the sentence, the SQLite or OS error text).
  const std::string& detail() const { return text_; }
  std::uint64_t size() const { return size_; }
  std::uint64_t limit() const { return limit_; }
  std::error_code io_code() const { return io_code_; }
  int sqlite_code() const { return sqlite_code_; }

  std::string message() const;
  std::string debug() const;
  // {"kind": ..., "message": ...}, in that order.
  nlohmann::ordered_json to_json() const;

 private:
  CommandError(ErrorKind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  ErrorKind kind_;
  std::string text_;
  std::uint64_t size_ = 0;
  std::uint64_t limit_ = 0;
  std::error_code io_code_;
  int sqlite_code_ = 0;
};

template <typename T>
using Result = std::expected<T, CommandError>;
using Status = std::expected<void, CommandError>;

inline std::unexpected<CommandError> fail(CommandError error) {
  return std::unexpected(std::move(error));
}

// A file-system error on a path: not-found and already-exists get kinds of their own, every other
// error stays Io with the path in front of the system's text.
CommandError io_error_at(std::error_code code, const std::filesystem::path& path);
// Same, from an errno value.
CommandError io_error_at_errno(int errno_value, const std::filesystem::path& path);

// Unix milliseconds from the system clock; 0 for a clock set before 1970.
std::int64_t now_ms();

}  // namespace zuvo
