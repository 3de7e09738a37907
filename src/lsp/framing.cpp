/*
 * Turns a byte stream into whole message bodies, and puts the same framing on outgoing text.
 * `next` drives a read: it takes header lines through `read_line` and, once an empty line follows
 * a valid length, fills a body of that size through `read_body`. Both draw on one buffer whose
 * unread bytes lie from `start_` up to `end_`, and `fill` refills it from the source. Bytes read
 * past one frame stay there for the next call, so nothing else may read from the same source in
 * between.
 */
#include "lsp/framing.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "common/text.hpp"
#include "common/unicode_text.hpp"
#include "common/utf8.hpp"

namespace zuvo::lsp {


// A size of 0 becomes 1: with no room, `fill` would ask for 0 bytes and take the answer 0 for the
// end of the stream.
FrameReader::FrameReader(ByteSource& source, std::size_t buffer_size)
    : source_(source), buffer_(buffer_size == 0 ? 1 : buffer_size, '\0') {}

std::expected<FrameReader::Fill, std::string> FrameReader::fill() {
  // Both callers come here with nothing unread, so this frees the whole buffer for the read.
  if (start_ == end_) start_ = end_ = 0;
  if (end_ == buffer_.size()) {
    std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
  }
  auto got = source_.read_some(buffer_.data() + end_, buffer_.size() - end_);
  if (!got) return std::unexpected(std::move(got).error());
  if (*got == 0) return Fill::End;
  end_ += *got;
  return Fill::Data;
}

std::expected<std::optional<std::string>, std::string> FrameReader::read_line() {
  std::string line;
  bool any = false;
  while (true) {
    if (start_ == end_) {
      auto filled = fill();
      if (!filled) return std::unexpected(std::move(filled).error());
      if (*filled == Fill::End) {
        // A last line cut off by the end is still a line.
        if (!any) return std::optional<std::string>();
        return std::optional<std::string>(std::move(line));
      }
    }
    any = true;
    std::string_view available(buffer_.data() + start_, end_ - start_);
    auto lf = available.find('\n');
    auto part = available.substr(0, lf);
    // Tested before the append, so `line` never grows past the limit. A CR counts towards it, the
    // LF does not.
    if (line.size() + part.size() > kMaxHeaderLine) {
      return std::unexpected("language server header line is longer than " + std::to_string(kMaxHeaderLine) +
                             " bytes");
    }
    line.append(part);
    if (lf != std::string_view::npos) {
      start_ += lf + 1;
      return std::optional<std::string>(std::move(line));
    }
    start_ = end_;
  }
}

std::expected<void, std::string> FrameReader::read_body(std::string& body) {
  std::size_t have = std::min(body.size(), end_ - start_);
  std::memcpy(body.data(), buffer_.data() + start_, have);
  start_ += have;
  // Going on means the first copy emptied the buffer, so a direct read cannot overtake buffered
  // bytes. With an 8192-byte buffer, a 20000-byte body and 3000 bytes at hand, the other 17000 are
  // read directly until fewer than 8192 are missing; the last part goes through the buffer, which
  // may also pick up the start of the next frame.
  while (have < body.size()) {
    std::size_t wanted = body.size() - have;
    if (wanted >= buffer_.size()) {
      // Large rests go straight into the body, without passing through the buffer.
      auto got = source_.read_some(body.data() + have, wanted);
      if (!got) return std::unexpected(std::move(got).error());
      if (*got == 0) return std::unexpected("failed to fill whole buffer");
      have += *got;
      continue;
    }
    auto filled = fill();
    if (!filled) return std::unexpected(std::move(filled).error());
    if (*filled == Fill::End) return std::unexpected("failed to fill whole buffer");
    std::size_t take = std::min(wanted, end_ - start_);
    std::memcpy(body.data() + have, buffer_.data() + start_, take);
    start_ += take;
    have += take;
  }
  return {};
}

FrameRead FrameReader::next() {
  std::optional<std::uint64_t> length;
  for (std::size_t lines = 0;; ++lines) {
    if (lines == kMaxHeaderLines) {
      return FrameRead::error("language server sent more than " + std::to_string(kMaxHeaderLines) +
                              " header lines");
    }
    auto read = read_line();
    if (!read) return FrameRead::error(std::move(read).error());
    if (!*read) return FrameRead::end();
    std::string& line = **read;
    if (!is_valid_utf8(line)) return FrameRead::error("stream did not contain valid UTF-8");
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.empty()) {
      // An empty line ends the section only once a length is known; before that it is skipped, but
      // still counts towards the line limit.
      if (length) break;
      continue;
    }
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    if (ascii_iequal(trimmed_text(std::string_view(line).substr(0, colon)), "content-length")) {
      // The last such header decides: a later value that does not parse clears an earlier good
      // one.
      length = content_length_value(trimmed_text(std::string_view(line).substr(colon + 1)));
    }
  }
  // Tested before the allocation, so a huge announced length costs no memory.
  if (*length > kMaxBody) return FrameRead::error("language server message too large");
  std::string body(static_cast<std::size_t>(*length), '\0');
  if (auto filled = read_body(body); !filled) return FrameRead::error(std::move(filled).error());
  if (!is_valid_utf8(body)) return FrameRead::error("language server sent invalid UTF-8");
  return FrameRead::message(std::move(body));
}

std::optional<std::uint64_t> content_length_value(std::string_view value) {
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  if (value.empty()) return std::nullopt;
  std::uint64_t number = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // `from_chars` stops at the first character that is no digit, so "12a" leaves `end` short and is
  // refused, as are "-1" and a number too big for 64 bits.
  if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return number;
}

// The length counts bytes, not characters: the body `{}` gives `Content-Length: 2`, two line ends,
// then `{}`.
std::string frame_message(std::string_view body) {
  std::string header = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  std::string frame;
  frame.reserve(header.size() + body.size());
  frame.append(header);
  frame.append(body);
  return frame;
}

}  // namespace zuvo::lsp
