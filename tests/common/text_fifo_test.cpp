// The text queue against a plain queue of strings: whatever mix of pushes and pops, across block
// ends, with empty texts and texts longer than a block, it gives back the same texts in order.
#include "common/text_fifo.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

namespace zuvo {
namespace {

std::vector<std::string> contents(const TextFifo& fifo) {
  std::vector<std::string> out;
  fifo.for_each([&out](std::string_view text) { out.emplace_back(text); });
  return out;
}

std::vector<std::string> contents(const std::deque<std::string>& model) { return {model.begin(), model.end()}; }

// Text `n` of `length` bytes, its bytes telling it apart from its neighbours.
std::string text_of(std::size_t n, std::size_t length) {
  std::string text(length, '\0');
  for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + (n * 7 + i) % 26);
  return text;
}

TEST(TextFifo, GivesBackWhatAQueueOfStringsWouldAcrossBlocks) {
  struct Case {
    const char* name;
    std::vector<std::size_t> lengths;  // drawn from in turn
    std::size_t window;                // texts kept before each push pops the oldest
  };
  constexpr std::size_t kBlock = TextFifo::kBlockBytes;
  const std::vector<Case> cases = {
      {"small texts through a window of several blocks", {80, 95, 1, 300}, 2000},
      {"texts that end exactly at a block's end", {kBlock / 4}, 9},
      {"empty texts among others, at block ends too", {0, kBlock / 2, 0, 0, kBlock / 2, 0}, 5},
      {"texts longer than a block among small ones", {10, kBlock * 2 + 3, 20, kBlock + 1}, 3},
      {"only empty texts", {0}, 4},
      {"one text at a time", {kBlock - 1, 5}, 1},
  };
  for (const auto& c : cases) {
    TextFifo fifo;
    std::deque<std::string> model;
    for (std::size_t n = 0; n < 4 * c.window + 3 * c.lengths.size() + 50; ++n) {
      if (model.size() == c.window) {
        fifo.pop();
        model.pop_front();
      }
      auto text = text_of(n, c.lengths[n % c.lengths.size()]);
      fifo.push(text);
      model.push_back(text);
      ASSERT_EQ(fifo.size(), model.size()) << c.name << " after " << n;
      if (n % 97 == 0 || model.size() < 10) {
        ASSERT_EQ(contents(fifo), contents(model)) << c.name << " after " << n;
      }
    }
    EXPECT_EQ(contents(fifo), contents(model)) << c.name;
    // Drained to empty, and filled again.
    while (!model.empty()) {
      fifo.pop();
      model.pop_front();
      ASSERT_EQ(contents(fifo), contents(model)) << c.name;
    }
    EXPECT_TRUE(fifo.empty()) << c.name;
    fifo.pop();  // nothing left: no change
    fifo.push("again");
    EXPECT_EQ(contents(fifo), std::vector<std::string>{"again"}) << c.name;
  }
}

TEST(TextFifo, RandomPushesAndPopsMatchAQueueOfStrings) {
  std::mt19937 random(20261220);
  std::uniform_int_distribution<int> action(0, 9);
  std::vector<std::size_t> lengths = {0, 1, 63, 64, 4000, TextFifo::kBlockBytes - 1, TextFifo::kBlockBytes,
                                      TextFifo::kBlockBytes + 7};
  std::uniform_int_distribution<std::size_t> pick(0, lengths.size() - 1);
  TextFifo fifo;
  std::deque<std::string> model;
  for (std::size_t n = 0; n < 3000; ++n) {
    auto what = action(random);
    if (what < 5) {
      auto text = text_of(n, lengths[pick(random)]);
      fifo.push(text);
      model.push_back(text);
    } else if (what < 9) {
      fifo.pop();
      if (!model.empty()) model.pop_front();
    } else if (n % 5 == 0) {
      fifo.clear();
      model.clear();
    }
    ASSERT_EQ(fifo.size(), model.size()) << n;
    if (n % 13 == 0) {
      ASSERT_EQ(contents(fifo), contents(model)) << n;
    }
  }
  EXPECT_EQ(contents(fifo), contents(model));
}

}  // namespace
}  // namespace zuvo
