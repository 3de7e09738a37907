/*
 * Sends one recorded clip to the transcription endpoint with libcurl and turns each way it can end
 * into a transcript or a typed error. transcribe_clip drives the attempts; each one builds its own
 * body, headers and handle in stt_request, so nothing but libcurl's one-time global set-up carries
 * over from one to the next. Whether a failure is an SttNetworkError or an SttHttpError decides
 * which second attempt is made, so that choice matters beyond the wording of the message.
 */
#include "dictation/stt_request.hpp"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "common/json_depth.hpp"
#include "common/text.hpp"
#include "common/unicode_text.hpp"
#include "platform/random.hpp"

namespace zuvo::dictation {

namespace {

constexpr long kConnectTimeoutMs = 5'000;
// This limit covers the whole transfer, connecting included. Two timed-out attempts and the wait
// between them can therefore hold the caller for about 70.4 s.
constexpr long kExchangeTimeoutMs = 35'000;
constexpr auto kNetworkRetryWait = std::chrono::milliseconds(400);
constexpr std::size_t kMessageBodyChars = 160;

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
// Frees the whole chain, so the owner must hold the list's head.
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// libcurl may call this many times for one answer, each time with the next piece. Returning
// anything but the full byte count would make it abort the transfer.
size_t append_body(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// Statuses outside this set, such as 401 and 403, end the take after one attempt.
bool retried_with_fallback(std::uint16_t status) {
  return status >= 500 || status == 400 || status == 404 || status == 408 || status == 410 || status == 429;
}

// Stops after the disposition line without the blank line that ends a part's headers, so the file
// part can still add its Content-Type.
void add_part_head(std::string& body, std::string_view boundary, std::string_view disposition) {
  body += "--";
  body += boundary;
  body += "\r\nContent-Disposition: form-data; ";
  body += disposition;
  body += "\r\n";
}

void add_field(std::string& body, std::string_view boundary, std::string_view name, std::string_view value) {
  add_part_head(body, boundary, "name=\"" + std::string(name) + "\"");
  // The empty line separates the part's headers from its value.
  body += "\r\n";
  body += value;
  body += "\r\n";
}

}  // namespace

std::string stt_error_debug(const SttError& error) {
  if (const auto* network = std::get_if<SttNetworkError>(&error)) {
    return "Network(" + quoted_text(network->message) + ")";
  }
  const auto& http = std::get<SttHttpError>(error);
  return "Http(" + std::to_string(http.status) + ", " + quoted_text(http.body) + ")";
}

std::string stt_failure_message(const SttError& error) {
  if (const auto* network = std::get_if<SttNetworkError>(&error)) {
    return "Speech to text could not be reached (" + network->message + ")";
  }
  const auto& http = std::get<SttHttpError>(error);
  if (http.status == 401) {
    return "Groq refused the API key (401): set it again with \u201CVoice: Set Groq API Key\u201D";
  }
  // The body is lowered first, so "Access Denied" matches too. A 403 without that phrase falls
  // through to the general message.
  if (http.status == 403 && to_utf8(to_lower(to_u32(http.body))).find("access denied") != std::string::npos) {
    return "Groq refuses this network (403), as it does behind some VPNs: leave ZUVOFORGE out of the VPN (split "
           "tunneling) or turn the VPN off";
  }
  if (http.status == 429) return "Groq's limit for your key is reached for now (429): try again in a minute";
  // The cut keeps a long error page from filling the user's message; stt_error_debug keeps the
  // whole body.
  return "Speech to text failed (HTTP " + std::to_string(http.status) + "): " +
         first_chars(http.body, kMessageBodyChars);
}

std::string multipart_body(std::string_view boundary, std::string_view model,
                           const std::optional<std::string>& language, std::string_view wav) {
  std::string body;
  // The extra 512 bytes leave room for the text around the clip, so the clip is normally copied
  // without the string growing again.
  body.reserve(wav.size() + 512);
  add_field(body, boundary, "model", model);
  add_field(body, boundary, "response_format", "json");
  add_field(body, boundary, "temperature", "0");
  if (language) add_field(body, boundary, "language", *language);
  add_part_head(body, boundary, "name=\"file\"; filename=\"take.wav\"");
  body += "Content-Type: audio/wav\r\n\r\n";
  body += wav;
  // The line end before the dashes belongs to the delimiter, not to the audio. The two dashes
  // after the boundary mark the end of the form.
  body += "\r\n--";
  body += boundary;
  body += "--\r\n";
  return body;
}

std::expected<std::string, SttError> stt_request(std::string_view wav, const DictationSettings& settings,
                                                 std::string_view model) {
  static std::once_flag curl_ready;
  // curl_global_init must come before any handle is made, and call_once keeps takes on different
  // threads from running it together.
  std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  // The same string goes into the body and the Content-Type header; the parts cannot be told apart
  // if they differ. The random part keeps it from turning up inside the audio.
  std::string boundary = "zuvo-" + platform::random_uuid_hex();
  std::string body = multipart_body(boundary, model, settings.language, wav);
  std::string key = settings.api_key ? trimmed_text(*settings.api_key) : std::string();

  std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
  if (!handle) return std::unexpected(SttNetworkError{"the HTTP client could not be set up"});
  CURL* curl = handle.get();
  std::unique_ptr<curl_slist, ListDeleter> headers;
  // The empty "Expect:" removes the header libcurl may add by itself to larger posts, which would
  // make it wait for a go-ahead before sending the body.
  for (std::string line : {"Authorization: Bearer " + key, "Content-Type: multipart/form-data; boundary=" + boundary,
                           std::string("Accept: application/json"), std::string("User-Agent: ZUVOFORGE/" ZUVO_VERSION),
                           std::string("Expect:")}) {
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    // A failed append leaves the old list intact and still owned by headers, so returning here
    // frees it.
    if (!grown) return std::unexpected(SttNetworkError{"the HTTP client could not be set up"});
    (void)headers.release();
    // The append usually returns the same head it was given. Without the release before it, this
    // reset would free the list that was just extended.
    headers.reset(grown);
  }
  std::string answer;
  std::string url(settings.stt_url);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // The clip and the key go to http or https only, whatever scheme the address names.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect is not followed, so the key and clip stay with the configured address; the
  // redirect's own body is then read as the answer.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // An empty string turns proxies off, including those named by environment variables.
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  // Keeps libcurl from using signals for its timeouts, which is needed when several threads run.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kExchangeTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  // The size must be given because the WAV holds zero bytes, at which libcurl would otherwise end
  // the body.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  // libcurl keeps only this pointer, so body must stay alive and unchanged until the transfer is
  // over.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);

  CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  // Status 0 means no response line arrived, as when the name lookup or the connection fails.
  if (status == 0) return std::unexpected(SttNetworkError{curl_easy_strerror(code)});
  if (status >= 400) {
    // An error status counts even if the transfer broke afterwards, but the partial body is
    // dropped.
    if (code != CURLE_OK) answer.clear();
    return std::unexpected(SttHttpError{static_cast<std::uint16_t>(status), std::move(answer)});
  }
  // A transfer that breaks after a status such as 200 is a network failure, so it is tried again
  // with the same model.
  if (code != CURLE_OK) return std::unexpected(SttNetworkError{curl_easy_strerror(code)});
  auto parsed = json_parse_bounded(answer);
  if (!parsed) {
    std::string reason = parsed.error() == JsonRefusal::TooDeep ? "it is nested too deeply" : "it is not JSON";
    // An unreadable answer is also reported as a network failure and so gets the same retry.
    return std::unexpected(SttNetworkError{"the answer was not read: " + reason});
  }
  if (!parsed->is_object()) return std::string();
  auto text = parsed->find("text");
  if (text == parsed->end() || !text->is_string()) return std::string();
  return trimmed_text(text->get_ref<const std::string&>());
}

std::expected<std::string, SttError> transcribe_clip(std::string_view wav, const DictationSettings& settings) {
  auto first = stt_request(wav, settings, kFirstModel);
  if (first) return first;
  if (std::holds_alternative<SttNetworkError>(first.error())) {
    std::this_thread::sleep_for(kNetworkRetryWait);
    return stt_request(wav, settings, kFirstModel);
  }
  if (retried_with_fallback(std::get<SttHttpError>(first.error()).status)) {
    auto second = stt_request(wav, settings, kFallbackModel);
    if (second) return second;
  }
  // If the fallback fails too, the first error is returned: a 503 followed by a timeout is
  // reported as the 503.
  return first;
}

}  // namespace zuvo::dictation
