// Content-Length framing of language-server pipes and of the extension host's connection: a header
// section of lines, an empty line, then exactly the announced number of body bytes (UTF-8 text
// that is handed on without being parsed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace zuvo::lsp {

inline constexpr std::uint64_t kMaxBody = 64ull * 1024 * 1024;
// A peer that never ends a line, or sends lines without end, cannot grow memory or loop forever.
inline constexpr std::size_t kMaxHeaderLine = 8 * 1024;
inline constexpr std::size_t kMaxHeaderLines = 1000;
inline constexpr std::size_t kPipeBuffer = 8 * 1024;

// Where the bytes come from. `read_some` answers how many bytes it placed (0 at the end of the
// stream) or the system's error text; a broken pipe or a reset connection is an end, not an error.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::expected<std::size_t, std::string> read_some(char* into, std::size_t size) = 0;
};

struct FrameRead {
  enum class Kind { Message, End, Error };
  Kind kind = Kind::End;
  std::string text;  // the body of a message, or the error's text

  static FrameRead message(std::string body) { return {Kind::Message, std::move(body)}; }
  static FrameRead end() { return {Kind::End, {}}; }
  static FrameRead error(std::string text) { return {Kind::Error, std::move(text)}; }
};

// Reads frames one after another from one source; owned by the one thread that reads it. After
// an end or an error it must not be asked again.
class FrameReader {
 public:
  FrameReader(ByteSource& source, std::size_t buffer_size);
  FrameRead next();

 private:
  enum class Fill { Data, End };
  std::expected<Fill, std::string> fill();
  // One line without its final LF; none at the end of the stream.
  std::expected<std::optional<std::string>, std::string> read_line();
  std::expected<void, std::string> read_body(std::string& body);

  ByteSource& source_;
  std::string buffer_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

// The whole frame for `body`: the Content-Length line, an empty line, the body.
std::string frame_message(std::string_view body);

// The length a header value announces: an unsigned decimal number of 64 bits, optionally after
// a '+'; none for anything else.
std::optional<std::uint64_t> content_length_value(std::string_view value);

}  // namespace zuvo::lsp
