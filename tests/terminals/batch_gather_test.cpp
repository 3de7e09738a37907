// The forwarder's batching on a scripted source whose clock moves only as chunks arrive or
// deadlines pass, so the waits are checked without timing anything.
#include "terminals/batch_gather.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace zuvo::terminals {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

struct Arrival {
  // Counted from the source's origin, not from the previous arrival.
  microseconds at;
  std::string text;
};

class ScriptedSource {
 public:
  ScriptedSource(std::deque<Arrival> script, bool closes) : script_(std::move(script)), closes_(closes) {}

  // Never sleeps: it moves now_ to whichever comes first, the next arrival or the deadline. A
  // chunk already due is handed out without moving the clock, and one due exactly at the deadline
  // is still delivered.
  ChunkStatus receive(std::string& out, std::optional<BatchClock::time_point> deadline) {
    if (script_.empty()) {
      if (closes_) return ChunkStatus::Closed;
      // A wait without a deadline on a source that stays open would hang for good; throwing makes
      // it a test failure instead.
      if (!deadline) throw std::logic_error("would wait forever");
      // max keeps the clock from running backwards when the deadline has already passed.
      now_ = std::max(now_, *deadline);
      return ChunkStatus::Timeout;
    }
    auto due = origin_ + script_.front().at;
    if (due > now_) {
      if (deadline && due > *deadline) {
        now_ = std::max(now_, *deadline);
        return ChunkStatus::Timeout;
      }
      now_ = due;
    }
    out = std::move(script_.front().text);
    script_.pop_front();
    return ChunkStatus::Item;
  }
  BatchClock::time_point now() const { return now_; }
  BatchClock::time_point origin() const { return origin_; }
  std::size_t left() const { return script_.size(); }

 private:
  // An hour past the clock's zero, so that tests can record output sent shortly before the origin.
  BatchClock::time_point origin_ = BatchClock::time_point{} + std::chrono::hours(1);
  BatchClock::time_point now_ = origin_;
  std::deque<Arrival> script_;
  bool closes_;
};

// The real queue source has to meet the same concept, so that what is tested on the script also
// fits the source it stands in for.
static_assert(ChunkSource<ScriptedSource>);
static_assert(ChunkSource<QueueSource>);

// The first chunk arrives at time zero and chunk i at i * step.
std::deque<Arrival> every(microseconds step, int count, std::size_t size) {
  std::deque<Arrival> script;
  for (int i = 0; i < count; ++i) script.push_back({step * i, std::string(size, 'x')});
  return script;
}

struct Case {
  const char* name;
  std::size_t recent_bytes;  // sent 1 ms before the first chunk
  std::deque<Arrival> script;
  bool closes;
  std::size_t batch_size;
  bool ended;
};

TEST(TerminalBatchGather, CutsBatchesByLoad) {
  // The sizes show which chunks joined. The pty case expects 4095 + 1025 = 5120 bytes, without the
  // "next" that comes at 50 ms. At the window's end, 100 bytes every 400 µs give 2100 bytes: 21
  // chunks, the last due at 20 * 400 = 8000 µs, while the one at 8400 µs stays behind. The size
  // limit case offers 40 * 4096 = 163,840 bytes, and the batch has to stop at exactly kBatchLimit.
  const Case cases[] = {
      {"a key's echo amid light output goes out alone", 200, {{microseconds(0), "k"}, {microseconds(300), "more"}}, false, 1, false},
      {"what is already queued joins a light batch", 0, {{microseconds(0), "a"}, {microseconds(0), "b"}}, false, 2, false},
      {"a light chunk with nothing behind it goes out alone", 0, every(microseconds(100), 3, 1500), false, 1500, false},
      {"a pty's first read of a large write waits for the rest of it",
       0,
       {{microseconds(0), std::string(4095, 'a')}, {microseconds(40), std::string(1025, 'b')}, {microseconds(50'000), "next"}},
       false,
       5120,
       false},
      {"queued output that makes the batch heavy waits for the rest",
       0,
       {{microseconds(0), std::string(3000, 'a')}, {microseconds(0), std::string(3000, 'b')}, {microseconds(100), std::string(3000, 'c')}},
       false,
       9000,
       false},
      {"bulk output is gathered up to the size limit", 16384, every(microseconds(100), 40, 4096), false, kBatchLimit, false},
      {"bulk output that pauses goes out", 16384, {{microseconds(0), "aa"}, {microseconds(200), "bb"}, {microseconds(2000), "cc"}}, false, 4, false},
      {"bulk output goes out at the window's end", 16384, every(microseconds(400), 40, 100), false, 2100, false},
      {"the end of the source ends the batch", 16384, {{microseconds(0), "last"}}, true, 4, true},
  };
  for (const auto& c : cases) {
    ScriptedSource source(c.script, c.closes);
    OutputPace pace;
    // Output recorded 1 ms before the first chunk makes the stream count as light or heavy from
    // the start; zero leaves the pace without history.
    if (c.recent_bytes) pace.sent(source.origin() - milliseconds(1), c.recent_bytes);
    auto batch = gather_batch(source, pace);
    ASSERT_TRUE(batch) << c.name;
    EXPECT_EQ(batch->text.size(), c.batch_size) << c.name;
    EXPECT_EQ(batch->ended, c.ended) << c.name;
  }
}

TEST(TerminalBatchGather, ClosedEmptySourceGivesNoBatch) {
  ScriptedSource source({}, true);
  OutputPace pace;
  // A closed source with nothing left gives no batch at all, rather than an empty one marked as
  // ended.
  EXPECT_FALSE(gather_batch(source, pace));
}

TEST(TerminalBatchGather, PaceForgetsOutputOfAnEarlierWindow) {
  const auto t = BatchClock::time_point{} + std::chrono::hours(1);
  OutputPace pace;
  // The limit itself is no longer light: one byte less is the largest light amount when nothing
  // was sent before.
  EXPECT_TRUE(pace.light(t, kLightOutput - 1));
  EXPECT_FALSE(pace.light(t, kLightOutput));
  pace.sent(t, 3000);
  pace.sent(t + milliseconds(2), 1000);
  // The new chunk counts together with what was sent: 3000 + 1000 + 100 = 4100 bytes are too many.
  // One window after the first output the same 100 bytes are light again.
  EXPECT_FALSE(pace.light(t + milliseconds(3), 100));
  EXPECT_TRUE(pace.light(t + kBatchWindow, 100));
}

}  // namespace
}  // namespace zuvo::terminals
