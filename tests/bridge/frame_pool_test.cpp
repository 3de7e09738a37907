#include "bridge/frame_pool.hpp"

#include <gtest/gtest.h>

namespace zuvo::bridge {
namespace {

TEST(FramePoolTest, BufferReturnsWhenTheLastPageLetsGo) {
  auto pool = std::make_shared<FramePool>();
  EXPECT_EQ(pool->take().capacity(), std::string().capacity());

  auto first = pool->share(std::string(64 * 1024, 'x'));
  auto second = first;  // a second page holds the same frame
  first.reset();
  EXPECT_LT(pool->take().capacity(), 64u * 1024);  // still in use
  EXPECT_EQ(*second, std::string(64 * 1024, 'x'));
  second.reset();
  auto reused = pool->take();
  EXPECT_TRUE(reused.empty());
  EXPECT_GE(reused.capacity(), 64u * 1024);

  // Very large buffers are not kept.
  pool->share(std::string(4u << 20, 'y')).reset();
  EXPECT_LT(pool->take().capacity(), 4u << 20);
}

TEST(FramePoolTest, FrameOutlivesItsPool) {
  auto pool = std::make_shared<FramePool>();
  auto frame = pool->share("late");
  pool.reset();
  EXPECT_EQ(*frame, "late");
  frame.reset();  // freed without a pool to return to (ASan reports a leak or a bad access)
}

}  // namespace
}  // namespace zuvo::bridge
