// The registry, event emission and replay, and the message handling's bookkeeping, without agents.
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "agents/chat_registry.hpp"
#include "agents/stream_message.hpp"

namespace zuvo::agents {
namespace {

using nlohmann::json;

// Writes a bare session straight into the map instead of going through chat_session_register.
// Number and state are filled in before the entry becomes visible, and the map itself is touched
// only under the registry's lock. `codex` stays null, so a test that wants a Codex session has to
// set it afterwards.
std::shared_ptr<ChatSession> add_session(ChatRegistry& registry, std::uint32_t id, ChatState state = ChatState::Starting) {
  auto session = std::make_shared<ChatSession>();
  session->shared = std::make_shared<SessionShared>();
  session->shared->info.id = id;
  session->shared->info.state = state;
  std::lock_guard lock(registry.mutex);
  registry.sessions[id] = session;
  return session;
}

// Turns events into compact JSON text so that a whole replay can be compared in one expectation;
// the order of keys therefore counts as well as their values.
std::vector<std::string> dump(const std::vector<ChatEvent>& events) {
  std::vector<std::string> out;
  for (const auto& event : events) out.push_back(to_json(event).dump());
  return out;
}

TEST(ChatRegistry, ListsByNumberAndNamesUnknownSessions) {
  ChatRegistry registry;
  // Added as 3, 1, 2, so the expected 1, 2, 3 cannot come from the order of insertion.
  for (auto id : {3u, 1u, 2u}) add_session(registry, id);
  std::vector<std::uint32_t> ids;
  for (const auto& info : chat_sessions_list(registry)) ids.push_back(info.id);
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(stream_session_info(registry, 7).error().message(), "terminal: no agent session 7");
  // The counter belongs to the registry and starts at 1, so a fresh registry makes the ids
  // predictable.
  EXPECT_EQ(next_control_request_id(registry), "zuvo-1");
  EXPECT_EQ(next_control_request_id(registry), "zuvo-2");
}

// The running count is the check: registering makes 1, Working 2, Exited 3 and the matching
// unregister 4. Each step in between that must stay silent is followed by the same number again.
TEST(ChatRegistry, NoticeComesOnceForEachListedChange) {
  ChatRegistry registry;
  int notices = 0;
  // A plain int is enough because every change below is made on the test's own thread.
  registry.listed->set([&] { ++notices; });
  auto session = std::make_shared<ChatSession>();
  session->shared = std::make_shared<SessionShared>();
  session->shared->info.id = 5;
  // The state changes below are handed only the session's shared part, so it is the registration
  // that ties that part to this registry's notice.
  chat_session_register(registry, 5, session);
  EXPECT_EQ(notices, 1);

  stream_set_state(*session->shared, ChatState::Working);
  EXPECT_EQ(notices, 2);
  stream_set_state(*session->shared, ChatState::Working);  // unchanged
  // Messages and stderr lines reach the page as events but alter nothing that the session list
  // shows, so the count stays at 2.
  stream_emit(*session->shared, ChatEvent::message(json{{"type", "assistant"}}), true);
  stream_emit(*session->shared, ChatEvent::stderr_line("warning\n"), true);
  EXPECT_EQ(notices, 2);
  stream_set_state(*session->shared, ChatState::Exited);
  stream_set_state(*session->shared, ChatState::Idle);  // nothing after the exit
  EXPECT_EQ(notices, 3);

  ChatSession other;
  // The pointer says which session the caller means. `other` is not the one stored under 5, so the
  // entry stays; the call for 9 finds nothing to remove. Neither gives a notice.
  chat_session_unregister(registry, 5, &other);  // a newer session under the number stays
  chat_session_unregister(registry, 9);
  EXPECT_EQ(notices, 3);
  chat_session_unregister(registry, 5, session.get());
  EXPECT_EQ(notices, 4);
  EXPECT_TRUE(chat_sessions_list(registry).empty());
}

TEST(ChatRegistry, InfoIsWrittenInItsFixedOrderWithEveryKey) {
  ChatSessionInfo info;
  info.id = 4;
  info.agent_id = "codex";
  info.launch_outcome = LaunchOutcome::NewWithHistory;
  // Two numbers that a careless conversion would change: 2.0 must not become 2, and the largest
  // unsigned 64-bit value must not turn into a double or a negative number. The agent's own keys
  // come out sorted, unlike the fixed order of the outer ones.
  info.info = json::parse(R"({"b":2.0,"a":18446744073709551615})");
  EXPECT_EQ(to_json(info).dump(),
            R"({"id":4,"agentId":"codex","title":"","cwd":"","program":"","args":[],"pid":null,"startedMs":0,)"
            R"("running":true,"exitCode":null,"state":"starting","conversationId":null,"launchOutcome":"newWithHistory",)"
            R"("info":{"a":18446744073709551615,"b":2.0},"lastOutputMs":null,"lastInputMs":null,"profileId":null,"worktreeId":null,"stoppedBy":null})");
}

TEST(ChatRegistry, ReplayKeepsTheLast5000KeptEvents) {
  SessionShared shared;
  std::vector<std::string> observed;
  shared.events.observer = [&](const ChatEvent& event) { observed.push_back(to_json(event).dump()); };
  // One event more than the replay holds: number 1 falls out, so the oldest left is 2 and the
  // newest 5001.
  for (int i = 1; i <= 5001; ++i) stream_emit(shared, ChatEvent::message(i), true);
  // The last argument decides whether an event is kept. These two are not, so they take no place
  // in the replay and push no message out of it.
  stream_emit(shared, ChatEvent::state_change(ChatState::Idle), false);
  stream_emit(shared, ChatEvent::info_value(json::object()), false);
  // A null sink asks for the replay alone, with no live delivery after it.
  auto replay = stream_attach_sink(shared, nullptr);
  ASSERT_EQ(replay.size(), 5000u);
  EXPECT_EQ(to_json(replay.front()).dump(), R"({"event":"message","data":2})");
  EXPECT_EQ(to_json(replay.back()).dump(), R"({"event":"message","data":5001})");
  EXPECT_EQ(observed.size(), 5003u);  // the observer sees unkept events too
}

TEST(ChatRegistry, AnAttachInTheMiddleNeitherLosesNorRepeats) {
  SessionShared shared;
  std::thread emitter([&] {
    for (int i = 0; i < 10000; ++i) stream_emit(shared, ChatEvent::message(i), true);
  });
  // Polls until 2000 events are kept, letting go of the lock on each pass so that the emitter can
  // go on. Should the emitter be finished before the attach, the replay alone ends at 9999 and the
  // checks still hold.
  while (true) {
    std::lock_guard lock(shared.events_mutex);
    if (shared.events.replay.size() >= 2000) break;
  }
  std::vector<int> live;  // filled by the sink, on the emitter's thread
  auto replay = stream_attach_sink(shared, [&live](ChatEvent event) {
    live.push_back(std::get<ChatEvent::Message>(event.value).data->get<int>());
  });
  // `live` has no lock of its own; the join is what makes it complete and readable here.
  emitter.join();
  std::vector<int> seen;
  for (const auto& event : replay) seen.push_back(std::get<ChatEvent::Message>(event.value).data->get<int>());
  seen.insert(seen.end(), live.begin(), live.end());
  // The replay held the last events at the attach; from its first on, every number once.
  ASSERT_FALSE(seen.empty());
  // The first number is not fixed, as the replay may already have dropped old events. An attach
  // after 7000 events, for example, gives 2000 to 6999 as replay and 7000 to 9999 live. A lost
  // event shows as a step of 2, a repeated one as a step of 0.
  for (std::size_t i = 1; i < seen.size(); ++i) ASSERT_EQ(seen[i], seen[i - 1] + 1);
  EXPECT_EQ(seen.back(), 9999);
}

// A permission answer moves the session back to "working" while the reader may be moving it to
// "idle" at the turn's result. Each change goes out with its announcement, so the pane hears the
// changes in the order they were made: no state changes while an announcement is on its way.
TEST(ChatRegistry, StateChangesAreAnnouncedInTheOrderTheyWereMade) {
  SessionShared shared;
  shared.info.state = ChatState::NeedsAnswer;
  std::vector<std::string> heard;  // on the changing threads, under the events lock
  shared.events.sink = [&heard](ChatEvent event) { heard.push_back(to_json(event).value("state", "")); };
  std::thread answer;
  {
    // Holding the events lock stands in for an announcement that is still on its way.
    std::unique_lock announcing(shared.events_mutex);
    answer = std::thread([&shared] { (void)stream_change_state(shared, ChatState::NeedsAnswer, ChatState::Working); });
    // Gives the other thread time to reach the lock. On a slow machine it may not get there, but
    // then the state is unchanged too, so a delay cannot make the test fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The info lock is taken inside the events lock. Code that nested the two the other way round
    // could deadlock against this order.
    std::lock_guard lock(shared.info_mutex);
    EXPECT_EQ(shared.info.state, ChatState::NeedsAnswer) << "the state changed before its announcement could go out";
  }
  // The block's end freed both locks, so the answer can now finish. Joining it before the second
  // thread starts fixes the order "working", "idle" and lets `heard` go without a lock.
  answer.join();
  std::thread result([&shared] { stream_set_state(shared, ChatState::Idle); });
  result.join();
  EXPECT_EQ(heard, (std::vector<std::string>{"working", "idle"}));
  EXPECT_EQ(shared.info.state, ChatState::Idle);
}

// Later changes are refused silently: they neither alter the state nor send an event, so the sink
// hears exactly one.
TEST(ChatRegistry, ExitedIsFinal) {
  SessionShared shared;
  std::vector<std::string> events;
  shared.events.sink = [&](ChatEvent event) { events.push_back(to_json(event).dump()); };
  stream_set_state(shared, ChatState::Exited);
  stream_set_state(shared, ChatState::Idle);
  stream_set_state(shared, ChatState::Working);
  EXPECT_EQ(events, std::vector<std::string>{R"({"event":"state","state":"exited"})"});
}

TEST(ChatRegistry, StoppingAnIdleCodexSessionEndsItOnceAndDropsQueuedFiles) {
  ChatRegistry registry;
  auto session = add_session(registry, 1, ChatState::Idle);
  session->codex = std::make_unique<CodexSessionState>();
  int exits = 0;
  // No agent process ran in this session, so the callback gets no exit code.
  session->codex->state.on_exit = [&](std::optional<std::int32_t> code) {
    EXPECT_FALSE(code);
    ++exits;
  };
  // The process id in the name keeps test programs running side by side from sharing the file.
  auto file = std::filesystem::temp_directory_path() / ("zuvo-queued-" + std::to_string(::getpid()));
  std::ofstream(file) << "x";
  // A message still waiting for its turn, with an attachment held in a file. It will never be
  // sent, so the stop has to delete that file.
  session->codex->state.queue.push_back({"hi", {ChatAttachment{"image/png", "", file, {}}}, false});
  std::vector<std::string> events;
  session->shared->events.sink = [&](ChatEvent event) { events.push_back(to_json(event).dump()); };
  ASSERT_TRUE(stream_session_stop(registry, 1));
  // A second stop succeeds as well but does nothing more: one callback, one exit event.
  ASSERT_TRUE(stream_session_stop(registry, 1));
  EXPECT_EQ(exits, 1);
  EXPECT_FALSE(std::filesystem::exists(file));
  // The state goes out before the exit event, and the exit names who stopped the session.
  EXPECT_EQ(events, (std::vector<std::string>{R"({"event":"state","state":"exited"})", R"({"event":"exit","code":null,"stoppedBy":"by you"})"}));
  // Only the exit event is kept, so a page that attaches later does not get the state change from
  // the replay.
  EXPECT_EQ(dump(stream_attach_sink(*session->shared, nullptr)), std::vector<std::string>{R"({"event":"exit","code":null,"stoppedBy":"by you"})"});
}

// One row: the messages are handled in order on a fresh session in state `before`, then the state
// and the number of questions still open are compared.
struct HandleCase {
  const char* name;
  ChatState before;
  std::vector<const char*> messages;
  ChatState after;
  std::size_t pending;
};

TEST(StreamJsonHandle, NextStateTable) {
  // The request id "r1" is what ties a question to its cancel below, and what makes the repeated
  // question count once.
  const char* ask = R"({"type":"control_request","request_id":"r1","request":{"subtype":"can_use_tool","tool_name":"Bash"}})";
  const std::vector<HandleCase> cases = {
      {"assistant works", ChatState::Idle, {R"({"type":"assistant"})"}, ChatState::Working, 0},
      {"stream event works", ChatState::Idle, {R"({"type":"stream_event"})"}, ChatState::Working, 0},
      {"result idles", ChatState::Working, {R"({"type":"result"})"}, ChatState::Idle, 0},
      {"a question needs an answer", ChatState::Working, {ask}, ChatState::NeedsAnswer, 1},
      {"an open question holds the state", ChatState::Working, {ask, R"({"type":"assistant"})", R"({"type":"result"})"},
       ChatState::NeedsAnswer, 1},
      {"the same id twice keeps one", ChatState::Working, {ask, ask}, ChatState::NeedsAnswer, 1},
      {"a cancel of the last works", ChatState::Working, {ask, R"({"type":"control_cancel_request","request_id":"r1"})"},
       ChatState::Working, 0},
      {"requires_action without questions", ChatState::Working,
       {R"({"type":"system","subtype":"session_state_changed","state":"requires_action"})"}, ChatState::NeedsAnswer, 0},
      {"idle with an open question changes nothing", ChatState::Working,
       {ask, R"({"type":"system","subtype":"session_state_changed","state":"idle"})"}, ChatState::NeedsAnswer, 1},
      {"not objects change nothing", ChatState::Working, {"[1]", "5", R"("text")"}, ChatState::Working, 0},
  };
  for (const auto& c : cases) {
    // Made anew for each row, so no open question leaks into the next.
    SessionShared shared;
    shared.info.state = c.before;
    for (const auto* message : c.messages) stream_json_handle(shared, json::parse(message), "zuvo-1");
    EXPECT_EQ(shared.info.state, c.after) << c.name;
    EXPECT_EQ(shared.pending.size(), c.pending) << c.name;
    // Set in every row, even for input that is not an object: whatever the agent writes counts as
    // output.
    EXPECT_TRUE(shared.info.last_output_ms) << c.name;
  }
}

TEST(StreamJsonHandle, InitAnswerConversationIdAndReset) {
  SessionShared shared;
  std::vector<std::string> events;
  shared.events.sink = [&](ChatEvent event) { events.push_back(to_json(event).dump()); };
  // An input is already on record, so this is a session whose user wrote before the agent answered
  // the init request; that answer then leads to Working.
  shared.info.last_input_ms = 1;
  // An answer to some other request must not pass for the init answer: the session stays in
  // Starting.
  auto other = stream_json_handle(shared, json::parse(R"({"type":"control_response","response":{"request_id":"zuvo-9"}})"), "zuvo-1");
  EXPECT_FALSE(other.init_answer);
  EXPECT_EQ(shared.info.state, ChatState::Starting);
  auto answer = stream_json_handle(
      shared, json::parse(R"({"type":"control_response","response":{"request_id":"zuvo-1","response":{"n":2.0}}})"), "zuvo-1");
  EXPECT_TRUE(answer.info_emitted);
  EXPECT_EQ(shared.info.state, ChatState::Working);
  stream_json_handle(shared, json::parse(R"({"type":"system","subtype":"init","session_id":"s1"})"), "");
  // An empty session id does not overwrite the "s1" learned before.
  stream_json_handle(shared, json::parse(R"({"type":"system","subtype":"init","session_id":""})"), "");
  EXPECT_EQ(shared.info.conversation_id, "s1");
  stream_emit(shared, ChatEvent::stderr_line("warn\n"), true);
  // The reset empties the replay of earlier messages but spares stderr lines, and is itself kept
  // as the first message of the new conversation.
  stream_json_handle(shared, json::parse(R"({"type":"conversation_reset","trigger":"clear"})"), "");
  EXPECT_EQ(dump(stream_attach_sink(shared, nullptr)),
            (std::vector<std::string>{R"({"event":"stderr","text":"warn\n"})",
                                      R"({"event":"message","data":{"trigger":"clear","type":"conversation_reset"}})"}));
  EXPECT_EQ(events.at(1), R"({"event":"info","info":{"n":2.0}})");
  // The same id with subtype "error" gives the error text instead of an info value.
  auto error = stream_json_handle(
      shared, json::parse(R"({"type":"control_response","response":{"subtype":"error","request_id":"zuvo-1","error":"no"}})"), "zuvo-1");
  EXPECT_EQ(error.init_error, "no");
}

TEST(StreamUserMessage, BlocksInTheirOrder) {
  // Documents go before images and the text comes last, whatever the order given: here the image
  // is listed first but the PDF leads. The file name becomes the document's title.
  std::vector<ChatAttachment> attachments = {{"image/png", "IMG", {}, {}}, {"application/pdf", "PDF", {}, "report.pdf"}};
  EXPECT_EQ(stream_user_line("look", attachments, std::nullopt),
            R"({"message":{"content":[{"source":{"data":"PDF","media_type":"application/pdf","type":"base64"},"title":"report.pdf","type":"document"},)"
            R"({"source":{"data":"IMG","media_type":"image/png","type":"base64"},"type":"image"},{"text":"look","type":"text"}],"role":"user"},)"
            R"("parent_tool_use_id":null,"session_id":"","type":"user"})" "\n");
  // Without text or attachments there is still one text block, so the content is never an empty
  // list.
  EXPECT_EQ(stream_user_line("", {}, "s"),
            R"({"message":{"content":[{"text":"","type":"text"}],"role":"user"},"parent_tool_use_id":null,"session_id":"s","type":"user"})" "\n");
}

}  // namespace
}  // namespace zuvo::agents
