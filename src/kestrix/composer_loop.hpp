// The "zuvo-composer" thread: every composer tick the delivery pass over the panes' queues, then the
// KESTRIX turn watch, each pane they touched handed to the sink. Its owner starts and stops it.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "common/command_error.hpp"
#include "composer/panes.hpp"
#include "kestrix/kestrix_ops.hpp"
#include "platform/tick_thread.hpp"

namespace zuvo::kestrix {

class ComposerLoop {
 public:
  // Called with each pane target a tick changed, on the loop's thread.
  using ChangedSink = std::function<void(const std::string& target)>;

  ComposerLoop() = default;
  ComposerLoop(const ComposerLoop&) = delete;
  ComposerLoop& operator=(const ComposerLoop&) = delete;
  ~ComposerLoop() { stop(); }

  // Starts the thread over these slices; a running loop stays as it is.
  Status start(std::shared_ptr<composer::ComposerPanes> panes, KestrixContext runs, ChangedSink on_changed);
  // Ends the thread after the tick under way.
  void stop();

 private:
  std::mutex lock_;  // guards the thread; never taken inside a tick
  std::unique_ptr<platform::TickThread> thread_;
};

// One tick's work over the slices: the delivery pass, its changed targets to the sink, then the
// KESTRIX watch and its changed targets.
void composer_tick(composer::ComposerPanes& panes, KestrixContext& runs, const ComposerLoop::ChangedSink& on_changed);

}  // namespace zuvo::kestrix
