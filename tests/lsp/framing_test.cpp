/*
 * Feeds byte streams to FrameReader and checks which bodies, end or error come out, then checks
 * the writing of frames and the parsing of length values on their own. The byte sources decide how
 * much each read returns or make it fail, and read_all drives the reader until it stops giving
 * messages. It flattens the outcome into a list of strings, so a test compares one list with
 * another. The same streams are read with different buffers and chunk sizes, because neither may
 * change the result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lsp/framing.hpp"

namespace zuvo::lsp {
namespace {

// Hands out the stream in the given chunks, one per read (never more than the reader asks for),
// then the end.
class ChunkSource final : public ByteSource {
 public:
  explicit ChunkSource(std::vector<std::string> chunks) : chunks_(std::move(chunks)) {}
  std::expected<std::size_t, std::string> read_some(char* into, std::size_t size) override {
    // Moves past chunks that are used up and also past empty ones. Returning 0 for an empty chunk
    // would look like the end of the stream.
    while (index_ < chunks_.size() && offset_ == chunks_[index_].size()) {
      ++index_;
      offset_ = 0;
    }
    if (index_ == chunks_.size()) return 0;
    // A chunk larger than the request is handed out over several reads, with offset_ remembering
    // the position inside it.
    std::size_t take = std::min(size, chunks_[index_].size() - offset_);
    chunks_[index_].copy(into, take, offset_);
    offset_ += take;
    return take;
  }

 private:
  std::vector<std::string> chunks_;
  std::size_t index_ = 0;
  std::size_t offset_ = 0;
};

// Fails on the first read, so no message can come before the error.
class FailingSource final : public ByteSource {
 public:
  std::expected<std::size_t, std::string> read_some(char*, std::size_t) override {
    return std::unexpected(std::string("Input/output error"));
  }
};

// Every read until the end or an error: messages as "m:<body>", then "end" or "error:<text>".
std::vector<std::string> read_all(ByteSource& source, std::size_t buffer = kPipeBuffer) {
  FrameReader reader(source, buffer);
  std::vector<std::string> out;
  while (true) {
    auto read = reader.next();
    if (read.kind == FrameRead::Kind::Message) {
      out.push_back("m:" + read.text);
      continue;
    }
    // The end and an error both stop the loop; an error is never followed by another read.
    out.push_back(read.kind == FrameRead::Kind::End ? "end" : "error:" + read.text);
    return out;
  }
}

std::vector<std::string> read_stream(const std::string& stream, std::size_t buffer = kPipeBuffer) {
  ChunkSource source({stream});
  return read_all(source, buffer);
}

using Reads = std::vector<std::string>;

TEST(LspFraming, HeaderTable) {
  struct Case {
    const char* name;
    std::string stream;
    Reads reads;
  };
  const std::string line_of_8k(kMaxHeaderLine, 'x');
  std::string many_lines;
  // Fills the limit exactly, so the Content-Length line added in the table is the one too many.
  for (std::size_t i = 0; i < kMaxHeaderLines; ++i) many_lines += "X-Filler: 1\r\n";
  // A length that cannot be used is not an error. The header block is dropped and reading goes on,
  // so in "minus sign" the leftover "abc" is taken as a header line and the stream simply ends.
  // When the header is repeated the last one decides: 5 then 3 reads three bytes, while 3 then
  // "abc" leaves no length at all.
  const Case cases[] = {
      {"crlf", "Content-Length: 3\r\n\r\nabc", {"m:abc", "end"}},
      {"bare lf", "Content-Length: 3\n\nabc", {"m:abc", "end"}},
      {"lower case, space before colon", "content-length :3\r\n\r\nabc", {"m:abc", "end"}},
      {"capitals, no space", "CONTENT-LENGTH:3\r\n\r\nabc", {"m:abc", "end"}},
      {"plus sign", "Content-Length: +3\r\n\r\nabc", {"m:abc", "end"}},
      {"unicode spaces around", "Content-Length:\u00a03\u2003\r\n\r\nabc", {"m:abc", "end"}},
      {"minus sign", "Content-Length: -3\r\n\r\nabc", {"end"}},
      {"letters after digits", "Content-Length: 3x\r\n\r\nabc", {"end"}},
      {"hexadecimal", "Content-Length: 0x3\r\n\r\nabc", {"end"}},
      {"empty value", "Content-Length:\r\n\r\nabc", {"end"}},
      {"beyond 64 bits", "Content-Length: 18446744073709551616\r\n\r\nabc", {"end"}},
      {"last valid length counts", "Content-Length: 5\r\nContent-Length: 3\r\n\r\nabc", {"m:abc", "end"}},
      {"later unparsable cancels", "Content-Length: 3\r\nContent-Length: abc\r\n\r\nContent-Length: 1\r\n\r\nz",
       {"m:z", "end"}},
      {"no length: lines skipped", "\r\n\r\nContent-Type: x\r\nContent-Length: 2\r\nContent-Type: y\r\n\r\nhi",
       {"m:hi", "end"}},
      {"empty body then the next", "Content-Length: 0\r\n\r\nContent-Length: 1\r\n\r\nq", {"m:", "m:q", "end"}},
      {"two-byte character", "Content-Length: 2\r\n\r\n\xc3\xa9", {"m:\xc3\xa9", "end"}},
      {"64 MiB + 1", "Content-Length: 67108865\r\n\r\n", {"error:language server message too large"}},
      {"body cut short", "Content-Length: 10\r\n\r\nabcd", {"error:failed to fill whole buffer"}},
      {"end before the empty line", "Content-Length: 10\r\n", {"end"}},
      {"body not UTF-8", "Content-Length: 2\r\n\r\n\xc3\x28", {"error:language server sent invalid UTF-8"}},
      {"header not UTF-8", "X: \xc3\x28\r\n", {"error:stream did not contain valid UTF-8"}},
      {"endless header line", line_of_8k + "y", {"error:language server header line is longer than 8192 bytes"}},
      {"line of exactly 8 KiB", line_of_8k + "\nContent-Length: 1\n\nk", {"m:k", "end"}},
      {"too many header lines", many_lines + "Content-Length: 1\r\n\r\nk",
       {"error:language server sent more than 1000 header lines"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_stream(c.stream), c.reads) << c.name;
    // A buffer smaller than a line or a body changes nothing.
    EXPECT_EQ(read_stream(c.stream, 5), c.reads) << c.name << " with a 5-byte buffer";
  }
}

TEST(LspFraming, LargestBodyIsRead) {
  std::string body(kMaxBody, 'a');
  auto reads = read_stream(frame_message(body));
  ASSERT_EQ(reads.size(), 2u);
  // The two extra bytes are the "m:" that read_all puts in front. The table above covers the other
  // side of the limit, one byte more, which is refused.
  EXPECT_EQ(reads[0].size(), 2 + kMaxBody);
  EXPECT_EQ(reads[1], "end");
}

TEST(LspFraming, ReadErrorsCarryTheSystemText) {
  FailingSource source;
  // The source's text must arrive unchanged, with nothing added by the reader.
  EXPECT_EQ(read_all(source), (Reads{"error:Input/output error"}));
}

TEST(LspFraming, FrameMessageCountsBytes) {
  // One character, but two bytes in UTF-8, and the header has to give the bytes.
  EXPECT_EQ(frame_message("\xc3\xa9"), "Content-Length: 2\r\n\r\n\xc3\xa9");
  EXPECT_EQ(frame_message(""), "Content-Length: 0\r\n\r\n");
}

TEST(LspFraming, RecordedStreamCutAtEveryByte) {
  const std::vector<std::string> bodies = {
      R"({"jsonrpc":"2.0","id":1,"result":{"capabilities":{}}})",
      "",
      R"({"jsonrpc":"2.0","method":"window/logMessage","params":{"message":"d\u00e9j\u00e0 \u2713"}})",
      std::string(300, 'z'),
  };
  std::string stream;
  Reads expected;
  for (const auto& body : bodies) {
    stream += frame_message(body);
    expected.push_back("m:" + body);
  }
  // A server may also send other headers and bare line feeds.
  stream += "Content-Type: application/vscode-jsonrpc; charset=utf-8\nContent-Length: 4\n\n{\xc3\xa9}";
  // The brace, the two bytes of the character and the closing brace make up the 4 announced in the
  // header.
  expected.push_back("m:{\xc3\xa9}");
  expected.push_back("end");
  // Both ends are included, so the first and the last cut produce an empty chunk. The cuts between
  // them fall inside header names, line ends, bodies and the two-byte character.
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    ChunkSource source({stream.substr(0, cut), stream.substr(cut)});
    ASSERT_EQ(read_all(source, 16), expected) << "cut at " << cut;
  }
  std::vector<std::string> single_bytes;
  // Builds a string of one byte each time, so the source returns a single byte per read however
  // large the buffer is.
  for (char byte : stream) single_bytes.emplace_back(1, byte);
  ChunkSource trickle(single_bytes);
  EXPECT_EQ(read_all(trickle), expected);
}

TEST(LspFraming, ContentLengthValues) {
  // The largest 64-bit value is accepted; one more is refused in the header table.
  EXPECT_EQ(content_length_value("18446744073709551615"), 18446744073709551615ull);
  EXPECT_EQ(content_length_value("007"), 7u);
  EXPECT_EQ(content_length_value("+"), std::nullopt);
  EXPECT_EQ(content_length_value("++1"), std::nullopt);
  // Blanks are not accepted here. The header table reads "Content-Length: 3", so they are removed
  // before the value gets this far.
  EXPECT_EQ(content_length_value(" 1"), std::nullopt);
}

}  // namespace
}  // namespace zuvo::lsp
