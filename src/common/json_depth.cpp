#include "common/json_depth.hpp"

#include <cstring>
#include <string>

namespace zuvo {

JsonShape json_shape(std::string_view text, std::size_t max_depth) {
  JsonShape shape;
  const char* at = text.data();
  const char* const end = at + text.size();
  std::size_t depth = 0;
  while (at < end) {
    char c = *at++;
    if (c == '"') {
      // Jump to the string's closing quote: only a quote or a backslash matters inside it. Each
      // byte is searched once, however many escapes the string holds.
      const char* quote = nullptr;  // the first quote at or after `at`, once searched
      while (true) {
        if (!quote || quote < at) {
          auto* found = static_cast<const char*>(std::memchr(at, '"', static_cast<std::size_t>(end - at)));
          quote = found ? found : end;
        }
        auto* escape = static_cast<const char*>(std::memchr(at, '\\', static_cast<std::size_t>(quote - at)));
        if (!escape) {
          at = quote < end ? quote + 1 : end;
          break;
        }
        at = end - escape > 2 ? escape + 2 : end;  // past the escaped character, whatever it is
      }
    } else if (c == '[' || c == '{') {
      if (++depth > max_depth) {
        shape.within = false;
        return shape;
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    } else if (c == ':') {
      ++shape.members;
    }
  }
  return shape;
}

bool json_depth_within(std::string_view text, std::size_t max_depth) { return json_shape(text, max_depth).within; }

std::expected<nlohmann::json, JsonRefusal> json_parse_bounded(std::string_view text,
                                                              const nlohmann::json::parser_callback_t& callback) {
  if (!json_depth_within(text)) return std::unexpected(JsonRefusal::TooDeep);
  auto value = nlohmann::json::parse(text, callback, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::unexpected(JsonRefusal::Syntax);
  return value;
}

CommandError json_too_deep(std::string_view what) {
  return CommandError::invalid_input(std::string(what) + " is nested more than " + std::to_string(kJsonDepthMax) +
                                     " levels deep");
}

}  // namespace zuvo
