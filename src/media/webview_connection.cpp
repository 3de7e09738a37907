/*
 * Runs one HTTP connection from its first request to its close. Each round reads a head, settles
 * whether the connection ends afterwards, asks the server's handler for a response and writes it
 * as bytes or as a streamed file. A head that cannot be parsed ends the connection without an
 * answer, and so does a failed write, since the client could no longer tell where the next answer
 * starts. Request bodies are never read, which is why a request that announces one is the last on
 * its connection. The close flag, the HEAD flag and the extra headers are set anew for each
 * request before anything is written.
 */
#include "media/webview_connection.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include <fmt/format.h>

#include "common/text.hpp"
#include "common/utf8.hpp"
#include "media/byte_range.hpp"
#include "platform/unique_fd.hpp"

namespace zuvo::media {

namespace {

// Limits the whole head, line ends and leading blank lines included, so a client cannot make the
// server store endless headers.
constexpr std::size_t kMaxHead = 32768;
constexpr std::size_t kChunk = 8192;
constexpr std::string_view kPlain = "text/plain; charset=utf-8";

std::string_view reason(std::uint16_t status) {
  switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 416: return "Range Not Satisfiable";
    case 421: return "Misdirected Request";
    default: return "Error";
  }
}

bool set_timeout(int socket, int option, std::chrono::milliseconds timeout) {
  timeval value{};
  // Splits the milliseconds into seconds and microseconds: 1500 ms gives 1 s and 500000 µs. A
  // value of zero turns the time-out off for the socket.
  value.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  value.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  return ::setsockopt(socket, SOL_SOCKET, option, &value, sizeof value) == 0;
}

// Reads lines through an 8 KiB buffer; requests that arrive back to back stay in the buffer.
class LineReader {
 public:
  explicit LineReader(int socket) : socket_(socket) {}

  // A line with its end, at most `limit` bytes; nothing at end of input, on error or time-out.
  std::optional<std::string> read_line(std::size_t limit) {
    std::string line;
    // Ends at a newline or at the limit, whichever comes first, so a result without '\n' means the
    // limit was reached. A line may span several refills of the buffer.
    while (line.size() < limit) {
      if (pos_ == filled_) {
        ssize_t got = ::recv(socket_, buffer_, sizeof buffer_, 0);
        if (got < 0 && errno == EINTR) continue;
        // Covers the peer's close, an error and the receive time-out alike; a half-read line is
        // dropped.
        if (got <= 0) return std::nullopt;
        pos_ = 0;
        filled_ = static_cast<std::size_t>(got);
      }
      std::size_t room = std::min(limit - line.size(), filled_ - pos_);
      const char* start = buffer_ + pos_;
      // Searches only the bytes that still fit the limit, so a newline beyond it is left in the
      // buffer with what follows.
      const void* newline = std::memchr(start, '\n', room);
      std::size_t take = newline ? static_cast<const char*>(newline) - start + 1 : room;
      line.append(start, take);
      pos_ += take;
      if (newline) break;
    }
    return line;
  }

 private:
  int socket_;
  char buffer_[kChunk];
  std::size_t pos_ = 0;
  std::size_t filled_ = 0;
};

struct Request {
  std::string method;
  std::string target;
  bool http11 = false;
  std::vector<std::pair<std::string, std::string>> headers;

  std::optional<std::string_view> header(std::string_view name) const {
    // The first header of a name wins. Names were lower-cased on reading, so `name` must be given
    // in lower case.
    for (const auto& [key, value] : headers) {
      if (key == name) return value;
    }
    return std::nullopt;
  }
};

std::optional<Request> read_request(LineReader& reader) {
  std::size_t head_bytes = 0;
  std::vector<std::string> lines;
  while (true) {
    // One byte more than is left, so that an oversized head shows itself: after 32000 bytes the
    // limit is 769, and a line that fills it brings the total to 32769, which is refused. The
    // limit never falls below 1.
    auto line = reader.read_line(kMaxHead + 1 - head_bytes);
    if (!line) return std::nullopt;
    head_bytes += line->size();
    if (head_bytes > kMaxHead || !is_valid_utf8(*line)) return std::nullopt;
    while (!line->empty() && (line->back() == '\r' || line->back() == '\n')) line->pop_back();
    if (line->empty()) {
      // Blank lines before the request line are skipped, as a client may send a stray line end
      // after its last request. This also ensures that `lines` is not empty when the loop ends.
      if (lines.empty()) continue;
      break;
    }
    lines.push_back(std::move(*line));
  }
  std::string_view first = lines.front();
  auto space = first.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  Request request;
  request.method = first.substr(0, space);
  std::string_view rest = first.substr(space + 1);
  space = rest.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  request.target = rest.substr(0, space);
  std::string_view version = rest.substr(space + 1);
  // Anything after a further space is ignored: "GET /a.png HTTP/1.1 x" still has the version
  // "HTTP/1.1".
  version = version.substr(0, version.find(' '));
  if (!version.starts_with("HTTP/1.")) return std::nullopt;
  request.http11 = version == "HTTP/1.1";
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // A line without a colon is dropped and the request goes on.
    if (auto header = parse_header_line(lines[i])) request.headers.push_back(std::move(*header));
  }
  return request;
}

// An unread body would be taken for the next request's head, so a Content-Length other than "0" or
// any Transfer-Encoding closes the connection. Versions other than HTTP/1.1 close after one
// answer, whatever their Connection header says.
bool closes_after(const Request& request) {
  if (!request.http11) return true;
  if (auto connection = request.header("connection"); connection && ascii_lower(*connection) == "close") return true;
  if (auto length = request.header("content-length"); length && *length != "0") return true;
  return request.header("transfer-encoding").has_value();
}

// The label of "<label>.localhost:<port>", lower-cased; nothing for any other Host.
std::optional<std::string> host_label(const Request& request, std::uint16_t port) {
  auto host = request.header("host");
  if (!host) return std::nullopt;
  std::string value = ascii_lower(*host);
  std::string port_suffix = ":" + std::to_string(port);
  if (!value.ends_with(port_suffix)) return std::nullopt;
  value.resize(value.size() - port_suffix.size());
  constexpr std::string_view kLocalhost = ".localhost";
  // Takes exactly one label: on port 8080, "M1.localhost:8080" gives "m1", while
  // "a.b.localhost:8080", ".localhost:8080" and "localhost:8080" give nothing. The port must be
  // the one this connection was reached at.
  if (value.size() < 10 || !value.ends_with(kLocalhost)) return std::nullopt;
  value.resize(value.size() - kLocalhost.size());
  if (value.empty() || value.find('.') != std::string::npos) return std::nullopt;
  return value;
}

class Connection {
 public:
  Connection(const WebviewServer& server, int socket, std::uint16_t port)
      : server_(server), socket_(socket), port_(port), reader_(socket) {}

  void serve() {
    if (!set_timeout(socket_, SO_RCVTIMEO, server_.options.receive_timeout)) return;
    if (!set_timeout(socket_, SO_SNDTIMEO, server_.options.send_timeout)) return;
    while (auto request = read_request(reader_)) {
      // Decided before the answer, because its head already tells the client "close" or
      // "keep-alive".
      close_ = closes_after(*request);
      head_only_ = request->method == "HEAD";
      if (!answer(*request) || close_) return;
    }
  }

 private:
  // The server's extra header set; the page's own origin alone is let read across origins.
  std::string extra_headers(const Request& request) const {
    if (!server_.cross_origin) return "Cross-Origin-Resource-Policy: same-origin\r\n";
    std::string extra = "Cross-Origin-Resource-Policy: cross-origin\r\n";
    auto origin = request.header("origin");
    // Without a configured origin the header is never sent, even if the request's Origin is empty
    // too. The match is exact, scheme and port included.
    if (origin && !server_.options.page_origin.empty() && *origin == server_.options.page_origin) {
      extra += fmt::format("Access-Control-Allow-Origin: {}\r\nVary: Origin\r\n", *origin);
    }
    // Every answer, whatever its type: an SVG, a PDF or anything else that can carry script runs
    // none of it when opened on its own.
    return extra + "Content-Security-Policy: sandbox; default-src 'none'\r\nX-Content-Type-Options: nosniff\r\n";
  }

  bool answer(const Request& request) {
    // Comes first, since the error answers below carry these headers as well.
    extra_ = extra_headers(request);
    if (request.method != "GET" && request.method != "HEAD") {
      return write_bytes(text_response(405, "only GET and HEAD"));
    }
    auto label = host_label(request, port_);
    if (!label) return write_bytes(text_response(421, "not a webview of ZUVOFORGE"));
    std::string_view path = request.target;
    // The handler gets the path alone: "/a.png?v=2#top" becomes "/a.png".
    path = path.substr(0, path.find_first_of("?#"));
    WebResponse response = server_.handler(*label, path);
    if (auto* file = std::get_if<FileBody>(&response.body)) return write_file(response, *file, request.header("range"));
    return write_bytes(response);
  }

  bool send_all(std::string_view data) {
    while (!data.empty()) {
      // One call may take only part of the data, so the loop goes on with the rest. MSG_NOSIGNAL
      // turns a write to a closed peer into an error here instead of a SIGPIPE, which would end
      // the process.
      ssize_t sent = ::send(socket_, data.data(), data.size(), MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      if (sent <= 0) return false;  // includes the send time-out
      data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }

  bool write_head(std::uint16_t status, std::string_view content_type, std::uint64_t length, std::string_view extra) {
    std::string head = fmt::format(
        "HTTP/1.1 {} {}\r\nContent-Type: {}\r\nContent-Length: {}\r\nCache-Control: no-store\r\n{}Connection: {}\r\n\r\n",
        status, reason(status), content_type, length, extra, close_ ? "close" : "keep-alive");
    return send_all(head);
  }

  bool write_bytes(const WebResponse& response) {
    // The body must hold the string alternative, or std::get throws and the connection ends;
    // answer() sends files to write_file first.
    const auto& bytes = std::get<std::string>(response.body);
    if (!write_head(response.status, response.content_type, bytes.size(), extra_)) return false;
    // HEAD gets the same head as GET, with the full Content-Length, but no body.
    return head_only_ || send_all(bytes);
  }

  bool write_file(const WebResponse& response, const FileBody& file, std::optional<std::string_view> range_header) {
    std::string extra = extra_ + "Accept-Ranges: bytes\r\n";
    std::uint16_t status = response.status;
    std::uint64_t first = 0, length = file.size;
    auto range = parse_range(range_header, file.size);
    if (std::holds_alternative<NotSatisfiable>(range)) {
      return write_head(416, kPlain, 0, extra + fmt::format("Content-Range: bytes */{}\r\n", file.size));
    }
    if (auto* bytes = std::get_if<ByteRange>(&range)) {
      status = 206;
      first = bytes->first;
      // Both ends are inclusive: bytes 0-499 are 500 bytes.
      length = bytes->last - bytes->first + 1;
      extra += fmt::format("Content-Range: bytes {}-{}/{}\r\n", bytes->first, bytes->last, file.size);
    }
    // Only a regular file is ever read: a FIFO or device handed over must not hang us.
    struct stat info {};
    if (!file.fd || ::fstat(file.fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
      // 11 is the length of "cannot read" and must change with it, or a kept connection loses its
      // place. `extra_` is used in place of `extra`, so no range headers describe this text.
      if (!write_head(404, kPlain, 11, extra_)) return false;
      return head_only_ || send_all("cannot read");
    }
    if (!write_head(status, response.content_type, length, extra)) return false;
    if (head_only_) return true;
    char buffer[kChunk];
    std::uint64_t offset = first;
    while (length > 0) {
      // Reads at an explicit offset, so the descriptor's own position does not matter. A range of
      // 20000 bytes from 10000 is read as 8192, 8192 and 3616 bytes if no read falls short.
      ssize_t got = ::pread(file.fd.get(), buffer, std::min<std::uint64_t>(length, sizeof buffer), static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      // The length has been sent and cannot be taken back; closing is what tells the client that
      // the body is incomplete.
      if (got <= 0) return false;  // the file ended before what was announced
      if (!send_all(std::string_view(buffer, static_cast<std::size_t>(got)))) return false;
      offset += static_cast<std::uint64_t>(got);
      length -= static_cast<std::uint64_t>(got);
    }
    return true;
  }

  const WebviewServer& server_;
  int socket_;
  std::uint16_t port_;
  LineReader reader_;
  std::string extra_;
  bool close_ = false;
  bool head_only_ = false;
};

}  // namespace

std::optional<std::pair<std::string, std::string>> parse_header_line(std::string_view line) {
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  // Splitting at the first colon keeps later ones in the value: "Host: m1.localhost:8080" gives
  // "host" and "m1.localhost:8080".
  return std::pair{ascii_lower(trim_any(line.substr(0, colon), kSpaceTabLineEnds)), std::string(trim_any(line.substr(colon + 1), kSpaceTabLineEnds))};
}

WebResponse text_response(std::uint16_t status, std::string text) {
  return {status, std::string(kPlain), std::move(text)};
}

WebResponse media_too_large() { return text_response(413, "too large"); }

void media_server_conn(const WebviewServer& server, int socket, std::uint16_t port) {
  try {
    // The connection object lives for this call only and does not close the socket. Handler
    // exceptions also end up in the catch below, without an answer of their own.
    Connection(server, socket, port).serve();
  } catch (...) {
    // A failure on one connection ends that connection only.
  }
}

}  // namespace zuvo::media
