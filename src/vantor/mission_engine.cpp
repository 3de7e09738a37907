#include "vantor/mission_engine.hpp"

#include "common/try.hpp"
#include "composer/delivery.hpp"
#include "vantor/pump.hpp"

namespace zuvo::vantor {

MissionEngine::~MissionEngine() { stop(); }

Status MissionEngine::start(MissionHostPtr host, ChangedSink on_changed) {
  std::lock_guard guard(thread_lock_);
  if (thread_) return {};
  if (weak_from_this().expired()) {
    return fail(CommandError::internal("the mission engine runs only when it is shared"));
  }
  // The thread holds the engine weakly: dropping the engine ends it, and a pass holds it only while
  // it runs.
  std::weak_ptr<MissionEngine> weak = weak_from_this();
  auto pass = [weak, host, on_changed = std::move(on_changed)](bool) {
    auto engine = weak.lock();
    if (!engine) return;
    for (const auto& mission : vantor_pump(engine, host)) on_changed(mission);
  };
  // Passes on the composer's tick, as the delivery of the agents' messages does.
  thread_ = TRY(platform::TickThread::start("zuvo-missions", composer::kTick, wake_, std::move(pass)));
  host_ = std::move(host);
  return {};
}

void MissionEngine::stop() {
  std::unique_ptr<platform::TickThread> thread;
  MissionHostPtr host;
  {
    std::lock_guard guard(thread_lock_);
    thread = std::move(thread_);
    host = std::move(host_);
  }
  if (thread) thread->stop();
}

MissionHostPtr MissionEngine::host() const {
  std::lock_guard guard(thread_lock_);
  return host_;
}

}  // namespace zuvo::vantor
