// Codex sessions against the fake `codex exec`: one process per turn, the queue, interrupt, stop,
// reset, and the record of the conversation.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "agents/chat_test_support.hpp"
#include "agents/stream_message.hpp"
#include "agents/transcript.hpp"
#include "support/process_ended.hpp"

namespace zuvo::agents {
namespace {

using namespace testing;
using namespace std::chrono_literals;
using zuvo::testing::process_ended;

// Tests the condition at once and then every 10 ms, so a result that is already there costs no
// wait. The steady clock keeps the limit right when the system time is changed. The call after the
// deadline catches a condition that became true during the final sleep; the caller gets false when
// that check fails too.
bool wait_until(const std::function<bool()>& done, std::chrono::seconds limit = 60s) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

// Without a conversation id the command is a plain exec; with one, resume and the id come right
// after it. Image paths share one comma-joined argument, and the space in /b c.jpg stays as it is.
// Extra arguments follow the built-in settings, while the closing dash remains last.
TEST(CodexTurnArgs, ByTable) {
  CodexExecOptions full;
  full.model = "gpt-5";
  full.effort = "high";
  full.sandbox = "read-only";
  full.extra_args = {"--config=mcp_servers.zuvo.url=\"http://127.0.0.1:9/mcp\""};
  struct Case {
    std::optional<std::string> conversation;
    std::vector<fs::path> images;
    CodexExecOptions options;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {std::nullopt, {}, {}, {"exec", "--json", "--skip-git-repo-check", "--config=approval_policy=\"never\"", "-"}},
      {"T1", {"/a.png", "/b c.jpg"}, full,
       {"exec", "resume", "T1", "--image=/a.png,/b c.jpg", "--json", "--skip-git-repo-check", "--model=gpt-5",
        "--config=model_reasoning_effort=high", "--config=sandbox_mode=\"read-only\"", "--config=approval_policy=\"never\"",
        "--config=mcp_servers.zuvo.url=\"http://127.0.0.1:9/mcp\"", "-"}},
  };
  for (const auto& c : cases) EXPECT_EQ(codex_turn_args(c.conversation, c.images, c.options), c.args);
}

// The program is a small shell script inside the test's own directory that hands over to the fake
// agent. As it is a separate file, a test can take away its execute permission to make a start
// fail, and give it back later.
struct CodexWorld : ChatWorld {
  fs::path transcripts = root / "chats" / "codex";
  fs::path program = root / "bin" / "codex";
  CodexWorld() {
    fs::create_directories(program.parent_path());
    // The temporary stream closes the file at the end of this statement, before anything runs the
    // script. The script's exec replaces the shell, so the fake agent keeps the process id that
    // the session started.
    std::ofstream(program) << "#!/bin/sh\nexec " << fake_agent("codex").string() << " \"$@\"\n";
    ::chmod(program.c_str(), 0755);
  }
  Result<ChatSessionInfo> start(EventLog& events, std::optional<std::string> first = std::nullopt,
                                ChatExitCallback on_exit = nullptr, ChatObserver observer = nullptr) {
    StreamSpawnSpec launch;
    launch.program = program;
    launch.cwd = root.path();
    launch.title = "Codex";
    launch.agent_id = "codex";
    launch.first_task = std::move(first);
    launch.on_exit = std::move(on_exit);
    launch.observer = std::move(observer);
    CodexExecOptions options;
    options.transcripts = transcripts;
    // Set for each session started here, which is why the expected prompts begin with this note
    // and a blank line.
    options.plan_note = "[Plan mode] note";
    return codex_session_start(registry, 1, std::move(launch), std::move(options), json{{"models", json::array()}},
                               events.sink());
  }
  // Reads what the fake agent was given, so it shows which turns reached the program and not
  // merely which messages were accepted.
  std::vector<std::string> prompts() {
    std::vector<std::string> out;
    for (const auto& input : inputs()) out.push_back(input["input"]);
    return out;
  }
  fs::path image(const std::string& name) {
    auto path = root / name;
    std::ofstream(path) << "png";
    return path;
  }
};

TEST(CodexSession, QueuedMessagesRunInOrderAndResumeTheConversation) {
  CodexWorld world;
  // The first turn takes a second, which leaves time for the three sends below to arrive while it
  // runs and so to be queued.
  world.set_script(json::parse(R"({"first":{"text":"one","delay":1.0},"":{"text":"next"}})"));
  EventLog events;
  auto info = world.start(events, "first");
  ASSERT_TRUE(info) << info.error().message();
  EXPECT_EQ(info->state, ChatState::Working);
  EXPECT_TRUE(info->pid.has_value());
  for (auto text : {"a", "b", "c"}) ASSERT_TRUE(stream_session_send(world.registry, 1, text, {}));
  // The parts of this condition belong together: four prompts show that the last turn began, while
  // Idle and a missing pid show that it is over.
  ASSERT_TRUE(wait_until([&] {
    auto now = world.info(1);
    return world.prompts().size() == 4 && now.state == ChatState::Idle && !now.pid;
  }));
  EXPECT_EQ(world.prompts(), (std::vector<std::string>{"[Plan mode] note\n\nfirst", "[Plan mode] note\n\na",
                                                       "[Plan mode] note\n\nb", "[Plan mode] note\n\nc"}));
  auto conversation = world.info(1).conversation_id.value();
  auto last = world.info(1);
  EXPECT_FALSE(last.pid.has_value());
  // These are the arguments of the latest turn. They must name the conversation the session
  // reports, which proves that the fourth process continued it.
  EXPECT_EQ(std::vector<std::string>(last.args.begin(), last.args.begin() + 3),
            (std::vector<std::string>{"exec", "resume", conversation}));
  // The record: every user message and reply, in order, once the conversation had its id.
  auto recorded = transcript_read_own(world.transcripts / (conversation + ".jsonl"), std::nullopt).value();
  std::vector<std::string> kinds;
  for (const auto& message : recorded) kinds.push_back(message["type"].get<std::string>());
  EXPECT_EQ(kinds, (std::vector<std::string>{"user", "assistant", "result", "user", "assistant", "result", "user",
                                             "assistant", "result", "user", "assistant", "result"}));
  // A turn leaves three records, so index 3 is the user message of the second turn. It is kept as
  // the user typed it, without the plan note that went to the program.
  EXPECT_EQ(recorded[3]["message"]["content"][0]["text"], "a");
  EXPECT_EQ(events.count(R"("type":"conversation_reset")"), 0u);
}

TEST(CodexSession, InterruptEchoesAndDeletesTheTurnsImages) {
  CodexWorld world;
  world.set_script(json::parse(R"({"":{"hang":true}})"));
  EventLog events;
  ASSERT_TRUE(world.start(events));
  auto a = world.image("a.png"), b = world.image("b.png");
  // No turn is running yet, so this send starts one directly and its arguments can be checked
  // without waiting.
  ASSERT_TRUE(stream_session_send(world.registry, 1, "look",
                                  {ChatAttachment{"image/png", "AA", a, {}}, ChatAttachment{"image/png", "AA", b, {}}}));
  EXPECT_NE(std::find(world.info(1).args.begin(), world.info(1).args.end(), "--image=" + a.string() + "," + b.string()),
            world.info(1).args.end());
  // Waiting for the running state makes sure that the interrupt meets a live turn.
  ASSERT_TRUE(events.wait_for(R"("state":"running")"));
  codex_interrupt(*stream_session_get(world.registry, 1).value());
  ASSERT_TRUE(events.wait_for(R"("subtype":"interrupted")"));
  EXPECT_TRUE(events.wait_for("[Request interrupted by user]"));
  // An interrupt ends the turn but not the session, which returns to Idle. The files are checked
  // after that, because they have to last as long as the turn that uses them.
  EXPECT_TRUE(wait_until([&] { return world.info(1).state == ChatState::Idle; }));
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(fs::exists(b));
}

TEST(CodexSession, EarlyExitNamesTheCodeAndTheLastErrorLine) {
  CodexWorld world;
  // The spaces around the error text check that it is trimmed before it is put into the message.
  world.set_script(json::parse(R"({"":{"stderr":"  model overloaded  ","exit":1}})"));
  EventLog events;
  ASSERT_TRUE(world.start(events, "go"));
  ASSERT_TRUE(events.wait_for(
      R"("errors":["Codex exited with code 1 before finishing the turn: model overloaded"])"));
  EXPECT_TRUE(wait_until([&] { return world.info(1).state == ChatState::Idle; }));
}

TEST(CodexSession, StopDropsTheQueueAndEndsOnceTheTurnEnds) {
  CodexWorld world;
  world.set_script(json::parse(R"({"":{"hang":true,"grandchild":true}})"));
  // Atomic because the exit callback may run on another thread than the test. The turn is stopped
  // rather than ending by itself, so the callback gets no exit code.
  std::atomic<int> exits{0};
  EventLog events;
  ASSERT_TRUE(world.start(events, "go", [&](std::optional<std::int32_t> code) {
    EXPECT_EQ(code, std::nullopt);
    ++exits;
  }));
  auto queued = world.image("q.png");
  ASSERT_TRUE(stream_session_send(world.registry, 1, "later", {ChatAttachment{"image/png", "AA", queued, {}}}));
  // The pid file shows that the hanging turn has started its own child, so the stop below has a
  // whole process tree to end.
  ASSERT_TRUE(wait_until([&] { return fs::exists(world.pidfile); }));
  pid_t grandchild = 0;
  std::ifstream(world.pidfile) >> grandchild;
  ASSERT_TRUE(stream_session_stop(world.registry, 1));
  // Checked without waiting: the queued message and its image must be gone by the time stop
  // returns, even if the running turn is still ending.
  EXPECT_FALSE(fs::exists(queued));
  ASSERT_TRUE(events.wait_for(R"({"event":"exit","code":null,"stoppedBy":"by you"})"));
  EXPECT_TRUE(world.wait_exited(1));
  EXPECT_TRUE(wait_until([&] { return process_ended(grandchild); }));
  EXPECT_EQ(stream_session_send(world.registry, 1, "more", {}).error().message(), "terminal: the agent is not running");
  // Stopping an ended session succeeds and does nothing more, so the exit callback must still have
  // run exactly once.
  ASSERT_TRUE(stream_session_stop(world.registry, 1));
  EXPECT_EQ(exits.load(), 1);
  EXPECT_EQ(events.count(R"("subtype":"error_during_execution")"), 0u);
  EXPECT_EQ(world.prompts().size(), 1u);
}

TEST(CodexSession, ResetBetweenQueuedMessagesStartsANewConversation) {
  CodexWorld world;
  world.set_script(json::parse(R"({"first":{"delay":1.0,"text":"one"},"":{"text":"r"}})"));
  EventLog events;
  ASSERT_TRUE(world.start(events, "first"));
  auto session = stream_session_get(world.registry, 1).value();
  ASSERT_TRUE(stream_session_send(world.registry, 1, "before", {}));
  // The reset takes its place in the queue: "before" still belongs to the old conversation and
  // "after" opens the new one.
  ASSERT_TRUE(codex_clear(*session));
  ASSERT_TRUE(stream_session_send(world.registry, 1, "after", {}));
  ASSERT_TRUE(wait_until([&] { return world.prompts().size() == 3 && world.info(1).state == ChatState::Idle; }));
  std::vector<std::string> argv_resume;
  std::ifstream log(world.log);
  std::vector<json> starts;
  for (std::string line; std::getline(log, line);) {
    auto value = json::parse(line);
    // The log holds other records too; those with argv mark a process start, so their order is the
    // order of the turns.
    if (value.contains("argv")) starts.push_back(value["argv"]);
  }
  ASSERT_EQ(starts.size(), 3u);
  // Index 0 is exec, so index 1 tells whether the turn resumes. The first turn has nothing to
  // resume, the second continues it, and the third follows the reset.
  EXPECT_NE(starts[0][1], "resume");
  EXPECT_EQ(starts[1][1], "resume");
  EXPECT_NE(starts[2][1], "resume");
  EXPECT_EQ(events.count(R"("type":"conversation_reset")"), 1u);
}

TEST(CodexSession, AQueuedTurnThatCannotStartReportsAndTheNextRuns) {
  CodexWorld world;
  world.set_script(json::parse(R"({"first":{"delay":1.0,"text":"one"},"":{"text":"r"}})"));
  EventLog events;
  // Once the failure is reported the program may start again; the observer only touches the file.
  ASSERT_TRUE(world.start(events, "first", nullptr, [&world](const ChatEvent& event) {
    // Permission returns as soon as the failure is reported, in time for the next queued message
    // to start normally.
    if (to_json(event).dump().find("could not start") != std::string::npos) ::chmod(world.program.c_str(), 0755);
  }));
  auto image = world.image("x.png");
  ASSERT_TRUE(stream_session_send(world.registry, 1, "fails", {ChatAttachment{"image/png", "AA", image, {}}}));
  ASSERT_TRUE(stream_session_send(world.registry, 1, "runs", {}));
  ::chmod(world.program.c_str(), 0644);
  // The first turn's process already runs, so losing the permission affects later starts. The
  // failed turn still gets a result, with duration 0 because no process ran.
  ASSERT_TRUE(events.wait_for(R"("duration_ms":0,"errors":["terminal: could not start )"));
  // The turn's image is deleted even though no process ever read it.
  EXPECT_FALSE(fs::exists(image));
  // Two prompts, not three: "fails" never reached the program, and its failure did not hold up
  // "runs".
  ASSERT_TRUE(wait_until([&] { return world.prompts().size() == 2 && world.info(1).state == ChatState::Idle; }));
  EXPECT_EQ(world.prompts().back(), "[Plan mode] note\n\nruns");
}

TEST(CodexSession, AFirstTaskThatCannotStartLeavesNoSession) {
  CodexWorld world;
  ::chmod(world.program.c_str(), 0644);
  EventLog events;
  auto started = world.start(events, "go");
  ASSERT_FALSE(started);
  // Calling rfind with position 0 tests for a prefix, which leaves the system's own reason after
  // the colon open.
  EXPECT_EQ(started.error().message().rfind("terminal: could not start " + world.program.string() + ": ", 0), 0u);
  // A failed first start must not leave a registered session behind, or the list would show an
  // agent that never ran.
  EXPECT_TRUE(chat_sessions_list(world.registry).empty());
}

}  // namespace
}  // namespace zuvo::agents
