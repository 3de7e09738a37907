/*
 * Builds WAV files byte by byte in memory and checks what decode_wav_mono makes of them: mono
 * float samples, or an exact error text. wav_file assembles the chunks, with put writing the
 * little-endian numbers and le_samples the sample data. Its parameters can also describe files
 * that contradict themselves, such as a data chunk announcing more bytes than follow. One table
 * covers the formats that are read, the other the files that are refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "dictation/wav_reader.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::dictation {
namespace {

// Appends the lowest `bytes` bytes of value, least significant first: put(out, 0x0102, 2) adds 02
// and then 01. Higher bytes are dropped.
void put(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A RIFF WAVE file with a format chunk of `fmt_size` bytes (16, 18 or 40) around `data`.
std::string wav_file(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                     std::uint16_t width, const std::string& data, std::uint32_t fmt_size = 16,
                     std::optional<std::uint32_t> announced = std::nullopt) {
  std::string fmt;
  // With a 40-byte chunk the leading tag is 0xFFFE and the real sample format moves into the
  // extension, where the reader has to look for it.
  put(fmt, fmt_size == 40 ? 0xFFFE : tag, 2);
  put(fmt, channels, 2);
  put(fmt, rate, 4);
  put(fmt, rate * channels * width, 4);
  put(fmt, channels * width, 2);
  put(fmt, bits, 2);
  if (fmt_size >= 18) put(fmt, fmt_size == 40 ? 22 : 0, 2);
  if (fmt_size == 40) {
    put(fmt, bits, 2);
    put(fmt, 3, 4);
    put(fmt, tag, 2);
    // The explicit length keeps the zero bytes, at which a plain C string would end. These 14
    // bytes bring the chunk to exactly 40.
    fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  }
  std::string out = "RIFF";
  put(out, 4 + 8 + fmt.size() + 8 + data.size(), 4);
  out += "WAVEfmt ";
  put(out, fmt.size(), 4);
  out += fmt;
  out += "LIST";  // a chunk the reader skips
  put(out, 2, 4);
  out += "ab";
  out += "data";
  put(out, announced.value_or(data.size()), 4);
  out += data;
  return out;
}

// The 64-bit elements take signed values and unsigned bit patterns alike. The cast then keeps the
// low bits, so 0xC00000 in 3 bytes reads back as a negative 24-bit sample.
std::string le_samples(std::initializer_list<std::int64_t> values, int bytes) {
  std::string out;
  for (auto v : values) put(out, static_cast<std::uint32_t>(v), bytes);
  return out;
}

TEST(WavReader, DecodesEveryFormatToMono) {
  // Float samples are passed to le_samples as their bit patterns, since it writes integers.
  float half = 0.5F;
  std::uint32_t half_bits = 0;
  std::memcpy(&half_bits, &half, 4);
  float quarter = 0.25F;
  std::uint32_t quarter_bits = 0;
  std::memcpy(&quarter_bits, &quarter, 4);
  struct Case {
    const char* name;
    std::string file;
    std::vector<float> mono;
  };
  // Channels are averaged: 0.5 and 0.25 give 0.375. 8-bit samples are unsigned around 128, so 255
  // gives 127 / 128 = 0.9921875. Missing data counts as zero: the cut stereo frame gives (0.5 + 0)
  // / 2 = 0.25, and 6 announced bytes with 2 present give one real sample and two zeros.
  std::vector<Case> cases = {
      {"8-bit", wav_file(1, 1, 8000, 8, 1, le_samples({0, 255, 128}, 1)), {-1.0F, 0.9921875F, 0.0F}},
      {"16-bit stereo", wav_file(1, 2, 16000, 16, 2, le_samples({0x8000, 0x8000, 16384, 0}, 2)), {-1.0F, 0.25F}},
      {"24-bit in 3 bytes", wav_file(1, 1, 48000, 24, 3, le_samples({0x400000, 0xC00000}, 3)), {0.5F, -0.5F}},
      {"24-bit in 4 bytes", wav_file(1, 1, 48000, 24, 4, le_samples({0x40000000}, 4)), {0.5F}},
      {"32-bit", wav_file(1, 1, 44100, 32, 4, le_samples({0x40000000}, 4)), {0.5F}},
      {"float stereo", wav_file(3, 2, 22050, 32, 4, le_samples({half_bits, quarter_bits}, 4)), {0.375F}},
      {"extended format chunk", wav_file(1, 1, 16000, 16, 2, le_samples({16384}, 2), 18), {0.5F}},
      {"extensible float", wav_file(3, 1, 16000, 32, 4, le_samples({half_bits}, 4), 40), {0.5F}},
      {"a last frame cut short", wav_file(1, 2, 16000, 16, 2, le_samples({16384, 16384, 16384}, 2)), {0.5F, 0.25F}},
      {"the file ends early", wav_file(1, 1, 16000, 16, 2, le_samples({16384}, 2), 16, 6), {0.5F, 0.0F, 0.0F}},
  };
  for (const auto& c : cases) {
    auto audio = decode_wav_mono(c.file);
    ASSERT_TRUE(audio) << c.name << ": " << audio.error();
    ASSERT_EQ(audio->samples.size(), c.mono.size()) << c.name;
    for (std::size_t i = 0; i < c.mono.size(); ++i) EXPECT_FLOAT_EQ(audio->samples[i], c.mono[i]) << c.name << " " << i;
  }
  // Index 4 is the "32-bit" case, written at 44100 Hz; inserting a case before it shifts this
  // index.
  EXPECT_EQ(decode_wav_mono(cases[4].file)->sample_rate, 44100u);
}

TEST(WavReader, RefusesBrokenAndUnsupportedFiles) {
  std::string good = wav_file(1, 1, 16000, 16, 2, le_samples({1}, 2));
  // The length of 22 is given because the text contains zero bytes.
  const std::string no_fmt("RIFF\x10\0\0\0WAVEdata\x02\0\0\0ab", 22);
  struct Case {
    const char* name;
    std::string file;
    const char* error;
  };
  // The cuts follow the layout: 12 bytes of RIFF header, 8 of chunk header and 16 of format end at
  // 36, so 36 bytes leave no data chunk and 30 stop inside the format.
  std::vector<Case> cases = {
      {"empty", "", "not a RIFF WAVE file"},
      {"not RIFF", "RIFX" + good.substr(4), "not a RIFF WAVE file"},
      {"data before format", no_fmt, "the data chunk comes before the format chunk"},
      {"no data chunk", good.substr(0, 36), "the file has no data chunk"},
      {"format chunk cut", good.substr(0, 30), "the format chunk is cut short"},
      {"12-bit", wav_file(1, 1, 16000, 12, 2, "ab"), "samples of 12 bits are not read"},
      {"64-bit float", wav_file(3, 1, 16000, 64, 8, "abcdefgh"), "float samples of 64 bits are not read"},
      {"A-law", wav_file(6, 1, 8000, 8, 1, "a"), "sample format 6 is not read"},
      {"no channels", wav_file(1, 0, 16000, 16, 2, "ab"), "the file names no channels"},
  };
  for (const auto& c : cases) {
    auto audio = decode_wav_mono(c.file);
    ASSERT_FALSE(audio) << c.name;
    EXPECT_EQ(audio.error(), c.error) << c.name;
  }
  testing::TempFolder folder;
  EXPECT_EQ(read_wav_mono(folder.path() / "missing.wav").error(), "the file could not be opened");
}

}  // namespace
}  // namespace zuvo::dictation
