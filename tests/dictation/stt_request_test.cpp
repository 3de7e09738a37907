/*
 * Checks the speech-to-text client against a fake HTTP server that answers from a script and
 * records what it was sent. The lower level, stt_request, makes one request with a given model,
 * and its multipart body, headers and reading of the answer are compared exactly. Above it,
 * transcribe_clip decides whether to try again and with which model, which the tests read back
 * from the recorded requests. Failures are checked through the message shown to the user and the
 * fuller text meant for the log.
 */
#include <gtest/gtest.h>

#include "dictation/stt_request.hpp"
#include "fake_stt.hpp"
#include "github/fake_github.hpp"

namespace zuvo::dictation {
namespace {

using testing::FakeStt;
using testing::header_value;
using nlohmann::json;

// Takes the text between the part's blank line and the next line break. The 16 is the length of
// the searched marker: 12 characters for the name and 4 for the two line breaks. A request without
// a model gives an empty string.
std::string model_of(const json& request) {
  std::string body = FakeStt::body_of(request);
  auto at = body.find("name=\"model\"\r\n\r\n");
  if (at == std::string::npos) return {};
  at += 16;
  return body.substr(at, body.find("\r\n", at) - at);
}

class SttRequestTest : public ::testing::Test {
 protected:
  SttRequestTest() {
    settings_.stt_url = fake_.url();
    // The blanks around the key must not reach the authorization header, which is checked below.
    settings_.api_key = "  gsk_secret\t";
  }
  std::vector<std::string> models() const {
    std::vector<std::string> out;
    for (const auto& request : fake_.requests()) out.push_back(model_of(request));
    return out;
  }

  FakeStt fake_;
  DictationSettings settings_;
  // The explicit length keeps the bytes after the NUL, which a plain literal would lose. The NUL,
  // the line break followed by dashes and the byte that is not UTF-8 show that the clip is sent as
  // raw bytes, even where it resembles the start of a boundary.
  const std::string wav_ = std::string("RIFF\0\r\n--\xff", 10);
};

TEST_F(SttRequestTest, SendsTheMultipartBytesAndHeaders) {
  // The answer's text is trimmed at both ends, and the no-break space counts as blank.
  fake_.replies(json::array({{{"json", {{"text", "  hello there \u00A0"}}}}}));
  settings_.language = "de";
  auto text = stt_request(wav_, settings_, kFirstModel);
  ASSERT_TRUE(text) << stt_error_debug(text.error());
  EXPECT_EQ(*text, "hello there");

  auto requests = fake_.requests();
  ASSERT_EQ(requests.size(), 1u);
  const json& request = requests[0];
  EXPECT_EQ(request["path"], "/openai/v1/audio/transcriptions");
  std::string type = header_value(request, "content-type");
  ASSERT_TRUE(type.starts_with("multipart/form-data; boundary=zuvo-")) << type;
  // Skips the 30 characters up to and including "boundary=". What remains is "zuvo-" and 32
  // hexadecimal digits, 37 in all; the digit check therefore starts at 5.
  std::string boundary = type.substr(30);
  EXPECT_EQ(boundary.size(), 37u);
  EXPECT_EQ(boundary.find_first_not_of("0123456789abcdef", 5), std::string::npos);
  EXPECT_EQ(header_value(request, "authorization"), "Bearer gsk_secret");
  EXPECT_EQ(header_value(request, "accept"), "application/json");
  EXPECT_EQ(header_value(request, "user-agent"), "ZUVOFORGE/0.17.2");
  EXPECT_EQ(header_value(request, "expect"), "");
  auto names = testing::header_names(request);
  // A header that is missing gets the position after the last one.
  auto position = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
  EXPECT_LT(position("authorization"), position("content-type"));
  EXPECT_LT(position("content-type"), position("accept"));
  EXPECT_LT(position("accept"), position("user-agent"));

  // Built with the boundary that was actually sent, so the rest can be compared byte for byte,
  // including the order of the parts and the line break after the clip.
  std::string golden = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"model\"\r\n\r\nwhisper-large-v3\r\n" +
                       "--" + boundary + "\r\nContent-Disposition: form-data; name=\"response_format\"\r\n\r\njson\r\n" +
                       "--" + boundary + "\r\nContent-Disposition: form-data; name=\"temperature\"\r\n\r\n0\r\n" +
                       "--" + boundary + "\r\nContent-Disposition: form-data; name=\"language\"\r\n\r\nde\r\n" +
                       "--" + boundary +
                       "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"take.wav\"\r\nContent-Type: "
                       "audio/wav\r\n\r\n" +
                       wav_ + "\r\n--" + boundary + "--\r\n";
  EXPECT_EQ(FakeStt::body_of(request), golden);

  settings_.language.reset();
  ASSERT_TRUE(stt_request(wav_, settings_, kFirstModel));
  std::string second = FakeStt::body_of(fake_.requests()[1]);
  EXPECT_EQ(second.find("name=\"language\""), std::string::npos);
  // The next boundary follows the temperature directly: without a language its part is left out,
  // not sent empty.
  EXPECT_NE(second.find("name=\"temperature\"\r\n\r\n0\r\n--zuvo-"), std::string::npos);
}

TEST_F(SttRequestTest, AnswersWithoutATextStringGiveAnEmptyTranscript) {
  // A readable JSON answer without usable text counts as success with an empty transcript, not as
  // a failure. Wrong type, missing member, wrong container and blank text are all treated alike.
  for (json answer : {json{{"text", 5}}, json{{"other", "x"}}, json::array({"text"}), json{{"text", "   "}}}) {
    fake_.replies(json::array({{{"json", answer}}}));
    auto text = stt_request(wav_, settings_, kFirstModel);
    ASSERT_TRUE(text) << answer.dump();
    EXPECT_EQ(*text, "") << answer.dump();
  }
}

// A 503 or 429 is tried again with the fallback model, while a lost connection or an unreadable
// answer is tried again with the same one. The 401, 403 and 422 cases stop at once. When the
// second try fails too, the first failure is the one reported.
TEST_F(SttRequestTest, RetriesByTheKindOfFailure) {
  struct Case {
    const char* name;
    json replies;
    std::vector<std::string> models;
    std::string outcome;  // the transcript, or the user's message
  };
  json ok = {{"json", {{"text", "fine"}}}};
  // Two cases expect two requests but script a single reply, so they rely on the fake giving its
  // last reply again. The capitals in "ACCESS Denied here" show that this text is matched without
  // regard to case.
  std::vector<Case> cases = {
      {"503 then turbo", json::array({{{"status", 503}, {"body", "busy"}}, ok}), {kFirstModel, kFallbackModel}, "fine"},
      {"429 then a transcript", json::array({{{"status", 429}, {"body", "slow"}}, ok}), {kFirstModel, kFallbackModel}, "fine"},
      {"503 then 401 keeps the first failure", json::array({{{"status", 503}, {"body", "busy"}}, {{"status", 401}}}),
       {kFirstModel, kFallbackModel}, "Speech to text failed (HTTP 503): busy"},
      {"401 is final", json::array({{{"status", 401}, {"body", "no"}}}), {kFirstModel},
       "Groq refused the API key (401): set it again with \u201CVoice: Set Groq API Key\u201D"},
      {"403 access denied", json::array({{{"status", 403}, {"body", "ACCESS Denied here"}}}), {kFirstModel},
       "Groq refuses this network (403), as it does behind some VPNs: leave ZUVOFORGE out of the VPN (split "
       "tunneling) or turn the VPN off"},
      {"other 403", json::array({{{"status", 403}, {"body", "forbidden"}}}), {kFirstModel},
       "Speech to text failed (HTTP 403): forbidden"},
      {"422 is final", json::array({{{"status", 422}, {"body", "bad"}}}), {kFirstModel}, "Speech to text failed (HTTP 422): bad"},
      {"429 twice", json::array({{{"status", 429}}}), {kFirstModel, kFallbackModel},
       "Groq's limit for your key is reached for now (429): try again in a minute"},
      {"a 200 that is not JSON", json::array({{{"body", "<html>"}}}), {kFirstModel, kFirstModel},
       "Speech to text could not be reached (the answer was not read: it is not JSON)"},
      {"a dropped connection, then a transcript", json::array({{{"drop", true}}, ok}), {kFirstModel, kFirstModel}, "fine"},
  };
  for (const auto& c : cases) {
    // A new server for each case starts with no recorded requests, so the models can be compared
    // as a whole list.
    FakeStt fake;
    fake.replies(c.replies);
    settings_.stt_url = fake.url();
    auto outcome = transcribe_clip(wav_, settings_);
    EXPECT_EQ(outcome ? *outcome : stt_failure_message(outcome.error()), c.outcome) << c.name;
    std::vector<std::string> models;
    for (const auto& request : fake.requests()) models.push_back(model_of(request));
    EXPECT_EQ(models, c.models) << c.name;
    if (std::string(c.name) == "a 200 that is not JSON") {
      auto requests = fake.requests();
      // The second try with the same model must wait: the requests have to arrive at least 0.4
      // seconds apart.
      EXPECT_GE(requests[1]["time"].get<double>() - requests[0]["time"].get<double>(), 0.4) << c.name;
    }
  }
}

TEST_F(SttRequestTest, CutsLongBodiesInTheMessageButNotInTheLog) {
  std::string body;
  for (int i = 0; i < 250; ++i) body += "\u010D";  // two bytes each: a cut may not split one
  fake_.replies(json::array({{{"status", 418}, {"body", body}}}));
  auto outcome = transcribe_clip(wav_, settings_);
  ASSERT_FALSE(outcome);
  std::string message = stt_failure_message(outcome.error());
  std::string prefix = "Speech to text failed (HTTP 418): ";
  ASSERT_TRUE(message.starts_with(prefix));
  // The body has 500 bytes; the user sees the first 320, which are 160 whole characters, while the
  // debug text below holds all of it.
  EXPECT_EQ(message.substr(prefix.size()), body.substr(0, 320));
  EXPECT_EQ(stt_error_debug(outcome.error()), "Http(418, \"" + body + "\")");
}

// Other schemes must fail in the same way as a refused connection, so a file address never yields
// a file's contents as a transcript.
TEST_F(SttRequestTest, ARefusedPortOrAnotherSchemeIsANetworkFailure) {
  for (const char* url : {"http://127.0.0.1:9/x", "file:///etc/passwd", "ftp://127.0.0.1/x"}) {
    settings_.stt_url = url;
    auto outcome = stt_request(wav_, settings_, kFirstModel);
    ASSERT_FALSE(outcome) << url;
    ASSERT_TRUE(std::holds_alternative<SttNetworkError>(outcome.error())) << url;
    EXPECT_TRUE(stt_failure_message(outcome.error()).starts_with("Speech to text could not be reached (")) << url;
  }
}

}  // namespace
}  // namespace zuvo::dictation
