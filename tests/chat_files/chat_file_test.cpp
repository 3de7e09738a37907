// How a file handed to a chat is described: kind by extension or signature, plain text found by
// content, UTF-16 and windows-1250 decoding, and the text fields of the record.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "chat_files/chat_file.hpp"
#include "chat_files/text_decode.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::chat_files {
namespace {

namespace fs = std::filesystem;

// Short byte strings are written to a temporary folder and imported as chat files, and the
// resulting record is compared field by field. The decoder and the line counter are also called on
// their own, where exact bytes matter more than the file around them. The longer inputs show when
// text stays in the record, when it moves to a file in the store and when a file is not read for
// its text.
struct Folder {
  zuvo::testing::TempFolder root;
  fs::path write(const std::string& name, const std::string& bytes) {
    auto path = root / name;
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  ChatFile import(const std::string& name, const std::string& bytes) {
    // value() throws if the import failed, which fails the test at once.
    return chat_file_import(write(name, bytes), name, false, root / "store").value();
  }
};

TEST(ChatFileDescription, KindsAndMediaTypes) {
  Folder folder;
  struct Case {
    const char* name;
    std::string bytes;
    const char* kind;
    const char* media;
  };
  // A known extension wins over the content: Report.PDF holds no PDF, and blob.txt stays text
  // despite its zero byte, while the same bytes as blob.xyz are "other". Unknown extensions are
  // judged by content, so data.bin is a PDF by its signature and latin.xyz, which is not valid
  // UTF-8, isn't text. Byte strings with a zero inside carry an explicit length, as the string
  // would otherwise end there.
  const Case cases[] = {
      {"Report.PDF", "not a pdf at all", "pdf", "application/pdf"},
      {"data.bin", "%PDF-1.7\n", "pdf", "application/pdf"},
      {"short.bin", "%PDF", "text", "text/plain"},  // too short to be a PDF; it reads as text
      {"photo.JPG", "x", "image", "image/jpeg"},
      {"icon.svg", "<svg/>", "image", "image/svg+xml"},
      {"scan.tif", "x", "image", "image/tiff"},
      {"song.mp3", "x", "audio", "audio/mpeg"},
      {"clip.mov", "x", "video", "video/quicktime"},
      {"clip.webm", "x", "video", "video/webm"},
      {"a.tar.gz", "x", "archive", "application/octet-stream"},
      {"memo.docx", "PK", "word", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"book.xlsm", "PK", "excel", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"deck.potx", "PK", "powerpoint", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
      {"notes.xyz", "plain words\n", "text", "text/plain"},
      {"blob.xyz", std::string("ab\0cd", 5), "other", "application/octet-stream"},
      {"blob.txt", std::string("ab\0cd", 5), "text", "text/plain"},
      {"latin.xyz", "caf\xe9", "other", "application/octet-stream"},
      {"Makefile", "all:\n", "text", "text/plain"},
      {".gitignore", "build/\n", "text", "text/plain"},
      {"wide.qqq", std::string("\xff\xfe" "h\0i\0", 6), "text", "text/plain"},
  };
  for (const auto& c : cases) {
    auto file = folder.import(c.name, c.bytes);
    EXPECT_EQ(file.kind, c.kind) << c.name;
    EXPECT_EQ(file.media_type, c.media) << c.name;
    EXPECT_EQ(file.size, c.bytes.size()) << c.name;
    EXPECT_EQ(file.name, c.name);
    // Holds for the office names too, since "PK" alone is no archive that could be counted.
    EXPECT_FALSE(file.parts) << c.name;
  }
}

TEST(ChatFileDescription, TextDecoding) {
  struct Case {
    std::string bytes;
    // Whether the file is already known to be text. Only then are bytes that are not UTF-8 read as
    // windows-1250; otherwise the same bytes give no text.
    bool known;
    std::optional<std::string> text;
  };
  // In the first UTF-16 case D83D and DE00 join into U+1F600, written as the four bytes f0 9f 98
  // 80. In the big-endian case D83D is followed by an ordinary b, so it becomes U+FFFD and the b
  // survives. A zero byte without a byte order mark gives no text even when the file is known to
  // be text. Some literals are split so that a following letter isn't taken into the hex escape.
  const Case cases[] = {
      {"plain", false, "plain"},
      {"\xef\xbb\xbfmarked", false, "marked"},
      {std::string("\xff\xfe" "a\0\x3d\xd8\x00\xde" "b", 9), false, "a\xf0\x9f\x98\x80"},  // odd byte ignored
      {std::string("\xfe\xff\0a\xd8\x3d\0b", 8), false, "a\xef\xbf\xbd" "b"},  // unpaired surrogate
      {std::string("\xff\xfe\x00\xdc", 4), false, "\xef\xbf\xbd"},
      {"\x8a\x81\x83\x88\x90\x98\x9e\xff", true,
       "\xc5\xa0\xc2\x81\xc2\x83\xc2\x88\xc2\x90\xc2\x98\xc5\xbe\xcb\x99"},
      {"\xe8" "erven\xfd", true, "\xc4\x8d" "erven\xc3\xbd"},
      {"\xe8" "erven\xfd", false, std::nullopt},
      {std::string("a\0b", 3), true, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_plain_text(c.bytes, c.known), c.text);
}

TEST(ChatFileDescription, TextFieldsAndLineCounts) {
  // A newline ends a line and does not open another: "a\n" is one line, "a\n\nb" three, and empty
  // text none.
  const std::pair<std::string, std::uint64_t> lines[] = {
      {"", 0}, {"a", 1}, {"a\n", 1}, {"a\n\nb", 3}, {"a\r\nb\r\n", 2}, {"\n", 1},
  };
  for (const auto& [text, count] : lines) EXPECT_EQ(count_lines(text), count) << text;

  Folder folder;
  // Two spaces, a newline, a space and a newline: five characters on two lines. Text of blanks
  // alone is left out of the record, but its counts stay.
  auto blank = folder.import("blank.txt", "  \n \n");
  EXPECT_EQ(blank.kind, "text");
  EXPECT_FALSE(blank.text);
  EXPECT_EQ(blank.text_chars, 5u);
  EXPECT_EQ(blank.text_lines, 2u);

  auto accented = folder.import("a.md", "\xc3\xa9t\xc3\xa9\n");
  EXPECT_EQ(accented.text, "\xc3\xa9t\xc3\xa9\n");
  // Characters, not bytes: the text takes six bytes.
  EXPECT_EQ(accented.text_chars, 4u);

  // Too long to travel inline: the agent reads the file itself.
  auto long_text = folder.import("long.log", std::string(100'001, 'x'));
  EXPECT_FALSE(long_text.text);
  EXPECT_EQ(long_text.text_chars, 100'001u);
  // No second copy is made, because the imported file already is plain text.
  EXPECT_FALSE(long_text.text_path);

  // An office text that long goes into the store as "<name>.txt".
  ChatFile office;
  // The stored file is named after this field, so it has to be set before the text.
  office.name = "memo.docx";
  chat_file_set_text(office, std::string(150'000, 'y'), folder.root / "store");
  EXPECT_FALSE(office.text);
  EXPECT_EQ(office.text_chars, 150'000u);
  ASSERT_TRUE(office.text_path);
  EXPECT_EQ(fs::path(*office.text_path).filename(), "memo.docx.txt");
  EXPECT_EQ(fs::file_size(*office.text_path), 150'000u);
}

TEST(ChatFileDescription, LargeKnownTextIsNotRead) {
  Folder folder;
  auto path = folder.root / "big.txt";
  {
    std::ofstream out(path, std::ios::binary);
    // Seeking to one byte before 20 MiB and writing a single byte makes a file of exactly 20 MiB
    // without producing its content. The block closes the stream before the import.
    out.seekp((20 << 20) - 1);
    out.put('x');
  }
  auto file = chat_file_import(path, "big.txt", true, folder.root / "store").value();
  EXPECT_EQ(file.kind, "text");
  EXPECT_FALSE(file.text);
  // Zero here means not counted; the file is far from empty.
  EXPECT_EQ(file.text_chars, 0u);
  EXPECT_TRUE(file.copied);
}

TEST(ChatFileDescription, RecordHasElevenKeysInOrderAndMissingFileIsIo) {
  Folder folder;
  auto json = to_json(folder.import("a.txt", "hi"));
  std::vector<std::string> keys;
  // The keys come back in the order in which to_json put them, so a JSON type that sorts its keys
  // would fail the comparison below.
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"path", "name", "size", "kind", "mediaType", "copied", "text", "textChars",
                                             "textLines", "textPath", "parts"}));
  // A field without a value is written as null and keeps its key.
  EXPECT_TRUE(json["textPath"].is_null());
  auto missing = chat_file_import(folder.root / "none", "none", false, folder.root / "store");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::Io);
}

}  // namespace
}  // namespace zuvo::chat_files
