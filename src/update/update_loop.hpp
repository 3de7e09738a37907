// The automatic check: a thread that runs a check after the first delay and then one interval after
// each run ended, only while the mode is automatic. Started by setup, stopped at exit.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"
#include "update/update_slice.hpp"

namespace zuvo::update {

class UpdateLoop {
 public:
  UpdateLoop() = default;
  UpdateLoop(const UpdateLoop&) = delete;
  UpdateLoop& operator=(const UpdateLoop&) = delete;
  ~UpdateLoop() { stop(); }

  // Starts the thread "zuvo-updates" on the slice's delays; a "build" copy starts nothing.
  Status start(std::shared_ptr<UpdateSlice> slice, db::SharedDatabase database);
  // Returns once the thread has ended; a check under way runs to its end first.
  void stop();

 private:
  void body(std::shared_ptr<UpdateSlice> slice, db::SharedDatabase database);
  // False once stop was asked for.
  bool sleep_for(std::chrono::milliseconds delay);

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace zuvo::update
