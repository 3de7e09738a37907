/*
 * Has the minisign tool sign texts, then checks that minisign_verify and minisign_verify_file
 * accept those signatures and refuse damaged ones with an exact message. A signature has four
 * lines, counted from 0: an untrusted comment, the signature, the trusted comment and the global
 * signature. Cases that damage a signature start from a proper one and rewrite a single line
 * through with_line, so that one change decides the message. The key pairs are shared by the whole
 * suite.
 */
#include <gtest/gtest.h>

#include "common/base64.hpp"
#include "update/minisign.hpp"
#include "update/update_test_support.hpp"

namespace zuvo::update {
namespace {

using testing::MinisignKey;

// getline drops the newlines and join_lines puts one after each line, so a text that ends in a
// newline comes back unchanged from the two.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

// The signature with its line `index` rewritten.
template <typename Edit>
std::string with_line(const std::string& signature, std::size_t index, Edit edit) {
  auto lines = split_lines(signature);
  edit(lines.at(index));
  return join_lines(lines);
}

// The base64 line with one byte of its decoded form changed.
std::string flip_decoded(const std::string& line, std::size_t at) {
  auto bytes = base64_decode_strict(line).value();
  // Flipping a bit of the decoded bytes keeps the line valid base64 of the same length, so the
  // verifier gets past decoding and fails on the content.
  bytes.at(at) ^= 0x01;
  return base64_encode(bytes);
}

class Minisign : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Each MinisignKey runs the minisign program and fills a temporary folder, so the pairs are
    // made once per suite; the pointers let TearDownTestSuite remove them.
    key = new MinisignKey();
    other_key = new MinisignKey();
  }
  static void TearDownTestSuite() {
    delete key;
    delete other_key;
  }
  static MinisignKey* key;
  static MinisignKey* other_key;
  const std::string data = std::string(100000, 'z') + "the release";
};
MinisignKey* Minisign::key = nullptr;
MinisignKey* Minisign::other_key = nullptr;

TEST_F(Minisign, SignaturesOfTheRealMinisignPassInEachForm) {
  const std::string prehashed = key->sign(data, "version:2.0.0");
  const std::string legacy = key->sign(data, "version:2.0.0", true);
  // Makes sure that the two forms really differ. Two base64 characters hold the first 12 bits, all
  // of `E` and the upper half of the next letter: `Ed` (45 64 in hex) begins RW, `ED` (45 44)
  // begins RU.
  ASSERT_NE(split_lines(prehashed).at(1).substr(0, 2), split_lines(legacy).at(1).substr(0, 2));
  for (const auto& signature : {prehashed, legacy, base64_encode(prehashed), base64_encode(legacy)}) {
    for (const auto& public_key : {key->public_key(), key->key_line(), base64_encode(key->public_key())}) {
      auto verified = minisign_verify(data, signature, public_key, "2.0.0");
      EXPECT_TRUE(verified) << verified.error();
    }
  }
  // The version token may stand among other words of the comment.
  EXPECT_TRUE(minisign_verify(data, key->sign(data, "ZUVOFORGE release version:2.0.0 linux"), key->key_line(), "2.0.0"));
}

TEST_F(Minisign, EachTamperingIsRefusedWithItsText) {
  const std::string good = key->sign(data, "version:2.0.0");
  std::string flipped_data = data;
  flipped_data[500] ^= 0x20;
  struct Case {
    const char* what;
    std::string data;
    std::string signature;
    std::string error;
  };
  // The offsets pick the field that breaks. A decoded signature line holds 2 algorithm bytes, 8
  // key id bytes and 64 signature bytes, so byte 40 lies in the signature and leaves the key id
  // matching. The rewritten trusted comment leaves the file's own signature valid, so only the
  // global signature can reveal it. Cutting the line to 40 characters leaves 30 bytes of the 74.
  const Case cases[] = {
      {"another key", data, other_key->sign(data, "version:2.0.0"),
       "The signature was created with a different key than the one provided"},
      {"a flipped byte of the file", flipped_data, good, "The signature verification failed"},
      {"a flipped byte of the legacy signature's file", flipped_data, key->sign(data, "version:2.0.0", true),
       "The signature verification failed"},
      {"a flipped byte of the signature", data,
       with_line(good, 1, [](std::string& line) { line = flip_decoded(line, 40); }),
       "The signature verification failed"},
      {"a tampered trusted comment", data,
       with_line(good, 2, [](std::string& line) { line = "trusted comment: version:2.0.1"; }),
       "The signature verification failed: the trusted comment was altered"},
      {"a broken global signature", data,
       with_line(good, 3, [](std::string& line) { line = flip_decoded(line, 3); }),
       "The signature verification failed: the trusted comment was altered"},
      {"no version token", data, key->sign(data, "timestamp:1 file:x"),
       "The update signature does not state the version it was signed for (no `version:` token in its trusted "
       "comment), so it cannot be installed."},
      {"another version", data, key->sign(data, "version:1.9.0"),
       "The update was signed for version 1.9.0, but the endpoint announced version 2.0.0. The endpoint response "
       "may have been tampered with to force installing a different release."},
      {"bad base64", data, with_line(good, 1, [](std::string& line) { line[5] = '!'; }),
       "Invalid encoding in minisign data"},
      {"a short signature line", data, with_line(good, 1, [](std::string& line) { line = line.substr(0, 40); }),
       "Invalid encoding in minisign data"},
      {"no trusted comment", data, with_line(good, 2, [](std::string& line) { line = "comment"; }),
       "Invalid encoding in minisign data"},
      {"an unknown algorithm", data,
       with_line(good, 1,
                 [](std::string& line) {
                   auto bytes = base64_decode_strict(line).value();
                   // Byte 1 is the second algorithm letter, so `ED` becomes `EX`; length and key
                   // id stay right.
                   bytes[1] = 'X';
                   line = base64_encode(bytes);
                 }),
       "Unexpected signature algorithm"},
      {"an empty signature", data, "", "Invalid encoding in minisign data"},
  };
  testing::TempFolder folder;
  const auto file = folder.path() / "release.zip";
  for (const auto& c : cases) {
    auto verified = minisign_verify(c.data, c.signature, key->public_key(), "2.0.0");
    ASSERT_FALSE(verified) << c.what;
    EXPECT_EQ(verified.error(), c.error) << c.what;
    testing::write_file(file, c.data);
    auto verified_file = minisign_verify_file(file, c.signature, key->public_key(), "2.0.0");
    ASSERT_FALSE(verified_file) << c.what << " (file)";
    EXPECT_EQ(verified_file.error(), c.error) << c.what << " (file)";
  }
}

// Files span several read blocks, so a change in any block, the last one's tail included, counts.
TEST_F(Minisign, AFileIsCheckedAcrossAllItsBlocks) {
  // 2.5 MiB and 17 bytes, 2621457 in all, so the data does not end on a round block boundary.
  std::string large((5u << 20) / 2 + 17, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 + i / 4096);
  testing::TempFolder folder;
  const auto file = folder.path() / "release.zip";
  testing::write_file(file, large);
  for (bool legacy : {false, true}) {
    const std::string signature = key->sign(large, "version:2.0.0", legacy);
    auto verified = minisign_verify_file(file, signature, key->key_line(), "2.0.0");
    EXPECT_TRUE(verified) << (legacy ? "Ed: " : "ED: ") << verified.error();
    // The first byte, one 3 bytes past the first MiB, and the last byte.
    for (std::size_t at : {std::size_t{0}, (std::size_t{1} << 20) + 3, large.size() - 1}) {
      std::string changed = large;
      changed[at] ^= 0x01;
      testing::write_file(file, changed);
      auto refused = minisign_verify_file(file, signature, key->key_line(), "2.0.0");
      ASSERT_FALSE(refused) << at;
      EXPECT_EQ(refused.error(), "The signature verification failed") << at;
    }
    // Puts the intact file back, or the legacy round would start with the last changed copy.
    testing::write_file(file, large);
  }
  // The signature itself is good, so the refusal comes from the absent file alone.
  auto missing = minisign_verify_file(folder.path() / "absent.zip", key->sign(large, "version:2.0.0"),
                                      key->key_line(), "2.0.0");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            "the update file " + (folder.path() / "absent.zip").string() + " could not be read: No such file or directory");
}

TEST_F(Minisign, ABrokenPublicKeyIsRefused) {
  const std::string good = key->sign(data, "version:2.0.0");
  EXPECT_EQ(minisign_verify(data, good, "not a key", "2.0.0").error(), "Invalid encoding in minisign data");
  // Dropping 4 base64 characters removes 3 bytes, so the line still decodes, but to 39 bytes
  // instead of 42.
  EXPECT_EQ(minisign_verify(data, good, key->key_line().substr(4), "2.0.0").error(),
            "Invalid encoding in minisign data");
}

}  // namespace
}  // namespace zuvo::update
