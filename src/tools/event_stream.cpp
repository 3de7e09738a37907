#include "tools/event_stream.hpp"

#include "common/utf8.hpp"

namespace zuvo::tools {

std::optional<std::string> EventStreamReader::feed(std::string_view chunk) {
  while (!chunk.empty()) {
    auto end = chunk.find('\n');
    auto part = chunk.substr(0, end);
    if (line_.size() + part.size() > cap_) return "message too large";
    line_.append(part);
    if (end == std::string_view::npos) break;
    if (auto error = line_done()) return error;
    chunk.remove_prefix(end + 1);
  }
  return std::nullopt;
}

std::optional<std::string> EventStreamReader::finish() {
  if (!line_.empty()) {
    if (auto error = line_done()) return error;
  }
  dispatch();
  return std::nullopt;
}

std::optional<std::string> EventStreamReader::line_done() {
  auto line = repair_utf8(line_);
  line_.clear();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty()) {
    dispatch();
    return std::nullopt;
  }
  if (line.front() == ':') return std::nullopt;
  auto colon = line.find(':');
  std::string_view field = std::string_view(line).substr(0, colon);
  std::string_view value;
  if (colon != std::string::npos) {
    value = std::string_view(line).substr(colon + 1);
    if (value.starts_with(' ')) value.remove_prefix(1);
  }
  if (field != "data") return std::nullopt;
  if (has_data_) data_.push_back('\n');
  data_.append(value);
  has_data_ = true;
  if (data_.size() > cap_) return "event too large";
  return std::nullopt;
}

void EventStreamReader::dispatch() {
  if (!data_.empty()) on_data_(std::move(data_));
  data_.clear();
  has_data_ = false;
}

}  // namespace zuvo::tools
