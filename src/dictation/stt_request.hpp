// The speech-to-text request: one multipart POST of the clip to an OpenAI-compatible
// transcription endpoint, a second attempt under fixed rules, and the user's message on failure.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "dictation/settings.hpp"

namespace zuvo::dictation {

inline constexpr const char* kFirstModel = "whisper-large-v3";
inline constexpr const char* kFallbackModel = "whisper-large-v3-turbo";

struct SttNetworkError {
  std::string message;
};
struct SttHttpError {
  std::uint16_t status = 0;
  std::string body;
};
using SttError = std::variant<SttNetworkError, SttHttpError>;

// The log's form: Network("…") or Http(503, "…").
std::string stt_error_debug(const SttError& error);
// The sentence the user reads for a final failure.
std::string stt_failure_message(const SttError& error);

// The form fields (model, response_format, temperature, language when known), then the file part
// "take.wav" as audio/wav, then the closing boundary; CRLF line ends throughout.
std::string multipart_body(std::string_view boundary, std::string_view model,
                           const std::optional<std::string>& language, std::string_view wav);

// One attempt: the transcript trimmed (empty when the answer holds no "text" string) or the error.
std::expected<std::string, SttError> stt_request(std::string_view wav, const DictationSettings& settings,
                                                 std::string_view model);

// At most two attempts: a network failure is tried again with the same model after 400 ms; an HTTP
// status of 500 or more, or 400, 404, 408, 410 or 429, with the fallback model, whose failure
// leaves the first one's as final.
std::expected<std::string, SttError> transcribe_clip(std::string_view wav, const DictationSettings& settings);

}  // namespace zuvo::dictation
