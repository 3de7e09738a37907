/*
 * Tests the path of a spoken text from an HTTP request to the front end's decision and back. The
 * fixture starts a receiver on a loopback port with a hub and a recording sink; the receiver
 * passes an accepted offer to the hub, which numbers it, hands it to the sink and waits for a
 * reply under that id. Raw request texts check the order of refusals and the exact answers.
 * Further tests drive the hub, the body parser and the discovery file directly, without a
 * receiver.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "support/loopback_client.hpp"
#include "support/temp_folder.hpp"
#include "voice/voice_hub.hpp"
#include "voice/voice_offer_body.hpp"
#include "voice/voice_receiver.hpp"

namespace zuvo::voice {
namespace {

// Records each utterance and, when told to, answers it at once through the hub.
class RecordingSink final : public VoiceSink {
 public:
  // The lock covers only the recording and is released before any answer is arranged. The reply
  // comes from another thread, so this call can return to the hub without waiting for it.
  bool emit_voice_utterance(const nlohmann::ordered_json& utterance) override {
    {
      std::lock_guard lock(mutex_);
      utterances_.push_back(utterance.dump());
    }
    if (auto hub = answer_with.lock()) {
      std::uint64_t id = utterance["id"];
      // The thread is detached, so it takes a shared hub and its own copy of the text and touches
      // nothing in the sink, which may be gone by then.
      std::thread([hub, id, said = said] { hub->reply(id, {true, said}); }).detach();
    }
    return emits;
  }
  // Returns a copy made under the lock, since utterances can arrive from other threads while a
  // test looks at them.
  std::vector<std::string> utterances() {
    std::lock_guard lock(mutex_);
    return utterances_;
  }

  // Left empty, this locks to null and the sink only records, which lets the hub test decide
  // itself when to reply. Being weak, it does not keep the hub alive.
  std::weak_ptr<VoiceHub> answer_with;
  std::optional<std::string> said;
  // False tells the hub that nobody received the utterance, though it is still recorded.
  bool emits = true;

 private:
  std::mutex mutex_;
  std::vector<std::string> utterances_;
};

const std::string kToken(32, 'a');

class VoiceReceiverTest : public ::testing::Test {
 protected:
  // The sink is given its hub and its answer before the receiver starts, so no request can meet a
  // half-prepared sink. A failed start throws because a fatal gtest assertion cannot be used in a
  // constructor, and going on would leave a null receiver.
  VoiceReceiverTest() {
    hub_ = std::make_shared<VoiceHub>(kToken);
    sink_ = std::make_shared<RecordingSink>();
    sink_->answer_with = hub_;
    sink_->said = "opened";
    auto started = VoiceReceiver::start(hub_, sink_);
    if (!started) throw std::runtime_error(started.error());
    receiver_ = std::move(*started);
  }

  // The length is counted from the body unless a case turns it off, either to send none or to
  // supply its own header.
  std::string request(std::string_view method_and_target, std::vector<std::string> headers, std::string body,
                      bool with_length = true) {
    std::string text = std::string(method_and_target) + " HTTP/1.1\r\n";
    for (auto& header : headers) text += header + "\r\n";
    if (with_length) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return text + "\r\n" + body;
  }
  // The Host header must name the port actually in use, which is known only once the receiver has
  // started.
  std::vector<std::string> good_headers() const {
    return {"Host: 127.0.0.1:" + std::to_string(receiver_->port()), "Authorization: Bearer " + kToken};
  }

  // Members are destroyed in reverse order, so the receiver goes before the fixture lets go of the
  // sink and the hub.
  std::shared_ptr<VoiceHub> hub_;
  std::shared_ptr<RecordingSink> sink_;
  std::unique_ptr<VoiceReceiver> receiver_;
};

TEST_F(VoiceReceiverTest, ChecksEachRequestInOrder) {
  std::string port = std::to_string(receiver_->port());
  std::string host = "Host: 127.0.0.1:" + port;
  std::string bearer = "Authorization: Bearer " + kToken;
  std::string offer = R"({"text":"new terminal"})";
  struct Case {
    const char* name;
    std::string request;
    std::string status;
  };
  // Only the last character differs, so the length matches and a comparison that stopped early
  // would accept it.
  std::string wrong_token = kToken;
  wrong_token.back() = 'b';
  std::string big(65'537, ' ');
  std::string padded_head = "POST /voice HTTP/1.1\r\n" + host + "\r\n" + bearer + "\r\nContent-Length: 2\r\nX-Pad: ";
  // Head, pad and the four closing bytes add up to exactly 16,384. That request gets past the size
  // limit and is refused with 400 only because its {} has no text; one more p gives 431.
  std::size_t pad = 16'384 - padded_head.size() - 4;  // the pad line's end and the empty line
  // Several cases fix the order of the checks. GET on / answers 404 and not 405, so the path is
  // judged before the method. The 65,536-byte body is a valid offer filled up with trailing
  // spaces, which JSON allows, and one byte more gives 413.
  std::vector<Case> cases = {
      {"a head of 16,384 bytes", padded_head + std::string(pad, 'p') + "\r\n\r\n{}", "HTTP/1.1 400 Bad Request"},
      {"a head one byte longer", padded_head + std::string(pad + 1, 'p') + "\r\n\r\n{}",
       "HTTP/1.1 431 Request Header Fields Too Large"},
      {"another path", request("POST /other", good_headers(), offer), "HTTP/1.1 404 Not Found"},
      {"a query", request("POST /voice?x=1", good_headers(), offer), "HTTP/1.1 404 Not Found"},
      {"GET elsewhere", request("GET /", good_headers(), ""), "HTTP/1.1 404 Not Found"},
      {"GET", request("GET /voice", good_headers(), ""), "HTTP/1.1 405 Method Not Allowed"},
      {"no Host", request("POST /voice", {bearer}, offer), "HTTP/1.1 403 Forbidden"},
      {"upper-case Host", request("POST /voice", {"Host: LOCALHOST:" + port, bearer}, offer), "HTTP/1.1 403 Forbidden"},
      {"Host without port", request("POST /voice", {"Host: 127.0.0.1", bearer}, offer), "HTTP/1.1 403 Forbidden"},
      {"an Origin", request("POST /voice", {host, bearer, "Origin: null"}, offer), "HTTP/1.1 403 Forbidden"},
      {"no token", request("POST /voice", {host}, offer), "HTTP/1.1 401 Unauthorized"},
      {"a wrong token", request("POST /voice", {host, "Authorization: Bearer " + wrong_token}, offer),
       "HTTP/1.1 401 Unauthorized"},
      {"lower-case bearer", request("POST /voice", {host, "Authorization: bearer " + kToken}, offer),
       "HTTP/1.1 401 Unauthorized"},
      {"chunked", request("POST /voice", {host, bearer, "Transfer-Encoding: chunked"}, "0\r\n\r\n", false),
       "HTTP/1.1 411 Length Required"},
      {"no length", request("POST /voice", good_headers(), "", false), "HTTP/1.1 411 Length Required"},
      {"a negative length", request("POST /voice", {host, bearer, "Content-Length: -1"}, "", false),
       "HTTP/1.1 411 Length Required"},
      {"65,537 bytes", request("POST /voice", good_headers(), big), "HTTP/1.1 413 Content Too Large"},
      {"not JSON", request("POST /voice", good_headers(), "new terminal"), "HTTP/1.1 400 Bad Request"},
      {"an empty body", request("POST /voice", good_headers(), ""), "HTTP/1.1 400 Bad Request"},
      {"text twice", request("POST /voice", good_headers(), R"({"text":"a","text":"b"})"), "HTTP/1.1 400 Bad Request"},
      {"text null", request("POST /voice", good_headers(), R"({"text":null})"), "HTTP/1.1 400 Bad Request"},
      {"a plus length", request("POST /voice", {host, bearer, "Content-Length: +" + std::to_string(offer.size())}, offer, false),
       "HTTP/1.1 200 OK"},
      {"localhost", request("POST /voice", {"Host: localhost:" + port, bearer}, offer), "HTTP/1.1 200 OK"},
      {"65,536 bytes", request("POST /voice", good_headers(), offer + std::string(65'536 - offer.size(), ' ')),
       "HTTP/1.1 200 OK"},
  };
  for (const auto& c : cases) {
    std::string answer = testing::loopback_round_trip(receiver_->port(), c.request);
    EXPECT_EQ(testing::status_line(answer), c.status) << c.name;
    // Refusals carry no body. The searched text ends with the empty line, so it also proves that
    // no header follows Connection.
    if (c.status != "HTTP/1.1 200 OK") {
      EXPECT_NE(answer.find("\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"), std::string::npos) << c.name;
      EXPECT_EQ(answer.find("Content-Type"), std::string::npos) << c.name;
    }
  }
}

TEST_F(VoiceReceiverTest, AnAnsweredOfferCarriesTheDecision) {
  // The expected length of 32 is the byte count of the JSON answer, so changing the sink's
  // "opened" means changing that number too.
  std::string answer = testing::loopback_round_trip(
      receiver_->port(), request("POST /voice", good_headers(),
                                 R"({"text":"  new terminal ","source":"   ","other":1})"));
  EXPECT_EQ(answer,
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 32\r\nConnection: close\r\n\r\n"
            R"({"handled":true,"said":"opened"})");
  ASSERT_EQ(sink_->utterances().size(), 1u);
  // The text arrives trimmed, the blank source becomes null and the unknown key is dropped.
  EXPECT_EQ(sink_->utterances()[0], R"({"id":1,"text":"new terminal","source":null})");
}

TEST_F(VoiceReceiverTest, SilentConnectionsDoNotKeepASpeakingClientOut) {
  std::vector<platform::UniqueFd> silent;
  // The descriptors stay in the vector until the test ends, so all 16 connections are still open
  // and silent when the seventeenth client speaks.
  for (int i = 0; i < 16; ++i) silent.push_back(testing::loopback_connect(receiver_->port()));
  // Gives the receiver time to take on the silent connections first; otherwise the speaking client
  // might be served before they occupy anything.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::string answer = testing::loopback_round_trip(receiver_->port(),
                                                    request("POST /voice", good_headers(), R"({"text":"hi"})"));
  EXPECT_EQ(testing::status_line(answer), "HTTP/1.1 200 OK");
}

TEST(VoiceHub, OffersWaitForTheFrontEndsDecision) {
  // This sink has no hub to answer through, so each reply below is made by the test itself.
  auto hub = std::make_shared<VoiceHub>(kToken);
  RecordingSink sink;
  // A blank text takes no id.
  EXPECT_FALSE(hub->offer(sink, " \t", std::nullopt).handled);
  EXPECT_TRUE(sink.utterances().empty());

  // Nobody answers: handled false after the wait, and a late reply answers false.
  auto reply = hub->offer(sink, "open the browser", "Whisper", std::chrono::milliseconds(50));
  EXPECT_FALSE(reply.handled);
  // The id is 1, which shows that the blank text before it used none up.
  EXPECT_EQ(sink.utterances().back(), R"({"id":1,"text":"open the browser","source":"Whisper"})");
  EXPECT_FALSE(hub->reply(1, {true, std::nullopt}));

  // No page to tell: handled false at once, and the id is not left waiting.
  sink.emits = false;
  // This offer takes id 2 although it is not delivered, so the next one is 3.
  EXPECT_FALSE(hub->offer(sink, "x", std::nullopt).handled);
  EXPECT_FALSE(hub->reply(2, {true, std::nullopt}));

  // Answered in time; a second reply for the same id answers false.
  sink.emits = true;
  // The sink has recorded two utterances by now, the undelivered one included, so a third means id
  // 3 is out. The reply may arrive before the emit call has returned to the hub and must still
  // count, so the id has to be waiting before the sink is told.
  std::thread answer([&] {
    while (sink.utterances().size() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(hub->reply(3, {true, std::string(200, 's')}));
    EXPECT_FALSE(hub->reply(3, {false, std::nullopt}));
  });
  reply = hub->offer(sink, "y", std::nullopt);
  answer.join();
  EXPECT_TRUE(reply.handled);
  // The answer body cuts the 200 characters of the reply to 120. Without a text, the said key is
  // left out altogether.
  EXPECT_EQ(answer_body(reply), R"({"handled":true,"said":")" + std::string(120, 's') + "\"}");
  EXPECT_EQ(answer_body({false, std::nullopt}), R"({"handled":false})");
}

TEST(VoiceOfferBody, SourceIsCutAndBlankOnesDropped) {
  auto offer = parse_offer(R"({"text":"t","source":")" + std::string(50, 'x') + "\"}");
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->source, std::string(40, 'x'));
  // Text is required, a source must be a string, and nothing but whitespace may follow the object.
  // Repeated keys are refused at the top level, as the receiver's "text twice" case shows, but not
  // inside a nested value that is ignored.
  EXPECT_FALSE(parse_offer(R"({"source":"x"})"));
  EXPECT_FALSE(parse_offer(R"({"text":"t","source":5})"));
  EXPECT_FALSE(parse_offer(R"({"text":"t"} x)"));
  EXPECT_TRUE(parse_offer(R"( {"text":"t","nested":{"text":1,"text":2}} )"));
}

TEST(VoiceDiscovery, FileIsPrivateAndOldOnesGo) {
  testing::TempFolder data;
  auto folder = data.path() / "voice";
  std::filesystem::create_directories(folder);
  // A child that has ended and been reaped supplies a pid that no longer belongs to a process. It
  // leaves through _exit so that it runs none of the test program's exit handlers.
  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  // The parent is a live process other than this one, so its file has to survive the cleaning.
  std::string parent = std::to_string(::getppid());
  // Expected to go are the ended process's file and both .json.tmp files, even the one with the
  // live parent's pid. Names that are not plain numbers stay, including "+.json", which must not
  // be read as a pid.
  for (std::string name : {std::to_string(gone) + ".json", parent + ".json", std::string("+.json"), std::string("dictionary.json"),
                           std::string("abc.json"), std::string("dictation.log"), parent + ".json.tmp", std::string("1.json.tmp")}) {
    std::ofstream(folder / name) << "x";
  }
  clean_voice_folder(folder);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) left.push_back(entry.path().filename());
  // Directory iteration has no fixed order, so both lists are sorted before they are compared.
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected{parent + ".json", "+.json", "abc.json", "dictation.log", "dictionary.json"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);

  auto path = write_discovery_file(data.path(), 4242, kToken);
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, folder / (std::to_string(::getpid()) + ".json"));
  struct stat file {};
  struct stat dir {};
  ASSERT_EQ(::stat(path->c_str(), &file), 0);
  // The folder was created above with default permissions, so the 0700 must be applied to a folder
  // that already exists.
  ASSERT_EQ(::stat(folder.c_str(), &dir), 0);
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  EXPECT_EQ(dir.st_mode & 0777, 0700u);
  std::ifstream in(*path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Compared byte for byte, so key order, the two-space indent and the missing final newline are
  // all fixed here.
  EXPECT_EQ(text, "{\n  \"app\": \"ZUVOFORGE\",\n  \"version\": \"0.17.2\",\n  \"pid\": " + std::to_string(::getpid()) +
                      ",\n  \"port\": 4242,\n  \"token\": \"" + kToken + "\",\n  \"path\": \"/voice\"\n}");
  EXPECT_FALSE(std::filesystem::exists(folder / (std::to_string(::getpid()) + ".json.tmp")));
}

}  // namespace
}  // namespace zuvo::voice
