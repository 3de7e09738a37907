#include "runtime/connection_gate.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace zuvo::loopback {
namespace {

TEST(ConnectionGate, CountsPlacesAndGivesThemBack) {
  ConnectionGate gate({2, 2, 2});
  auto first = gate.enter(nullptr);
  auto second = gate.enter(nullptr);
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->pass() && second->pass());
  EXPECT_FALSE(gate.enter(nullptr));  // both places proved: nothing to close for room
  EXPECT_EQ(gate.open(), 2u);
  first.reset();
  EXPECT_EQ(gate.open(), 1u);
  auto moved = std::move(*second);
  second.reset();  // a moved-from ticket gives nothing back
  EXPECT_EQ(gate.open(), 1u);
  EXPECT_TRUE(gate.enter(nullptr));
}

TEST(ConnectionGate, ClosesTheOldestWaitingForANewcomer) {
  ConnectionGate gate({4, 2, 2});
  std::vector<int> closed;
  auto closer = [&](int id) { return [&closed, id] { closed.push_back(id); }; };
  auto a = gate.enter(closer(1));
  auto b = gate.enter(closer(2));
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(a->pass());  // proved: never closed for room

  auto c = gate.enter(closer(3));
  auto d = gate.enter(closer(4));  // two waiting (b, c): b, the oldest, goes
  ASSERT_TRUE(c && d);
  EXPECT_EQ(closed, std::vector<int>({2}));
  EXPECT_FALSE(b->pass());
  EXPECT_FALSE(b->set_close(closer(20)));
  EXPECT_EQ(gate.waiting(), 2u);
  EXPECT_EQ(gate.open(), 3u);

  // A ticket handed on closes the new way.
  ASSERT_TRUE(c->set_close(closer(30)));
  auto e = gate.enter(closer(5));
  ASSERT_TRUE(e);
  EXPECT_EQ(closed, std::vector<int>({2, 30}));

  // Those still closing count too: with two of them (b, c) no further one is closed for room.
  auto f = gate.enter(closer(6));
  EXPECT_FALSE(f);
  EXPECT_EQ(closed, std::vector<int>({2, 30}));
  // With patience, the one that enters waits for a closing one to be given back.
  std::jthread ends_later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    b.reset();
  });
  auto g = gate.enter(closer(7), std::chrono::seconds(20));
  ASSERT_TRUE(g);
  EXPECT_EQ(closed, std::vector<int>({2, 30, 4}));
  EXPECT_EQ(gate.waiting(), 2u);  // e and g
}

TEST(ConnectionGate, ClosingTheWaitingLeavesTheProvedOpen) {
  ConnectionGate gate({4, 4, 1});
  std::vector<int> closed;
  auto closer = [&](int id) { return [&closed, id] { closed.push_back(id); }; };
  auto a = gate.enter(closer(1));
  auto b = gate.enter(closer(2));
  auto c = gate.enter(closer(3));
  ASSERT_TRUE(a && b && c);
  ASSERT_TRUE(b->pass());
  gate.close_waiting();  // past the cap on those closing: a stopping server closes them all
  EXPECT_EQ(closed, std::vector<int>({1, 3}));
  EXPECT_EQ(gate.open(), 1u);
  EXPECT_EQ(gate.waiting(), 0u);
  EXPECT_FALSE(a->pass());
  EXPECT_TRUE(b->pass());
}

}  // namespace
}  // namespace zuvo::loopback
