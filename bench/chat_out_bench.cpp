// Chat events on their way to the page: 100,000 events emitted into a session whose sink is the
// forwarder ("zuvo-chat-out": queue, thread, batches of 512 or 16 ms, JSON arrays) against the same
// events handed straight to a bare sink that builds the same JSON arrays on the emitting thread.
// The time runs until the consumer has seen the last event. Goal: the forwarder keeps at least 0.8
// of the bare sink's rate.
// Run: scripts/build bench && build/bench/chat_out_bench
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>

#include "agents/chat_out.hpp"
#include "agents/chat_registry.hpp"

namespace {

using namespace zuvo::agents;

constexpr std::size_t kEvents = 100'000;

ChatEvent sample(std::size_t i) {
  return ChatEvent::message({{"type", "stream_event"},
                             {"event", {{"type", "content_block_delta"}, {"index", 0},
                                        {"delta", {{"type", "text_delta"}, {"text", "word " + std::to_string(i)}}}}}});
}

struct Counter {
  std::mutex mutex;
  std::condition_variable done;
  std::size_t seen = 0;
  void add(std::size_t n) {
    std::lock_guard lock(mutex);
    seen += n;
    if (seen >= kEvents) done.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return seen >= kEvents; });
  }
};

void BM_ForwarderToChannelConsumer(benchmark::State& state) {
  for (auto _ : state) {
    SessionShared shared;
    Counter counter;
    (void)stream_attach_sink(shared, chat_out_spawn([&counter](const nlohmann::json& batch) { counter.add(batch.size()); }));
    for (std::size_t i = 0; i < kEvents; ++i) stream_emit(shared, sample(i), false);
    counter.wait();
    stream_detach_sink(shared);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEvents));
}

void BM_BareSink(benchmark::State& state) {
  for (auto _ : state) {
    SessionShared shared;
    Counter counter;
    nlohmann::json batch = nlohmann::json::array();
    (void)stream_attach_sink(shared, [&](ChatEvent event) {
      batch.push_back(nlohmann::json(to_json(event)));
      if (batch.size() == kChatBatchEvents) {
        counter.add(batch.size());
        batch = nlohmann::json::array();
      }
    });
    for (std::size_t i = 0; i < kEvents; ++i) stream_emit(shared, sample(i), false);
    counter.add(batch.size());
    counter.wait();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kEvents));
}

BENCHMARK(BM_ForwarderToChannelConsumer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareSink)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
