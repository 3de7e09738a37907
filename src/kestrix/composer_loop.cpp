/*
 * Ties message delivery and the run watch to one ticking thread, delivery first, so the watch
 * reads message states as that tick's delivery left them.
 */
#include "kestrix/composer_loop.hpp"

#include "composer/delivery.hpp"

namespace zuvo::kestrix {

void composer_tick(composer::ComposerPanes& panes, KestrixContext& runs, const ComposerLoop::ChangedSink& on_changed) {
  composer::DeliveryContext delivery{panes, *runs.db, *runs.terminals};
  for (const auto& target : composer::composer_pass(delivery)) on_changed(target);
  for (const auto& target : kestrix_pass(runs)) on_changed(target);
}

Status ComposerLoop::start(std::shared_ptr<composer::ComposerPanes> panes, KestrixContext runs,
                           ChangedSink on_changed) {
  std::lock_guard guard(lock_);
  if (thread_) return {};
  auto tick = [panes = std::move(panes), runs = std::move(runs), on_changed = std::move(on_changed)](bool) mutable {
    composer_tick(*panes, runs, on_changed);
  };
  auto started = platform::TickThread::start("zuvo-composer", composer::kTick, nullptr, std::move(tick));
  if (!started) return fail(started.error());
  thread_ = std::move(*started);
  return {};
}

// The thread is taken out under the lock but stopped after its release, so waiting for a tick
// holds up no other caller. A repeated stop finds null and does nothing, and a later start works
// again.
void ComposerLoop::stop() {
  std::unique_ptr<platform::TickThread> thread;
  {
    std::lock_guard guard(lock_);
    thread = std::move(thread_);
  }
  if (thread) thread->stop();
}

}  // namespace zuvo::kestrix
