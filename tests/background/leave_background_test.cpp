#include <gtest/gtest.h>

#include "state/app_state.hpp"
#include "app/data_folder.hpp"
#include "app/instance.hpp"
#include "background/background_mode.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::background {
namespace {

// A running copy in the background: a second start's knock brings it back at once, before the
// path it hands over is opened; a knock with a wrong token changes nothing.
TEST(LeaveBackground, SecondStartBringsTheCopyOutOfTheBackground) {
  testing::TempFolder dir;
  auto lock = InstanceLock::try_acquire(dir.path());
  ASSERT_TRUE(lock && *lock);
  auto app = App::create({.main_thread_inline = true, .runtime_threads = 1});
  auto state = std::make_shared<AppState>();
  state->data_dir = dir.path();
  ASSERT_TRUE(app->manage(state));
  instance_listen(app, dir.path());
  auto instance = instance_read(dir.path());
  ASSERT_TRUE(instance);

  state->background.active = true;
  auto forged = *instance;
  forged.token += "x";
  EXPECT_FALSE(instance_knock(forged, std::nullopt));
  EXPECT_TRUE(state->background.active);

  EXPECT_TRUE(instance_knock(*instance, std::string("/tmp")));
  EXPECT_FALSE(state->background.active);
  EXPECT_FALSE(in_background(state->background));
}

}  // namespace
}  // namespace zuvo::background
