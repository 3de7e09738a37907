// GitHub's device sign-in against the fake: the requests it sends, the poll road with its interval
// arithmetic on a clock of the test's own, cancelling, and each way it ends.
#include <gtest/gtest.h>

#include "db/credentials.hpp"
#include "github/device_flow.hpp"
#include "github/token.hpp"
#include "github/fake_github.hpp"
#include "github/github_test_support.hpp"

namespace zuvo::github {
namespace {

using nlohmann::json;
using testing::FakeGitHub;

// Runs the two steps of the sign-in, github_device_code_request and github_device_poll, against a
// local fake server and compares what was sent, what came back and what was stored. A SignInState
// links the steps: a successful start puts the device code, interval and lifetime into it, and the
// poll takes them out, so a poll needs a start or a put before it. The poll sleeps through
// TestClock, so waits of many minutes pass at once and the second of each request can be checked
// exactly. The last test calls the reply parser alone, without the fake.
constexpr std::string_view kId = "Iv1.testid";

// Virtual time: sleeping moves it on at once. It notes the whole second at which each poll
// request was sent, seen as a new entry in the fake's log after a sleep.
class TestClock final : public PollClock {
 public:
  // Requests already in the log are skipped, so a fake shared by several cases can be given a
  // fresh clock for each and counts only that case's polls.
  explicit TestClock(const FakeGitHub& fake) : fake_(fake), seen_(fake.requests().size()) {}
  std::chrono::steady_clock::time_point now() override { return start_ + elapsed_; }
  // The order matters: requests that reached the log since the last sleep went out at the old
  // time, so they are noted before time moves. With 5000 ms elapsed and a poll just sent, the next
  // sleep records 5 and then advances.
  void sleep(std::chrono::milliseconds duration) override {
    note_polls();
    elapsed_ += duration;
    if (on_sleep) on_sleep(elapsed_);
  }
  // The request that ends a wait is followed by no further sleep, so the log has to be read once
  // more here or the last entries would be missing.
  std::vector<long> poll_seconds() {
    note_polls();
    return polls_;
  }
  // Called inside sleep with the total after the advance, on the thread that polls, so a test can
  // act in the middle of a wait without a second thread.
  std::function<void(std::chrono::milliseconds)> on_sleep;

 private:
  void note_polls() {
    auto count = fake_.requests().size();
    // Every new log entry counts, whatever its path, so GET /user shows up among the polls as
    // well. The cast drops fractions: 7300 ms counts as 7.
    for (; seen_ < count; ++seen_) {
      polls_.push_back(static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(elapsed_).count()));
    }
  }
  // Held by reference, so the fake must outlive the clock.
  const FakeGitHub& fake_;
  std::size_t seen_;
  // Real time is read once as a base; after that now() moves by the slept amounts alone, which
  // keeps the deadline arithmetic exact however slow the machine is.
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::milliseconds elapsed_{0};
  std::vector<long> polls_;
};

// Wraps each value as {"json": value}, the form of a scripted reply with a JSON body. Replies that
// drop the connection or set a status are written out by hand instead.
json replies(std::initializer_list<json> list) {
  json out = json::array();
  for (const auto& value : list) out.push_back({{"json", value}});
  return out;
}

// Keys in extra are added or replace the ones here. The interval and expires_in are left out on
// purpose of the base, so that a call without extra exercises the defaults.
json device_code(json extra = json::object()) {
  json code = {{"device_code", "dev-1"}, {"user_code", "ABCD-1234"}, {"verification_uri", "https://github.com/login/device"}};
  code.update(extra);
  return code;
}

TEST(GitHubDeviceFlow, StartSendsTheFormAndFillsTheSlot) {
  FakeGitHub fake;
  fake.script({{"POST /login/device/code", replies({device_code({{"expires_in", 600}, {"interval", 0}})})}});
  SignInState state;
  // Cancelled beforehand so that the later check of cancelled() shows that a successful start
  // resets the flag.
  state.cancel();
  std::string opened;
  auto code = github_device_code_request(state, kId, [&](const std::string& url) { opened = url; });
  ASSERT_TRUE(code) << code.error();
  // An ordered_json dump keeps the order of the fields, so this pins their order as well as their
  // names. The device code is not among them; it stays in the slot.
  EXPECT_EQ(nlohmann::ordered_json(*code).dump(),
            R"({"userCode":"ABCD-1234","verificationUri":"https://github.com/login/device","expiresIn":600})");
  EXPECT_EQ(opened, "https://github.com/login/device");
  EXPECT_FALSE(state.cancelled());
  auto pending = state.take();
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->device_code, "dev-1");
  EXPECT_EQ(pending->interval, 1u);  // 0 becomes 1

  auto request = fake.requests().at(0);
  EXPECT_EQ(request["method"], "POST");
  EXPECT_EQ(request["path"], "/login/device/code");
  // The form is compared as a list of pairs, so the order of the fields counts too.
  EXPECT_EQ(request["form"], json::parse(R"([["client_id","Iv1.testid"],["scope","repo workflow"]])"));
  EXPECT_EQ(testing::header_value(request, "accept"), "application/json");
  EXPECT_EQ(testing::header_value(request, "user-agent"), "ZUVOFORGE");
  EXPECT_EQ(testing::header_value(request, "content-type"), "application/x-www-form-urlencoded");
}

TEST(GitHubDeviceFlow, StartFailures) {
  FakeGitHub fake;
  struct Case {
    json reply;
    // Looked for as a part of the message, not as the whole of it, since a parser's error carries
    // more detail than "parse error".
    std::string error;
  } cases[] = {
      {{{"status", 422}, {"body", std::string(200, 'x')}}, "GitHub answered 422: " + std::string(160, 'x')},
      {{{"status", 500}, {"body_hex", "fffe41"}}, "GitHub answered 500: "},
      {{{"drop", true}}, "GitHub cannot be reached"},
      {{{"body", "not json"}}, "parse error"},
      {{{"json", {{"error_description", "bad client"}}}}, "bad client"},
      {{{"json", {{"device_code", "d"}, {"user_code", 5}, {"verification_uri", "v"}}}}, "GitHub gave no code"},
      {{{"json", json::array()}}, "GitHub gave no code"},
  };
  for (const auto& c : cases) {
    fake.script({{"POST /login/device/code", json::array({c.reply})}});
    SignInState state;
    // The fields are the device code, the interval and the lifetime, both in seconds. The slot is
    // filled first so that a failed start that touched it would be noticed.
    state.put({"earlier", 5, 900});
    auto code = github_device_code_request(state, kId, nullptr);
    ASSERT_FALSE(code) << c.reply.dump();
    EXPECT_NE(code.error().find(c.error), std::string::npos) << code.error();
    // A failed start leaves the slot as it was.
    EXPECT_EQ(state.take().value().device_code, "earlier");
  }
  // Blank ids, spaces included, are refused before any request, so the length of the log must not
  // change.
  auto sent = fake.requests().size();
  SignInState state;
  for (std::string_view blank : {"", "  "}) {
    EXPECT_EQ(github_device_code_request(state, blank, nullptr).error(), "Connecting GitHub is not set up in this copy");
  }
  EXPECT_EQ(fake.requests().size(), sent);  // nothing was sent

  // Without interval and expires_in: 900 and 5.
  fake.script({{"POST /login/device/code", replies({device_code()})}});
  EXPECT_EQ(github_device_code_request(state, kId, nullptr).value().expires_in, 900u);
  EXPECT_EQ(state.take().value().interval, 5u);
}

TEST(GitHubDeviceFlow, PendingThenSlowDownThenToken) {
  // The skip returns from the function it stands in, so it belongs directly in the test body and
  // ahead of the first use of the keyring.
  REQUIRE_KEYRING();
  testing::CredentialPrefix prefix("poll");
  FakeGitHub fake;
  fake.script({
      {"POST /login/oauth/access_token",
       replies({{{"error", "authorization_pending"}},
                {{"error", "slow_down"}},
                {{"error", "slow_down"}, {"interval", 7}},
                {{"error", "slow_down"}, {"interval", 30}},
                {{"error", "authorization_pending"}},
                {{"access_token", "gho_secret"}, {"error", "ignored"}}})},
      {"GET /user", replies({{{"login", "octo"}}})},
  });
  SignInState state;
  state.put({"dev-9", 5, 900});
  TestClock clock(fake);
  auto connection = github_device_poll(state, kId, clock);
  ASSERT_TRUE(connection) << connection.error();
  EXPECT_TRUE(connection->connected);
  EXPECT_EQ(connection->login, "octo");
  // The last scripted reply holds both a token and an error; the token wins and is what gets
  // stored.
  EXPECT_EQ(stored_github_token(), "gho_secret");
  // 5; slow_down without interval: 10; with 7: 15; with 30: 30; the token after another 30. The
  // request to /user follows the token at once.
  EXPECT_EQ(clock.poll_seconds(), (std::vector<long>{5, 10, 20, 35, 65, 95, 95}));

  auto polls = fake.requests();
  EXPECT_EQ(polls.front()["path"], "/login/oauth/access_token");
  EXPECT_EQ(polls.front()["form"],
            json::parse(R"([["client_id","Iv1.testid"],["device_code","dev-9"],)"
                        R"(["grant_type","urn:ietf:params:oauth:grant-type:device_code"]])"));
  EXPECT_EQ(testing::header_value(polls.back(), "authorization"), "Bearer gho_secret");
  // The slot is used up.
  EXPECT_EQ(github_device_poll(state, kId, clock).error(), "Nothing is waiting for GitHub");
  // Removes the entry from the real keyring, and fails if the poll had stored nothing under this
  // name.
  ASSERT_TRUE(credential_delete(kGitHubTokenName));
}

TEST(GitHubDeviceFlow, EachWayTheWaitEnds) {
  REQUIRE_KEYRING();
  testing::CredentialPrefix prefix("ends");
  // A token from before is stored so that the end of the test can tell that no failed wait
  // overwrote or removed it.
  ASSERT_TRUE(credential_save(kGitHubTokenName, "earlier-token"));
  FakeGitHub fake;
  struct Case {
    json replies;
    std::uint64_t expires_in;
    std::string error;
    // Seconds at which requests are expected. With a lifetime of 12 and an interval of 5, polls go
    // out at 5 and 10 and the one due at 15 is not sent; with a lifetime of 0 there is none.
    std::vector<long> polls;
  } cases[] = {
      {replies({{{"error", "access_denied"}}}), 900, "GitHub was told no.", {5}},
      {replies({{{"error", "expired_token"}}}), 900, "The code ran out. Try again.", {5}},
      {replies({{{"error", "bad_verification_code"}}}), 900, "bad_verification_code", {5}},
      {replies({{{"error", "x"}, {"error_description", "Said so"}}}), 900, "Said so", {5}},
      {replies({{{"access_token", ""}}}), 900, "GitHub gave no answer", {5}},
      {replies({json::array()}), 900, "GitHub gave no answer", {5}},
      // Failed requests are not reported; the code runs out after the cycle that passes 12 s.
      {json::array({{{"drop", true}}}), 12, "The code ran out. Try again.", {5, 10}},
      {json::array({{{"status", 500}, {"body", "down"}}}), 0, "The code ran out. Try again.", {}},
  };
  for (const auto& c : cases) {
    fake.script({{"POST /login/oauth/access_token", c.replies}});
    SignInState state;
    state.put({"dev", 5, c.expires_in});
    TestClock clock(fake);
    auto ended = github_device_poll(state, kId, clock);
    ASSERT_FALSE(ended) << c.replies.dump();
    EXPECT_EQ(ended.error(), c.error);
    EXPECT_EQ(clock.poll_seconds(), c.polls) << c.replies.dump();
  }
  // None of those replaced the token that was there.
  EXPECT_EQ(stored_github_token(), "earlier-token");
  ASSERT_TRUE(credential_delete(kGitHubTokenName));
}

TEST(GitHubDeviceFlow, Cancel) {
  FakeGitHub fake;
  fake.script({{"POST /login/oauth/access_token", replies({{{"error", "authorization_pending"}}})}});
  {
    // A cancel between start and wait ends the wait in its first cycle, before any poll.
    SignInState state;
    state.put({"dev", 5, 900});
    state.cancel();
    TestClock clock(fake);
    EXPECT_EQ(github_device_poll(state, kId, clock).error(), "cancelled");
    EXPECT_TRUE(clock.poll_seconds().empty());
  }
  {
    // A cancel while the wait sleeps ends it within one sleep.
    SignInState state;
    state.put({"dev", 5, 900});
    TestClock clock(fake);
    std::chrono::milliseconds cancelled_at{0};
    clock.on_sleep = [&](std::chrono::milliseconds now) {
      // This equality is met only if the wait is cut into short sleeps that add up to exactly 7300
      // ms. The check of cancelled_at below proves that it was, so the test cannot pass without
      // the cancel.
      if (now == std::chrono::milliseconds(7300)) {
        state.cancel();
        cancelled_at = now;
      }
    };
    EXPECT_EQ(github_device_poll(state, kId, clock).error(), "cancelled");
    // 7300 ms lies between the poll at 5 and the one due at 10, so a single request shows that the
    // cancel was seen before the next poll.
    EXPECT_EQ(clock.poll_seconds(), (std::vector<long>{5}));
    EXPECT_EQ(cancelled_at, std::chrono::milliseconds(7300));
  }
  {
    // A start clears a cancel given while nothing was pending.
    fake.script({{"POST /login/device/code", replies({device_code()})}});
    SignInState state;
    state.cancel();
    ASSERT_TRUE(github_device_code_request(state, kId, nullptr));
    EXPECT_FALSE(state.cancelled());
  }
}

TEST(GitHubDeviceFlow, TokenReplyTable) {
  using Kind = TokenReply::Kind;
  struct Case {
    json reply;
    Kind kind;
    // For slow_down without a usable interval, missing or negative, the parser gives 10; for the
    // other kinds it stays 0.
    std::uint64_t interval;
    std::string text;
  } cases[] = {
      {{{"access_token", "t"}}, Kind::Token, 0, "t"},
      {{{"error", "authorization_pending"}}, Kind::Pending, 0, ""},
      {{{"error", "slow_down"}}, Kind::SlowDown, 10, ""},
      {{{"error", "slow_down"}, {"interval", -3}}, Kind::SlowDown, 10, ""},
      {{{"error", "slow_down"}, {"interval", 12}}, Kind::SlowDown, 12, ""},
      {{{"error", "access_denied"}}, Kind::Denied, 0, ""},
      {{{"error", "expired_token"}}, Kind::Expired, 0, ""},
      {{{"error", "Access_Denied"}}, Kind::Failed, 0, "Access_Denied"},
      {{{"error", 5}}, Kind::Failed, 0, "GitHub gave no answer"},
      {"text", Kind::Failed, 0, "GitHub gave no answer"},
  };
  for (const auto& c : cases) {
    // Error names are matched with their case: "Access_Denied" is not a refusal but a failure with
    // its own name as text. An error that is no string, or a reply that is no object, gives the
    // general text.
    auto read = github_token_reply(c.reply);
    EXPECT_EQ(read.kind, c.kind) << c.reply.dump();
    EXPECT_EQ(read.interval, c.interval) << c.reply.dump();
    EXPECT_EQ(read.text, c.text) << c.reply.dump();
  }
}

}  // namespace
}  // namespace zuvo::github
