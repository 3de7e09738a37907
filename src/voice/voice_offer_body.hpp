// The body a voice client posts: {"text": …, "source": … or null}, other keys ignored.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zuvo::voice {

struct Offer {
  std::string text;
  // Cut to 40 characters; none when absent, null, or blank after the cut.
  std::optional<std::string> source;
};

// None for anything but one JSON object with a string "text", a string or null "source" and no
// key given twice.
std::optional<Offer> parse_offer(std::string_view body);

}  // namespace zuvo::voice
