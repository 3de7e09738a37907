// The marketplace's one web client: blocking GETs on libcurl, http and https only (redirects
// included, at most five), no proxy, connect time-out 15 s, and a read time-out of 60 s as a low-speed
// limit so a long download that keeps receiving never times out. Bodies stream to the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/command_error.hpp"

namespace zuvo::extensions {

// What is known of an answer before its first body byte.
struct AnswerHead {
  long status = 0;
  std::optional<std::string> content_type;
  std::optional<std::uint64_t> content_length;
};

struct BodyReceiver {
  // Called once, before any chunk (also for an empty body); an error stops the exchange.
  std::function<Status(const AnswerHead&)> on_head = [](const AnswerHead&) -> Status { return {}; };
  // Each chunk of the body; an error stops the exchange and is the answer.
  std::function<Status(std::string_view)> on_chunk;
  // Words a body that broke off after the head arrived; Io with the client's text by default.
  std::function<CommandError(const std::string&)> on_broken = [](const std::string& text) {
    return CommandError::io(std::make_error_code(std::errc::io_error), text);
  };
};

// One GET of `url`. Failures: Network "could not reach the registry: …" before a head arrives,
// NotFound (the URL) for 404, Network "the registry answered {} for {}" for other statuses of 400
// and above, else what the receiver answers.
Status registry_get(const std::string& url, BodyReceiver& receiver);

// The body whole, at most `limit` bytes: one more is TooLarge labelled with the URL.
struct LimitedAnswer {
  AnswerHead head;
  std::string body;
};
Result<LimitedAnswer> registry_get_limited(const std::string& url, std::uint64_t limit);

}  // namespace zuvo::extensions
