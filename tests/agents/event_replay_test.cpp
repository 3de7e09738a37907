// The replay of a session's events with messages kept as values, as the lines they came from, or
// both: what it gives back across its limit, what a reset drops, and who else holds a message.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "agents/chat_registry.hpp"

namespace zuvo::agents {
namespace {

using nlohmann::json;

enum class Kept { Values, Lines, Alternating };

// Message `n` as its value and as the line an agent would write for it; not ASCII, so a
// re-read that mangled text would show.
json numbered(int n) { return {{"n", n}, {"text", "é " + std::to_string(n)}}; }

void emit_numbered(SessionShared& shared, int n, Kept kept) {
  auto value = numbered(n);
  auto line = value.dump();
  bool as_line = kept == Kept::Lines || (kept == Kept::Alternating && n % 2 == 0);
  stream_emit(shared, ChatEvent::message(std::move(value)), true, as_line ? std::string_view(line) : std::string_view());
}

TEST(EventReplay, GivesBackTheLastKeptEventsWholeAndInOrderHoweverKept) {
  const std::vector<std::pair<const char*, Kept>> cases = {
      {"values", Kept::Values}, {"lines", Kept::Lines}, {"alternating", Kept::Alternating}};
  for (const auto& [name, kept] : cases) {
    SessionShared shared;
    std::vector<int> observed;
    shared.events.observer = [&](const ChatEvent& event) {
      if (event.is_message()) observed.push_back((*std::get<ChatEvent::Message>(event.value).data)["n"].get<int>());
    };
    // Past the limit, with unkept events and a kept one that is not a message among them.
    constexpr int kMessages = static_cast<int>(kReplayLimit) + 7;
    for (int n = 0; n < kMessages; ++n) {
      emit_numbered(shared, n, kept);
      if (n == kMessages - 3) stream_emit(shared, ChatEvent::stderr_line("warn\n"), true);
      if (n % 1000 == 0) stream_emit(shared, ChatEvent::state_change(ChatState::Working), false);
    }
    auto replay = stream_attach_sink(shared, nullptr);
    ASSERT_EQ(replay.size(), kReplayLimit) << name;
    std::vector<json> expected;
    for (int n = kMessages - static_cast<int>(kReplayLimit) + 1; n < kMessages; ++n) {
      expected.push_back({{"event", "message"}, {"data", numbered(n)}});
      if (n == kMessages - 3) expected.push_back({{"event", "stderr"}, {"text", "warn\n"}});
    }
    std::vector<json> got;
    for (const auto& event : replay) got.push_back(json(to_json(event)));
    EXPECT_EQ(got, expected) << name;
    EXPECT_EQ(observed.size(), static_cast<std::size_t>(kMessages)) << name;
  }
}

TEST(EventReplay, AResetDropsMessagesKeptEitherWayAndKeepsTheRestInOrder) {
  SessionShared shared;
  emit_numbered(shared, 1, Kept::Values);
  stream_emit(shared, ChatEvent::stderr_line("a\n"), true);
  emit_numbered(shared, 2, Kept::Lines);
  stream_emit(shared, ChatEvent::exit(0), true);
  emit_numbered(shared, 3, Kept::Lines);
  drop_replayed_messages(shared);
  emit_numbered(shared, 4, Kept::Lines);
  std::vector<std::string> got;
  for (const auto& event : stream_attach_sink(shared, nullptr)) got.push_back(to_json(event).dump());
  EXPECT_EQ(got, (std::vector<std::string>{R"({"event":"stderr","text":"a\n"})", R"({"event":"exit","code":0})",
                                           R"({"event":"message","data":{"n":4,"text":"é 4"}})"}));
}

TEST(EventReplay, TheSinkAloneHoldsAMessageTheReplayKeepsAsItsLine) {
  // The sink's last holder takes a value over instead of copying it (`message_value`); only a
  // value the replay shares must be copied.
  struct Case {
    const char* name;
    bool keep;
    bool as_line;
    long holders;
  };
  const std::vector<Case> cases = {
      {"kept as its line", true, true, 1}, {"kept as a value", true, false, 2}, {"not kept", false, false, 1}};
  for (const auto& c : cases) {
    SessionShared shared;
    long holders = 0;
    json taken;
    shared.events.sink = [&](ChatEvent event) {
      auto& message = std::get<ChatEvent::Message>(event.value);
      holders = message.data.use_count();
      taken = message_value(std::move(message));
    };
    auto line = numbered(7).dump();
    stream_emit(shared, ChatEvent::message(numbered(7)), c.keep, c.as_line ? std::string_view(line) : std::string_view());
    EXPECT_EQ(holders, c.holders) << c.name;
    EXPECT_EQ(taken, numbered(7)) << c.name;
    auto replay = stream_attach_sink(shared, nullptr);
    ASSERT_EQ(replay.size(), c.keep ? 1u : 0u) << c.name;
    if (c.keep) EXPECT_EQ(*std::get<ChatEvent::Message>(replay[0].value).data, numbered(7)) << c.name;
  }
}

TEST(EventReplay, AnAttachWhileLinesStreamNeitherLosesNorRepeats) {
  SessionShared shared;
  std::thread emitter([&] {
    for (int n = 0; n < 20000; ++n) emit_numbered(shared, n, Kept::Alternating);
  });
  while (true) {
    std::lock_guard lock(shared.events_mutex);
    if (shared.events.replay.size() >= 3000) break;
  }
  std::vector<int> live;  // filled by the sink, on the emitter's thread
  auto replay = stream_attach_sink(shared, [&live](ChatEvent event) {
    live.push_back((*std::get<ChatEvent::Message>(event.value).data)["n"].get<int>());
  });
  emitter.join();
  std::vector<int> seen;
  for (const auto& event : replay) seen.push_back((*std::get<ChatEvent::Message>(event.value).data)["n"].get<int>());
  seen.insert(seen.end(), live.begin(), live.end());
  ASSERT_FALSE(seen.empty());
  for (std::size_t i = 1; i < seen.size(); ++i) ASSERT_EQ(seen[i], seen[i - 1] + 1) << i;
  EXPECT_EQ(seen.back(), 19999);
}

}  // namespace
}  // namespace zuvo::agents
