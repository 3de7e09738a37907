/*
 * Runs nlohmann's own serializer into an output that adds up lengths and drops the bytes, so the
 * count follows the library's escaping and number formatting.
 */
#include "common/json_size.hpp"

#include <memory>

namespace zuvo {

namespace {

struct CountingOutput final : nlohmann::detail::output_adapter_protocol<char> {
  std::size_t count = 0;
  void write_character(char) override { ++count; }
  void write_characters(const char*, std::size_t length) override { count += length; }
};

}  // namespace

std::size_t json_text_size(const nlohmann::json& value) {
  auto output = std::make_shared<CountingOutput>();
  nlohmann::detail::serializer<nlohmann::json> serializer(output, ' ');
  // Neither indented nor escaped to ASCII: a non-ASCII character counts as its UTF-8 bytes.
  serializer.dump(value, false, false, 0);
  return output->count;
}

}  // namespace zuvo
