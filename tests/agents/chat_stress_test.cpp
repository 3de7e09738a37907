// Many callers at once on live sessions: sends, interrupts, attaches, answers and stops in
// parallel must end every session exactly once, with no event lost for an attached sink.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "agents/chat_test_support.hpp"

namespace zuvo::agents {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// Four threads keep working on a Claude and a Codex session while both are stopped. Results of
// most calls are dropped on purpose, since a call that meets an ended session may fail; what
// counts is how often each session ends.
TEST(ChatStress, ParallelSendStopInterruptAttachAndAnswer) {
  ChatWorld world;
  world.set_script(json::parse(R"({"":{"ask":[{"tool":"Bash","input":{"command":"ls"}}],"text":"ok"}})"));
  // Atomic because the callbacks of two sessions, running on threads of their own, raise the same
  // counter.
  std::atomic<int> exits{0};
  auto launch = world.claude_spec();
  launch.on_exit = [&](std::optional<std::int32_t>) { ++exits; };
  EventLog first;
  ASSERT_TRUE(stream_session_spawn(world.registry, 1, std::move(launch), first.sink()));
  // The load starts only once the first session is up, so the calls meet a live agent.
  ASSERT_TRUE(first.wait_for(R"({"event":"state","state":"idle"})"));

  StreamSpawnSpec codex;
  codex.program = fake_agent("codex");
  codex.cwd = world.root.path();
  codex.agent_id = "codex";
  codex.on_exit = [&](std::optional<std::int32_t>) { ++exits; };
  CodexExecOptions options;
  options.transcripts = world.root / "codex";
  EventLog second;
  ASSERT_TRUE(codex_session_start(world.registry, 2, std::move(codex), options, json::object(), second.sink()));

  // The threads hold the sessions by shared pointer, so these outlive any removal from the
  // registry.
  auto claude = stream_session_get(world.registry, 1).value();
  auto codex_session = stream_session_get(world.registry, 2).value();
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    for (int i = 0; !done; ++i) {
      (void)stream_session_send(world.registry, 1, "message " + std::to_string(i), {});
      (void)stream_session_send(world.registry, 2, "turn " + std::to_string(i), {});
      std::this_thread::sleep_for(20ms);
    }
  });
  threads.emplace_back([&] {
    while (!done) {
      (void)stream_control_request(world.registry, 1, {{"subtype", "interrupt"}});
      codex_interrupt(*codex_session);
      std::this_thread::sleep_for(50ms);
    }
  });
  threads.emplace_back([&] {
    while (!done) {
      std::vector<std::string> ids;
      {
        // Copies the ids and lets go of the lock before answering, so no answer is given with it
        // held. A question may be gone by then, hence the ignored result.
        std::lock_guard lock(claude->shared->pending_mutex);
        for (const auto& [id, request] : claude->shared->pending) ids.push_back(id);
      }
      for (const auto& id : ids) (void)stream_answer_permission(*claude, id, true, false, std::nullopt);
      std::this_thread::sleep_for(5ms);
    }
  });
  threads.emplace_back([&] {
    while (!done) {
      for (auto& session : {claude, codex_session}) {
        EventLog late;
        // Attaches and detaches at once to hit the hand-over as often as possible. An event that
        // still arrives after `late` is gone lands in the record its sink shares.
        auto replay = stream_attach_sink(*session->shared, late.sink());
        stream_detach_sink(*session->shared);
        EXPECT_LE(replay.size(), kReplayLimit);
      }
      (void)chat_sessions_list(world.registry);
      std::this_thread::sleep_for(2ms);
    }
  });
  std::this_thread::sleep_for(3s);
  // Session 2 is stopped from two threads at the same time and must still end once.
  std::thread stopper([&] {
    (void)stream_session_stop(world.registry, 1);
    (void)stream_session_stop(world.registry, 2);
  });
  (void)stream_session_stop(world.registry, 2);
  stopper.join();
  EXPECT_TRUE(world.wait_exited(1));
  EXPECT_TRUE(world.wait_exited(2));
  // Set only after both exits, so the other threads keep calling through the stop and beyond it.
  done = true;
  for (auto& thread : threads) thread.join();
  // One callback for each session, despite three stop calls.
  EXPECT_EQ(exits.load(), 2);
  for (auto id : {1u, 2u}) {
    auto session = stream_session_get(world.registry, id).value();
    std::size_t exit_events = 0;
    // Adds 1 for an exit event and 0 for any other; the replay keeps exits, so a second one would
    // show here.
    for (const auto& event : stream_attach_sink(*session->shared, nullptr)) exit_events += std::holds_alternative<ChatEvent::Exit>(event.value);
    EXPECT_EQ(exit_events, 1u) << id;
  }
}

}  // namespace
}  // namespace zuvo::agents
