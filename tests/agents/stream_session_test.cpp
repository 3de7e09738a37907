// Stream-json sessions against the fake `claude`: real pipes and processes, byte-exact lines.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "agents/chat_test_support.hpp"
#include "agents/stream_message.hpp"
#include "support/process_ended.hpp"
#include "support/thread_names.hpp"

namespace zuvo::agents {
namespace {

using namespace testing;
using namespace std::chrono_literals;
using zuvo::testing::process_ended;
using zuvo::testing::threads_named;

// Collects the exact lines the fake agent read, newline included, in recorded order. Entries
// without a `raw` field are skipped, so a check of the size or the last element counts nothing but
// input lines.
std::vector<std::string> raw_inputs(ChatWorld& world) {
  std::vector<std::string> out;
  for (const auto& input : world.inputs()) {
    if (input.contains("raw")) out.push_back(input["raw"].get<std::string>());
  }
  return out;
}

// Polls every 10 ms, since the agent and the session's threads change things on their own
// schedule. The condition is checked once more after the deadline, so one that turns true during
// the last sleep still counts.
bool wait_until(const std::function<bool()>& done, std::chrono::seconds limit = 60s) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

// Expected lines are compared byte for byte: keys stand in alphabetical order, as nlohmann::json
// dumps them, and the closing newline ends the message. This is the first request of a fresh
// registry, hence `zuvo-1`.
constexpr const char* kInit1 = R"({"request":{"subtype":"initialize"},"request_id":"zuvo-1","type":"control_request"})" "\n";

TEST(StreamSession, HandshakeIdsAcrossSessionsAndTheFirstTaskAfterTheAnswer) {
  ChatWorld world;
  EventLog first;
  auto info = stream_session_spawn(world.registry, 1, world.claude_spec(), first.sink());
  ASSERT_TRUE(info) << info.error().message();
  EXPECT_EQ(info->state, ChatState::Starting);
  ASSERT_TRUE(first.wait_for(R"({"event":"state","state":"idle"})"));
  EXPECT_TRUE(first.wait_for(R"("event":"info")"));
  // The answer's output is stamped with the time it was read: after the start, not in the future.
  auto answered = world.info(1).last_output_ms.value_or(0);
  EXPECT_GE(answered, info->started_ms);
  EXPECT_LE(answered, static_cast<std::uint64_t>(now_ms()));
  ASSERT_TRUE(stream_control_request(world.registry, 1, {{"subtype", "set_model"}, {"model", "opus"}}));

  {
    // The variable is set after session 1 was spawned and makes the second fake hold back its
    // handshake answer. That opens a gap in which a task sent too early would show up.
    ScopedEnvVar slow("FAKE_AGENT_VARIANT", "init-delay=0.5");
    auto launch = world.claude_spec();
    launch.first_task = "hello";
    EventLog second;
    auto started = stream_session_spawn(world.registry, 2, std::move(launch), second.sink());
    ASSERT_TRUE(started);
    EXPECT_TRUE(started->last_input_ms.has_value());
    ASSERT_TRUE(second.wait_for(R"({"event":"state","state":"working"})"));
    ASSERT_TRUE(second.wait_for(R"("type":"result")")) << ::testing::PrintToString(second.lines());
    EXPECT_TRUE(second.wait_for(R"({"event":"state","state":"idle"})"));
  }
  auto inputs = world.inputs();
  ASSERT_TRUE(wait_until([&] { return (inputs = world.inputs()).size() >= 4; }));
  std::vector<std::string> raws;
  for (const auto& input : inputs) raws.push_back(input["raw"]);
  // Request ids come from one counter for both sessions of the registry: session 1 uses `zuvo-1`
  // for initialize and `zuvo-2` for set_model, so session 2 starts at `zuvo-3`. The user message
  // carries no request id.
  EXPECT_EQ(raws, (std::vector<std::string>{
                      kInit1,
                      R"({"request":{"model":"opus","subtype":"set_model"},"request_id":"zuvo-2","type":"control_request"})" "\n",
                      R"({"request":{"subtype":"initialize"},"request_id":"zuvo-3","type":"control_request"})" "\n",
                      R"({"message":{"content":[{"text":"hello","type":"text"}],"role":"user"},"parent_tool_use_id":null,"session_id":"","type":"user"})" "\n",
                  }));
  // The fake answered the second initialize late; the task still reached it only after the answer.
  EXPECT_TRUE(inputs[3]["init_answered"].get<bool>());
  EXPECT_EQ(world.info(2).conversation_id.value().size(), 36u);
}

// One row of the failure table. `expected_event` is text to look for in the event log; `task_sent`
// says whether the first task must still reach the agent after the handshake, which is false just
// for the refused initialize.
struct FailureCase {
  const char* variant;
  const char* script;
  const char* expected_event;
  bool task_sent;
};

TEST(StreamSession, ScriptedFailures) {
  // The bytes EF BF BD are U+FFFD, the replacement character, in UTF-8. The literal is split
  // before `b` because `b` is a hex digit and would otherwise be read as part of the `\xBD`
  // escape.
  const std::vector<FailureCase> cases = {
      {"init-error", R"({})", R"({"event":"stderr","text":"Claude Code is not signed in\n"})", false},
      {"no-init-payload", R"({"":{"text":"hi"}})", R"("type":"result")", true},
      {"non-json-line", R"({})", R"({"event":"stderr","text":"this is not json\n"})", true},
      // Bytes that are not UTF-8 reach the view replaced, in a message and in a line that is not JSON.
      {"not-utf8-lines", R"({})",
       "{\"event\":\"message\",\"data\":{\"subtype\":\"note\",\"text\":\"a\xEF\xBF\xBD" "b\",\"type\":\"system\"}}", true},
      {"not-utf8-lines", R"({})", "{\"event\":\"stderr\",\"text\":\"not json \xEF\xBF\xBD\\n\"}", true},
      {"grandchild-holds-output", R"({"":{"exit":5}})", R"({"event":"exit","code":5})", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variant);
    ChatWorld world;
    world.set_script(json::parse(c.script));
    ScopedEnvVar variant("FAKE_AGENT_VARIANT", c.variant);
    auto launch = world.claude_spec();
    launch.first_task = "hello";
    EventLog events;
    ASSERT_TRUE(stream_session_spawn(world.registry, 1, std::move(launch), events.sink()));
    EXPECT_TRUE(events.wait_for(c.expected_event)) << ::testing::PrintToString(events.lines());
    auto raws = raw_inputs(world);
    // With the task sent, two lines are expected: initialize and the user message. A refused
    // initialize must end the agent instead: 137 is 128 + 9, a kill by SIGKILL, and the input
    // record then holds the handshake alone.
    if (c.task_sent) {
      EXPECT_TRUE(wait_until([&] { return (raws = raw_inputs(world)).size() == 2; }));
    } else {
      EXPECT_TRUE(world.wait_exited(1));
      EXPECT_EQ(world.info(1).exit_code, 137);
      EXPECT_EQ(raw_inputs(world), std::vector<std::string>{kInit1});
    }
    if (std::string(c.variant) == "no-init-payload") {
      EXPECT_EQ(events.count(R"("event":"info")"), 0u);
      EXPECT_FALSE(world.info(1).info.has_value());
    }
    // The exit event must not wait for the end of the output pipe, since the grandchild still has
    // it open after the agent has left with code 5. The grandchild itself must be gone soon after.
    if (std::string(c.variant) == "grandchild-holds-output") {
      EXPECT_TRUE(world.wait_exited(1));
      pid_t grandchild = 0;
      std::ifstream(world.pidfile) >> grandchild;
      ASSERT_GT(grandchild, 0);
      EXPECT_TRUE(wait_until([&] { return process_ended(grandchild); }));
    }
  }
}

TEST(StreamSession, HugeLineComesInPiecesAndAnExitCarriesItsCode) {
  ChatWorld world;
  world.set_script(json::parse(R"({"":{"exit":3}})"));
  ScopedEnvVar variant("FAKE_AGENT_VARIANT", "huge-line=34000000");
  std::vector<std::size_t> sizes;
  std::mutex mutex;
  auto launch = world.claude_spec();
  launch.first_task = "bye";
  std::atomic<int> exits{0};
  launch.on_exit = [&](std::optional<std::int32_t> code) {
    EXPECT_EQ(code, 3);
    ++exits;
  };
  EventLog events;
  // Stderr text is measured, not stored, so the log does not hold the 34 MB line. The sink runs on
  // another thread than the test, hence the mutex around `sizes`.
  ASSERT_TRUE(stream_session_spawn(world.registry, 1, std::move(launch), [&](ChatEvent event) {
    if (auto* line = std::get_if<ChatEvent::Stderr>(&event.value)) {
      std::lock_guard lock(mutex);
      sizes.push_back(line->text.size());
    } else {
      events.add(to_json(event).dump());
    }
  }));
  ASSERT_TRUE(events.wait_for(R"({"event":"exit","code":3})"));
  {
    std::lock_guard lock(mutex);
    // A line is cut at 33,554,432 bytes (32 MiB), and each piece is reported with a newline added:
    // 33,554,433 bytes first, then the remaining 445,568 + 1 = 445,569.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{33554432 + 1, 34000000 - 33554432 + 1}));
  }
  auto info = world.info(1);
  EXPECT_FALSE(info.running);
  EXPECT_EQ(info.exit_code, 3);
  EXPECT_EQ(info.state, ChatState::Exited);
  // The exit event reaches the sink before `on_exit` is called, so the counter has to be waited
  // for even though the event has been seen.
  EXPECT_TRUE(wait_until([&] { return exits.load() == 1; }));
  // An exited session stays in the registry: it can still be looked up, and a message to it is
  // refused with an error. Id 7 was never registered, so there the lookup itself fails.
  auto session = stream_session_get(world.registry, 1).value();
  EXPECT_EQ(stream_json_send_user(*session, "more", {}).error().message(), "terminal: the agent is not running");
  stream_detach_sink(*session->shared);
  EXPECT_EQ(stream_session_get(world.registry, 7).error().message(), "terminal: no agent session 7");
}

TEST(StreamSession, PermissionAnswersInterruptAndModeChange) {
  ChatWorld world;
  world.set_script(json::parse(R"({
    "ask": {"ask": [{"tool": "Bash", "input": {"command": "ls"}, "suggestions": [{"type": "addRules"}]},
                    {"tool": "Bash", "input": {"command": "ls"}, "suggestions": [{"type": "addRules"}]},
                    {"tool": "Write"}], "text": "done"},
    "wait": {"hang": true}})"));
  EventLog events;
  ASSERT_TRUE(stream_session_spawn(world.registry, 1, world.claude_spec(), events.sink()));
  ASSERT_TRUE(events.wait_for(R"({"event":"state","state":"idle"})"));
  auto session = stream_session_get(world.registry, 1).value();
  ASSERT_TRUE(stream_json_send_user(*session, "ask", {}));

  struct Answer {
    bool allow, always;
    const char* line;
  };
  // The three outcomes: a plain allow returns the tool's input unchanged, an allow with `always`
  // also returns the suggested rules as `updatedPermissions`, and a denial carries a message and
  // no input.
  const Answer answers[] = {
      {true, false, R"({"response":{"request_id":"req-2","response":{"behavior":"allow","toolUseID":"toolu_1","updatedInput":{"command":"ls"}},"subtype":"success"},"type":"control_response"})" "\n"},
      {true, true, R"({"response":{"request_id":"req-4","response":{"behavior":"allow","toolUseID":"toolu_3","updatedInput":{"command":"ls"},"updatedPermissions":[{"type":"addRules"}]},"subtype":"success"},"type":"control_response"})" "\n"},
      {false, false, R"({"response":{"request_id":"req-6","response":{"behavior":"deny","message":"The user declined this in ZUVOFORGE.","toolUseID":"toolu_5"},"subtype":"success"},"type":"control_response"})" "\n"},
  };
  int n = 0;
  for (const auto& answer : answers) {
    std::string request_id = "req-" + std::to_string(2 * ++n);
    // The question must be in `pending` before it is answered, since an id that is not there is
    // refused, as the repeated `req-2` below shows. The map is shared with the session's own
    // thread, so each look takes its mutex.
    ASSERT_TRUE(wait_until([&] {
      std::lock_guard lock(session->shared->pending_mutex);
      return session->shared->pending.count(request_id) == 1;
    }));
    EXPECT_TRUE(wait_until([&] { return world.info(1).state == ChatState::NeedsAnswer; }));
    ASSERT_TRUE(stream_answer_permission(*session, request_id, answer.allow, answer.always, std::nullopt));
    EXPECT_TRUE(wait_until([&] { return raw_inputs(world).back() == answer.line; })) << answer.line;
  }
  EXPECT_EQ(stream_answer_permission(*session, "req-2", true, false, std::nullopt).error().message(),
            "invalid input: that question is no longer open");
  ASSERT_TRUE(events.wait_for(R"("result":"done")"));
  EXPECT_TRUE(wait_until([&] { return world.info(1).state == ChatState::Idle; }));

  // Interrupt mid-turn, then a mode change: both are control requests the agent answers.
  ASSERT_TRUE(stream_json_send_user(*session, "wait", {}));
  // Read without waiting: the state is already Working when the send returns, whether or not the
  // agent has reacted yet.
  EXPECT_EQ(world.info(1).state, ChatState::Working);
  ASSERT_TRUE(events.wait_for(R"("text":"wait")"));  // the agent's echo: its turn has begun
  ASSERT_TRUE(stream_control_request(world.registry, 1, {{"subtype", "interrupt"}}));
  ASSERT_TRUE(events.wait_for("[Request interrupted by user]"));
  EXPECT_TRUE(wait_until([&] { return world.info(1).state == ChatState::Idle; }));
  ASSERT_TRUE(stream_control_request(world.registry, 1, {{"subtype", "set_permission_mode"}, {"mode", "plan"}}));
  // `zuvo-3` follows from initialize as 1 and interrupt as 2. The permission answers used the
  // agent's own `req-` ids and took none from this counter.
  EXPECT_TRUE(wait_until([&] {
    return raw_inputs(world).back() ==
           R"({"request":{"mode":"plan","subtype":"set_permission_mode"},"request_id":"zuvo-3","type":"control_request"})" "\n";
  }));
  // Control responses reach the view but never the replay.
  for (const auto& event : stream_attach_sink(*session->shared, nullptr)) {
    EXPECT_EQ(to_json(event).dump().find("control_response"), std::string::npos);
  }
}

TEST(StreamSession, StopKillsTheAgentAndItsGrandchildOnce) {
  ChatWorld world;
  world.set_script(json::parse(R"({"":{"grandchild":true,"hang":true}})"));
  std::atomic<int> exits{0};
  std::optional<std::int32_t> exit_code;
  auto launch = world.claude_spec();
  launch.first_task = "go";
  // `exit_code` is not atomic, so it is written before the counter goes up and read below after
  // the reader thread has gone.
  launch.on_exit = [&](std::optional<std::int32_t> code) {
    exit_code = code;
    ++exits;
  };
  EventLog events;
  auto info = stream_session_spawn(world.registry, 1, std::move(launch), events.sink());
  ASSERT_TRUE(info);
  ASSERT_TRUE(wait_until([&] { return fs::exists(world.pidfile); }));
  pid_t grandchild = 0;
  std::ifstream(world.pidfile) >> grandchild;
  ASSERT_TRUE(stream_session_stop(world.registry, 1, "by the mission when its task was done"));
  ASSERT_TRUE(events.wait_for(R"({"event":"exit","code":137,"stoppedBy":"by the mission when its task was done"})"))
      << ::testing::PrintToString(events.lines());
  EXPECT_EQ(stream_session_info(world.registry, 1)->stopped_by, "by the mission when its task was done");
  EXPECT_TRUE(world.wait_exited(1));
  EXPECT_TRUE(process_ended(static_cast<pid_t>(*info->pid)));
  EXPECT_TRUE(wait_until([&] { return process_ended(grandchild); }));
  // The reader thread reports the exit and calls back last, so once it is gone the exit is whole.
  ASSERT_TRUE(wait_until([] { return threads_named("zuvo-sread-1") == 0; }));
  ASSERT_TRUE(stream_session_stop(world.registry, 1));
  EXPECT_EQ(exits.load(), 1);
  EXPECT_EQ(exit_code, 137);
  EXPECT_EQ(events.count(R"("event":"exit")"), 1u);
}

TEST(StreamSession, StopDoesNotWaitBehindAWriteTheAgentNoLongerReads) {
  ChatWorld world;
  ScopedEnvVar variant("FAKE_AGENT_VARIANT", "stops-reading");
  EventLog events;
  ASSERT_TRUE(stream_session_spawn(world.registry, 1, world.claude_spec(), events.sink()));
  ASSERT_TRUE(events.wait_for(R"({"event":"state","state":"idle"})"));
  auto session = stream_session_get(world.registry, 1).value();
  Status sent;
  // The stop must come while the writer holds the input, blocked on the full pipe.
  auto writing = [&] {
    // Tells whether another thread holds `process_mutex`. The attempt does not block, and a lock
    // it does win is released on return, so the probe does not keep the writer out.
    std::unique_lock lock(session->process_mutex, std::try_to_lock);
    return !lock.owns_lock();
  };
  std::thread sender([&] {
    // 10 << 20 is 10,485,760 bytes, far more than a pipe buffers, so the write cannot finish once
    // the fake has stopped reading.
    sent = stream_json_send_user(*session, "look", {ChatAttachment{"image/png", std::string(10 << 20, 'A'), {}, {}}});
  });
  ASSERT_TRUE(wait_until(writing));
  // A short hold of the mutex would look the same at first; still held after 300 ms, it points to
  // a write that is stuck.
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(writing());
  // Stopping kills the agent first, so the blocked write fails instead of holding the stop.
  ASSERT_TRUE(stream_session_stop(world.registry, 1));
  sender.join();
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error().message().rfind("terminal: could not write to the agent: ", 0), 0u) << sent.error().message();
  EXPECT_TRUE(events.wait_for(R"({"event":"exit","code":137,"stoppedBy":"by you"})"));
}

}  // namespace
}  // namespace zuvo::agents
