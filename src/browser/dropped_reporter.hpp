// The thread "zuvo-page-drops": once a second it reports, per pane, the page-log entries the rate
// limit held back, as "zuvo.dropped" preview events. It ends with its owner.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "browser/page_log.hpp"

namespace zuvo::browser {

class DroppedReporter {
 public:
  using Send = std::function<void(const PreviewEvent&)>;
  DroppedReporter(std::shared_ptr<PageLogStore> store, Send send,
                  std::chrono::milliseconds period = std::chrono::seconds(1));
  ~DroppedReporter();
  DroppedReporter(const DroppedReporter&) = delete;
  DroppedReporter& operator=(const DroppedReporter&) = delete;

 private:
  void loop();
  std::shared_ptr<PageLogStore> store_;
  Send send_;
  std::chrono::milliseconds period_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace zuvo::browser
