#include "runtime/app_handle.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "common/boost.hpp"

namespace zuvo {
namespace {

TEST(AppHandle, LastReferenceMayGoInARuntimeTask) {
  // At exit a command still in flight can hold the last reference: the application then ends on one of
  // its own runtime threads, which must neither join itself nor free the pool under its feet.
  for (int round = 0; round < 20; ++round) {
    auto app = App::create({.headless = true, .main_thread_inline = true, .runtime_threads = 2});
    std::weak_ptr<App> watch = app;
    std::promise<void> released;
    auto done = released.get_future();
    auto& runtime = app->runtime();
    boost::asio::post(runtime, [app = std::move(app), &released]() mutable {
      app.reset();
      released.set_value();
    });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(watch.expired());
  }
  // Give the pools' own threads time to leave; a freed pool would show up here under the sanitizers.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

TEST(AppHandle, RuntimeRunsWorkAndEndsWithTheApp) {
  auto app = App::create({.headless = true, .main_thread_inline = true, .runtime_threads = 2});
  std::promise<std::thread::id> ran;
  auto where = ran.get_future();
  boost::asio::post(app->runtime(), [&] { ran.set_value(std::this_thread::get_id()); });
  ASSERT_EQ(where.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_NE(where.get(), std::this_thread::get_id());
  app.reset();  // joins the pool on this thread
}

}  // namespace
}  // namespace zuvo
