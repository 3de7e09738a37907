/*
 * Tests how text files are decoded, read and saved, against real files in a temporary folder.
 * Decoding is checked on byte strings alone; reading then adds size, file type and error messages.
 * The save tests pass the modification time from one save to the next, as an editor would, and use
 * hooks inside write_text_file to change the file or refuse the rename at an exact moment. After
 * the saves they look for temporary files left in the folder.
 */
#include "filesystem/text_file.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <future>
#include <thread>
#include <sys/stat.h>

#include "filesystem/entry_at_path.hpp"
#include "workspace/workspace_fixture.hpp"

namespace zuvo::filesystem {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// Reads as fs_read_text does, with the file's folder as the one root.
Result<TextFile> read_text(const fs::path& path) {
  // The reader takes a list of permitted roots, so the file's own folder is handed over to let any
  // test path through.
  const std::vector<fs::path> roots{path.parent_path()};
  return read_text_at(roots, path.string());
}

// The text is ten bytes longer than the offset, so the zero is never the last byte: offset 7999
// gives 8009 bytes with nine letters after the zero.
std::string with_zero_at(std::size_t offset) {
  std::string bytes(offset + 10, 'a');
  bytes[offset] = '\0';
  return bytes;
}

TEST(TextCodec, DecodesAndRoundTripsByteForByte) {
  struct Case {
    std::string bytes;
    std::string expected;  // "utf8:<text>" or "Binary"/"Encoding"
  };
  // Strings holding zero bytes are built with an explicit length, because the plain literal
  // constructor stops at the first zero. The literal before "abc" is split in two, as a hex escape
  // would otherwise swallow those letters as further digits. The last two rows pin the edge of the
  // binary check: a zero at index 7999 is refused, while one at index 8000 decodes and stays in
  // the text.
  const Case cases[] = {
      {"", "utf8:"},
      {"\xEF\xBB\xBF", "utf8bom:"},
      {"\xFF\xFE", "utf16le:"},
      {"\xFE\xFF", "utf16be:"},
      {"h\xC3\xA9llo\r\n", "utf8:h\xC3\xA9llo\r\n"},
      {"\xEF\xBB\xBFhi", "utf8bom:hi"},
      {std::string("\xFF\xFEh\0i\0", 6), "utf16le:hi"},
      {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "utf16le:\xF0\x9F\x98\x80"},
      {std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), "utf16be:\xF0\x9F\x98\x80"},
      {std::string("\xFF\xFE" "abc", 5), "Encoding"},
      {std::string("\xFF\xFE\x00\xD8", 4), "Encoding"},
      {std::string("\xFF\xFE\x00\xDC\x41\x00", 6), "Encoding"},
      {std::string("h\0i\0", 4), "Binary"},
      {"\xFF", "Encoding"},
      {"\xEF\xBB\xBF\xFF", "Encoding"},
      {"\xC0\xAF", "Encoding"},
      {"\xED\xA0\x80", "Encoding"},
      {with_zero_at(7999), "Binary"},
      {with_zero_at(8000), "utf8:" + with_zero_at(8000)},
  };
  for (const auto& c : cases) {
    auto decoded = decode_text(c.bytes);
    // Success and failure are folded into one string, so a single comparison covers the encoding,
    // the text and the kind of error.
    std::string got = decoded ? std::string(encoding_name(decoded->encoding)) + ":" + decoded->text
                              : std::string(error_kind_name(decoded.error()));
    EXPECT_EQ(got, c.expected);
    // The buffer-reusing form the file reader uses decides the same.
    auto owned = decode_text(std::string(c.bytes));
    EXPECT_EQ(owned.has_value(), decoded.has_value());
    if (owned && decoded) {
      EXPECT_EQ(owned->text, decoded->text);
      EXPECT_EQ(owned->encoding, decoded->encoding);
    }
    // Whatever decodes, encodes back to the very same bytes.
    if (decoded) {
      // The byte order mark is not part of the decoded text, so encoding has to put it back from
      // the encoding value alone. For "utf8bom:hi" the text is two bytes and the result must be
      // five.
      EXPECT_EQ(encode_text(decoded->text, decoded->encoding), c.bytes);
    }
  }
  EXPECT_EQ(parse_encoding("utf16be"), TextEncoding::Utf16Be);
  // Names are matched by exact case, and an unknown name gives no value, not a default.
  EXPECT_FALSE(parse_encoding("UTF8"));
  EXPECT_FALSE(parse_encoding("latin1"));
}

TEST(TextFile, ReadsWithinTheRules) {
  testing::TempDir dir;
  write_file(dir / "crlf.txt", "a\nb\r\nc\n");
  write_file(dir / "cr.txt", "a\rb\r");
  // The limit is inclusive: a file of exactly this size opens, and one byte more is refused.
  write_file(dir / "limit.txt", std::string(kTextFileLimit, 'a'));
  write_file(dir / "over.txt", std::string(kTextFileLimit + 1, 'a'));
  write_file(dir / "bin.dat", std::string("\x89PNG\0\0", 6));
  write_file(dir / "latin1.txt", "caf\xE9");
  fs::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);

  auto crlf = read_text(dir / "crlf.txt");
  ASSERT_TRUE(crlf);
  // One "\r\n" among plain "\n" endings is enough to set the flag. The size counts bytes on disk,
  // here a, \n, b, \r, \n, c, \n, which makes 7.
  EXPECT_TRUE(crlf->crlf);
  EXPECT_EQ(crlf->size, 7u);
  // A lone carriage return does not count as a Windows line ending.
  EXPECT_FALSE(read_text(dir / "cr.txt")->crlf);
  EXPECT_EQ(read_text(dir / "limit.txt")->size, kTextFileLimit);

  struct Case {
    std::string name;
    std::string message;
  };
  const std::string d = dir.path().string();
  // The whole message is compared, path included, so a change of wording fails here. latin1.txt
  // holds no zero byte and so is refused for its encoding, not as binary: its last byte opens a
  // UTF-8 sequence that never continues.
  const Case refusals[] = {
      {"over.txt", "file is too large to open (52428801 bytes, limit 52428800): " + d + "/over.txt"},
      {"bin.dat", "binary file cannot be opened as text: " + d + "/bin.dat"},
      {"latin1.txt", "file is not valid UTF-8 text: " + d + "/latin1.txt"},
      {"folder", "invalid input: is a folder: " + d + "/folder"},
      {"missing", "not found: " + d + "/missing"},
      // A named pipe without a writer must not hang the read.
      {"pipe", "invalid input: not a regular file: " + d + "/pipe"},
  };
  for (const auto& c : refusals) {
    auto read = std::async(std::launch::async, [&] { return read_text(dir / c.name); });
    ASSERT_EQ(read.wait_for(std::chrono::seconds(10)), std::future_status::ready) << c.name;
    auto result = read.get();
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().message(), c.message);
  }
}

TEST(TextFile, SavesAtomicallyAndRefusesConflicts) {
  testing::TempDir dir;
  const fs::path script = dir / "run.sh";
  write_file(script, "#!/bin/sh\n");
  ::chmod(script.c_str(), 0751);
  auto loaded = read_text(script);
  ASSERT_TRUE(loaded);

  // Each encoding's bytes on disk, and the executable bits kept.
  struct Case {
    TextEncoding encoding;
    std::string bytes;
  };
  // The same text is saved in four encodings, and its "\r\n" must reach the disk unconverted. The
  // UTF-16 rows are 14 bytes: 2 for the mark, 2 each for four characters, and 4 for the last one,
  // which needs a surrogate pair.
  const Case cases[] = {
      {TextEncoding::Utf8, "h\xC3\xA9\r\n\xF0\x9F\x98\x80"},
      {TextEncoding::Utf8Bom, "\xEF\xBB\xBFh\xC3\xA9\r\n\xF0\x9F\x98\x80"},
      {TextEncoding::Utf16Le, std::string("\xFF\xFEh\0\xE9\0\r\0\n\0\x3D\xD8\x00\xDE", 14)},
      {TextEncoding::Utf16Be, std::string("\xFE\xFF\0h\0\xE9\0\r\0\n\xD8\x3D\xDE\x00", 14)},
  };
  // Each save must name the time of the version it replaces, so the time returned by one save
  // feeds the next. Keeping the first value would turn the later saves into conflicts once the
  // file's time has moved on.
  std::uint64_t mtime = loaded->mtime_ms;
  for (const auto& c : cases) {
    auto saved = write_text_file(script, "h\xC3\xA9\r\n\xF0\x9F\x98\x80", c.encoding, mtime);
    ASSERT_TRUE(saved) << saved.error().message();
    EXPECT_EQ(read_file(script), c.bytes);
    mtime = saved->mtime_ms;
    auto reread = read_text(script);
    EXPECT_EQ(reread->encoding, c.encoding);
    EXPECT_EQ(reread->content, "h\xC3\xA9\r\n\xF0\x9F\x98\x80");
  }
  struct stat info {};
  ASSERT_EQ(::stat(script.c_str(), &info), 0);
  // The mask drops the file type and keeps the permission bits along with setuid, setgid and
  // sticky.
  EXPECT_EQ(info.st_mode & 07777, 0751u);

  // Changed on disk before the save began.
  EXPECT_EQ(write_text_file(script, "x", TextEncoding::Utf8, mtime + 1).error().kind(), ErrorKind::Conflict);

  // Changed on disk while the save was under way: the outside change survives.
  auto racing = write_text_file(script, "mine", TextEncoding::Utf8, mtime,
                                {.before_replace = [&] { write_file(script, "theirs, a different length"); }});
  ASSERT_FALSE(racing);
  EXPECT_EQ(racing.error().message(), "file changed on disk since it was loaded: " + script.string());
  EXPECT_EQ(read_file(script), "theirs, a different length");

  // A new file that someone else creates meanwhile is not overwritten.
  const fs::path fresh = dir / "fresh.txt";
  // The file does not exist when the save begins, so its appearance before the replace is a
  // conflict even though no expected time was given.
  auto appeared = write_text_file(fresh, "mine", TextEncoding::Utf8, std::nullopt,
                                  {.before_replace = [&] { write_file(fresh, "theirs"); }});
  ASSERT_FALSE(appeared);
  EXPECT_EQ(appeared.error().kind(), ErrorKind::Conflict);
  EXPECT_EQ(read_file(fresh), "theirs");

  // Without an expected time the user's save wins; read-only files are refused by their mode.
  ASSERT_TRUE(write_text_file(fresh, "mine", TextEncoding::Utf8, std::nullopt));
  EXPECT_EQ(read_file(fresh), "mine");
  ::chmod(fresh.c_str(), 0444);
  // Renaming over a file needs write permission on the folder, not on the file, so the system
  // itself would let this save through. The refusal has to come from a look at the file's mode.
  auto readonly = write_text_file(fresh, "again", TextEncoding::Utf8, std::nullopt);
  ASSERT_FALSE(readonly);
  EXPECT_EQ(readonly.error().message(), "i/o error: " + fresh.string() + ": file is read-only");
  EXPECT_EQ(read_file(fresh), "mine");

  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_FALSE(entry.path().string().ends_with(".zuvo-tmp")) << entry.path();
  }
}

// Where the folder refuses the rename, the file is rewritten in place. A reader at any moment of
// that rewrite finds at least as many bytes as the shorter of the two versions, never an empty file.
TEST(TextFile, RefusedRenameRewritesInPlaceWithoutEverShorteningTheFile) {
  testing::TempDir dir;
  struct Case {
    const char* name;
    std::size_t old_size;
    std::size_t new_size;
    int refusal;
  };
  // The files are many megabytes so that the rewrite lasts long enough to be sampled. Both error
  // codes must lead to the rewrite in place, once for a growing and once for a shrinking file.
  const Case cases[] = {
      {"grows, refused by permission", 24u << 20, 32u << 20, EACCES},
      {"shrinks, refused as not permitted", 32u << 20, 16u << 20, EPERM},
  };
  for (const auto& c : cases) {
    const fs::path target = dir / "big.txt";
    write_file(target, std::string(c.old_size, 'o'));
    ::chmod(target.c_str(), 0640);
    // The inode number is kept for comparison: a rename would bring in a new inode, a rewrite in
    // place keeps this one.
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    const std::string content(c.new_size, 'n');

    // These atomics are all that the reader thread and the save share. `writing` opens the
    // sampling, `done` ends it, and -1 in `smallest` means that no size has been seen yet.
    std::atomic<bool> writing = false;
    std::atomic<bool> done = false;
    std::atomic<long long> smallest = -1;
    std::atomic<long> samples = 0;
    std::thread reader([&] {
      while (!done) {
        if (!writing) continue;
        struct stat now {};
        // A missing file counts as empty, so deleting and recreating the target would also fail
        // the size check.
        if (::stat(target.c_str(), &now) != 0) now.st_size = 0;
        long long seen = smallest;
        // Lowers the shared minimum. A failed exchange reloads `seen`, and the loop ends as soon
        // as the stored value is no larger than this sample.
        while ((seen < 0 || now.st_size < seen) && !smallest.compare_exchange_weak(seen, now.st_size)) {}
        ++samples;
      }
    });
    int refused_calls = 0;
    auto saved = write_text_file(target, content, TextEncoding::Utf8, std::nullopt,
                                 {.replace = [&](const fs::path&, const fs::path&) {
                                   // Stands in for the rename and returns an error number without
                                   // touching the files. It holds the save back until the first
                                   // sample is taken, so the reader is already running when the
                                   // rewrite starts.
                                   ++refused_calls;
                                   writing = true;
                                   while (samples == 0) std::this_thread::yield();  // the reader runs
                                   return c.refusal;
                                 }});
    // The reader is stopped and joined before the first ASSERT after the save. A failed ASSERT
    // returns from the test, and destroying a thread that is still joinable ends the process.
    done = true;
    reader.join();

    ASSERT_TRUE(saved) << c.name << ": " << saved.error().message();
    EXPECT_EQ(refused_calls, 1) << c.name;
    EXPECT_GT(samples.load(), 0) << c.name;
    // The floor is 24 MiB for the growing file and 16 MiB for the shrinking one.
    EXPECT_GE(smallest.load(), static_cast<long long>(std::min(c.old_size, c.new_size))) << c.name;
    EXPECT_EQ(read_file(target), content) << c.name;
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << c.name << ": rewritten in place, not replaced";
    EXPECT_EQ(after.st_mode & 07777, 0640u) << c.name;
  }

  // A new file whose rename is refused is created in place; any other refusal fails the save and
  // leaves the old content.
  const fs::path fresh = dir / "fresh.txt";
  auto created = write_text_file(fresh, "new", TextEncoding::Utf8, std::nullopt,
                                 {.replace = [](const fs::path&, const fs::path&) { return EACCES; }});
  ASSERT_TRUE(created) << created.error().message();
  EXPECT_EQ(read_file(fresh), "new");
  auto failed = write_text_file(fresh, "lost", TextEncoding::Utf8, std::nullopt,
                                {.replace = [](const fs::path&, const fs::path&) { return EIO; }});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), ErrorKind::Io);
  EXPECT_EQ(read_file(fresh), "new");

  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_FALSE(entry.path().string().ends_with(".zuvo-tmp")) << entry.path();
  }
}

}  // namespace
}  // namespace zuvo::filesystem
