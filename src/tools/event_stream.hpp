// An event stream (text/event-stream) read in chunks of any size: lines split at line feeds across
// chunk boundaries, "data" fields joined, each event's data handed on when a blank line ends it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zuvo::tools {

class EventStreamReader {
 public:
  using OnData = std::function<void(std::string)>;
  explicit EventStreamReader(OnData on_data, std::size_t cap = 32 * 1024 * 1024)
      : on_data_(std::move(on_data)), cap_(cap) {}

  // The error that stops the reading ("message too large", "event too large"), or none.
  std::optional<std::string> feed(std::string_view chunk);
  // The end of the stream: the last line and the pending event are handed on.
  std::optional<std::string> finish();

 private:
  std::optional<std::string> line_done();
  void dispatch();

  OnData on_data_;
  std::size_t cap_;
  std::string line_;
  std::string data_;
  bool has_data_ = false;
};

}  // namespace zuvo::tools
