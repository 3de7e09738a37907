#include "voice/voice_offer_body.hpp"

#include <set>

#include "common/json_depth.hpp"
#include "common/text.hpp"
#include "common/unicode_text.hpp"

namespace zuvo::voice {

namespace {
constexpr std::size_t kSourceChars = 40;
}

std::optional<Offer> parse_offer(std::string_view body) {
  std::set<std::string> keys;
  bool repeated = false;
  auto parsed = json_parse_bounded(body, [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& value) {
    if (depth == 1 && event == nlohmann::json::parse_event_t::key && !keys.insert(value.get<std::string>()).second) {
      repeated = true;
    }
    return true;
  });
  if (!parsed || repeated || !parsed->is_object()) return std::nullopt;
  auto text = parsed->find("text");
  if (text == parsed->end() || !text->is_string()) return std::nullopt;
  Offer offer{text->get<std::string>(), std::nullopt};
  auto source = parsed->find("source");
  if (source != parsed->end() && !source->is_null()) {
    if (!source->is_string()) return std::nullopt;
    std::string cut = first_chars(source->get_ref<const std::string&>(), kSourceChars);
    if (!is_blank(cut)) offer.source = std::move(cut);
  }
  return offer;
}

}  // namespace zuvo::voice
