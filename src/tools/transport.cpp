#include "tools/transport.hpp"

namespace zuvo::tools {

std::string RequestFailure::display() const {
  return kind == Kind::SessionEnded ? std::string("the server ended the session") : text;
}

std::string log_line_cut(std::string_view text) {
  constexpr std::size_t kMax = 2000;
  if (text.size() <= kMax) return std::string(text);
  std::size_t cut = kMax;
  // Back off continuation bytes so the cut falls on a character boundary.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "\u2026";
}

void deliver_incoming(nlohmann::json value, const TransportSink& sink) {
  if (!value.is_array()) {
    sink(TransportMessage{std::move(value)});
    return;
  }
  for (auto& item : value) {
    if (item.is_object()) sink(TransportMessage{std::move(item)});
  }
}

}  // namespace zuvo::tools
