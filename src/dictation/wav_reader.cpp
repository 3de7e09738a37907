/*
 * Decodes WAV bytes into mono float samples at the file's own rate. decode_wav_mono walks the
 * chunks, read_format checks the format chunk and settles the sample layout, and sample_at relies
 * on that check when it reads each sample. The format chunk must therefore come before the data
 * chunk. Channels are averaged into one, and each refusal is returned as a sentence that names its
 * cause.
 */
#include "dictation/wav_reader.hpp"

#include <cstring>
#include <fstream>
#include <optional>

namespace zuvo::dictation {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// The caller must make sure four bytes are there. The unsigned cast keeps bytes of 0x80 and above
// from being sign-extended into the higher bits.
std::uint32_t le32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}
std::uint16_t le16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

struct Format {
  std::uint16_t tag = 0;
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint16_t block_align = 0;
  std::uint16_t bits = 0;
};

std::expected<Format, std::string> read_format(std::string_view chunk) {
  // These are the three usual lengths: the plain chunk, the one with an extension size, and the
  // extensible one. The check also covers the fixed offsets read below.
  if (chunk.size() != 16 && chunk.size() != 18 && chunk.size() != 40) {
    return std::unexpected("a format chunk of " + std::to_string(chunk.size()) + " bytes is not read");
  }
  Format format{le16(chunk, 0), le16(chunk, 2), le32(chunk, 4), le16(chunk, 12), le16(chunk, 14)};
  if (format.tag == kFormatExtensible) {
    if (chunk.size() != 40) return std::unexpected(std::string("an extensible format chunk must be 40 bytes"));
    format.tag = le16(chunk, 24);  // the sub-format GUID begins with the plain format tag
  }
  // Must come before the frame check, which divides by the channel count.
  if (format.channels == 0) return std::unexpected(std::string("the file names no channels"));
  if (format.tag == kFormatFloat) {
    if (format.bits != 32) return std::unexpected("float samples of " + std::to_string(format.bits) + " bits are not read");
  } else if (format.tag == kFormatPcm) {
    if (format.bits != 8 && format.bits != 16 && format.bits != 24 && format.bits != 32) {
      return std::unexpected("samples of " + std::to_string(format.bits) + " bits are not read");
    }
  } else {
    return std::unexpected("sample format " + std::to_string(format.tag) + " is not read");
  }
  // Stereo 24-bit audio has a width of 3 for 6-byte frames or 4 for 8-byte ones. A 7-byte frame
  // would also divide down to 3, so the remainder is tested as well. Whatever passes has a width
  // of at least 1, which decode_wav_mono needs for its own division.
  std::size_t width = format.block_align / format.channels;
  bool width_fits = width == format.bits / 8U || (format.bits == 24 && width == 4);
  if (format.block_align % format.channels != 0 || !width_fits) {
    return std::unexpected("a frame of " + std::to_string(format.block_align) + " bytes does not fit " +
                           std::to_string(format.channels) + " channels of " + std::to_string(format.bits) + " bits");
  }
  return format;
}

// One sample of `width` bytes at `at`, as the file's format reads it.
float sample_at(std::string_view data, std::size_t at, const Format& format, std::size_t width) {
  if (format.tag == kFormatFloat) {
    float value = 0;
    // The bits are assembled in file order and then copied into the float, so the result does not
    // depend on the machine's byte order.
    std::uint32_t bits = le32(data, at);
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  // 8-bit WAV samples are unsigned with their middle at 128: 0 gives -1, 128 gives 0 and 255 gives
  // about 0.992.
  if (format.bits == 8) return (static_cast<float>(static_cast<unsigned char>(data[at])) - 128.0F) / 128.0F;
  // Little-endian integers are left-aligned in their container (24 bits in 4 bytes use the top 3).
  std::uint32_t raw = 0;
  for (std::size_t i = 0; i < width; ++i) raw |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + i])) << (8 * i);
  // For 24 bits in 4 bytes this is 8, which drops the unused low byte; for packed samples it is 0.
  std::size_t skip = width * 8 - format.bits;
  raw >>= skip;
  std::int64_t value = raw;
  // Applies the sign by hand. The 16-bit pattern 0x8000 is 32768, minus 65536 gives -32768, and
  // the division below makes it -1. The 64-bit type is needed because 2 to the power 32 does not
  // fit in 32 bits.
  if (raw & (1U << (format.bits - 1))) value -= std::int64_t{1} << format.bits;
  return static_cast<float>(static_cast<double>(value) / static_cast<double>(std::int64_t{1} << (format.bits - 1)));
}

}  // namespace

std::expected<CapturedAudio, std::string> decode_wav_mono(std::string_view bytes) {
  if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") {
    return std::unexpected(std::string("not a RIFF WAVE file"));
  }
  std::optional<Format> format;
  std::optional<std::string_view> data;
  std::size_t at = 12;
  // The condition guarantees a whole 8-byte chunk header, so the id and size can be read without
  // further checks.
  while (at + 8 <= bytes.size() && !data) {
    std::string_view id = bytes.substr(at, 4);
    std::uint32_t size = le32(bytes, at + 4);
    std::size_t body = at + 8;
    if (id == "fmt ") {
      // body is never past the end here, so the subtraction cannot wrap.
      if (size > bytes.size() - body) return std::unexpected(std::string("the format chunk is cut short"));
      auto read = read_format(bytes.substr(body, size));
      if (!read) return std::unexpected(read.error());
      format = *read;
    } else if (id == "data") {
      if (!format) return std::unexpected(std::string("the data chunk comes before the format chunk"));
      // The announced length is kept even when the file ends early: the missing samples read as 0.
      data = bytes.substr(body, std::min<std::size_t>(size, bytes.size() - body));
      std::size_t width = format->block_align / format->channels;
      // Counts single samples over all channels; leftover bytes too few for a sample are dropped.
      std::size_t announced = size / width;
      CapturedAudio audio{.samples = {}, .sample_rate = format->rate};
      audio.samples.reserve(announced / format->channels + 1);
      double sum = 0;
      std::size_t in_frame = 0;
      for (std::size_t i = 0; i < announced; ++i) {
        std::size_t offset = i * width;
        // A stereo frame of 0.5 and -0.25 sums to 0.25 and is stored as 0.125.
        sum += offset + width <= data->size() ? sample_at(*data, offset, *format, width) : 0.0F;
        if (++in_frame == format->channels) {
          audio.samples.push_back(static_cast<float>(sum / format->channels));
          sum = 0;
          in_frame = 0;
        }
      }
      // An unfinished last frame is still divided by the full channel count, so its absent
      // channels count as silence.
      if (in_frame != 0) audio.samples.push_back(static_cast<float>(sum / format->channels));
      return audio;
    }
    // Chunks start on even offsets, so an odd size is followed by one padding byte: a 5-byte chunk
    // moves on by 6. Chunks with other ids are skipped this way.
    at = body + size + (size & 1U);
    // Where size_t has 32 bits, a huge size can wrap the sum; stopping here prevents walking
    // backwards for ever.
    if (at < body) break;
  }
  return std::unexpected(std::string(format ? "the file has no data chunk" : "the file has no format chunk"));
}

std::expected<CapturedAudio, std::string> read_wav_mono(const std::filesystem::path& path) {
  // Binary mode keeps line-end translation from altering the audio bytes on Windows.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(std::string("the file could not be opened"));
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::unexpected(std::string("the file could not be read"));
  // The result owns its samples, so the file's bytes can be freed on return.
  return decode_wav_mono(bytes);
}

}  // namespace zuvo::dictation
