// The forwarder between a chat session and its page: batches of at most 512 events, every event
// once and in order, and an attach in the middle of a stream that loses and repeats nothing.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "agents/chat_controls.hpp"
#include "agents/chat_out.hpp"
#include "agents/chat_registry.hpp"

namespace zuvo::agents {
namespace {

using nlohmann::json;

// What one receiver got: its batches in order.
struct Receiver {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<json> batches;
  std::size_t events = 0;

  ChatBatchSend send() {
    return [this](const json& batch) {
      std::lock_guard lock(mutex);
      batches.push_back(batch);
      events += batch.size();
      changed.notify_all();
    };
  }
  bool wait_events(std::size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(60), [&] { return events >= count; });
  }
  // The "text" of every stderr event, in arrival order.
  std::vector<std::string> texts() {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (const auto& batch : batches) {
      for (const auto& event : batch) out.push_back(event["text"].get<std::string>());
    }
    return out;
  }
};

std::string numbered(std::size_t i) { return std::to_string(i); }

TEST(ChatOut, BatchesHoldAtMost512EventsInOrder) {
  Receiver receiver;
  {
    auto sink = chat_out_spawn(receiver.send());
    for (std::size_t i = 0; i < 10'000; ++i) sink(ChatEvent::stderr_line(numbered(i)));
  }
  ASSERT_TRUE(receiver.wait_events(10'000));
  auto texts = receiver.texts();
  ASSERT_EQ(texts.size(), 10'000u);
  for (std::size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(texts[i], numbered(i));
  std::lock_guard lock(receiver.mutex);
  EXPECT_GE(receiver.batches.size(), 20u);
  for (const auto& batch : receiver.batches) {
    EXPECT_GE(batch.size(), 1u);
    EXPECT_LE(batch.size(), kChatBatchEvents);
    EXPECT_EQ(batch[0]["event"], "stderr");
  }
}

TEST(ChatOut, ASingleEventGoesOutAlone) {
  Receiver receiver;
  auto sink = chat_out_spawn(receiver.send());
  sink(ChatEvent::exit(0));
  ASSERT_TRUE(receiver.wait_events(1));
  std::lock_guard lock(receiver.mutex);
  EXPECT_EQ(receiver.batches.front().dump(), R"([{"code":0,"event":"exit"}])");
}

TEST(ChatOut, AttachMidStreamNeitherLosesNorRepeats) {
  ChatRegistry registry;
  auto session = std::make_shared<ChatSession>();
  session->shared = std::make_shared<SessionShared>();
  registry.sessions[7] = session;
  auto& shared = *session->shared;
  constexpr std::size_t kTotal = 10'000;
  Receiver first;
  Receiver second;
  ASSERT_TRUE(chat_attach(registry, 7, chat_out_spawn(first.send())));
  std::thread producer([&] {
    for (std::size_t i = 0; i < kTotal; ++i) stream_emit(shared, ChatEvent::stderr_line(numbered(i)), true);
  });
  ASSERT_TRUE(first.wait_events(2000));
  auto snapshot = chat_attach(registry, 7, chat_out_spawn(second.send()));
  producer.join();
  ASSERT_TRUE(snapshot);
  const auto& replay = snapshot->replay;
  ASSERT_FALSE(replay.empty());
  ASSERT_LT(replay.size(), kTotal);
  auto last_replayed = std::get<ChatEvent::Stderr>(replay.back().value).text;
  std::size_t next = std::stoul(last_replayed) + 1;
  ASSERT_TRUE(second.wait_events(kTotal - next));
  auto texts = second.texts();
  ASSERT_EQ(texts.size(), kTotal - next);
  for (std::size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(texts[i], numbered(next + i));
  // The replay holds the newest kept events, oldest first, without gaps.
  auto first_replayed = std::stoul(std::get<ChatEvent::Stderr>(replay.front().value).text);
  EXPECT_EQ(first_replayed + replay.size(), next);
  stream_detach_sink(shared);
  // The first forwarder got a prefix of the stream, in order, and nothing after the second's start.
  ASSERT_TRUE(first.wait_events(next));
  auto early = first.texts();
  ASSERT_EQ(early.size(), next);
  for (std::size_t i = 0; i < early.size(); ++i) ASSERT_EQ(early[i], numbered(i));
  EXPECT_FALSE(chat_attach(registry, 8, chat_out_spawn(second.send())));
}

}  // namespace
}  // namespace zuvo::agents
