#include "agents/hook_workers.hpp"

#include <pthread.h>

#include <system_error>
#include <thread>

namespace zuvo::agents {

HookWorkers::HookWorkers(const char* thread_name, std::chrono::milliseconds idle_life)
    : state_(std::make_shared<State>(thread_name, idle_life)) {}

HookWorkers::~HookWorkers() {
  std::lock_guard guard(state_->lock);
  state_->stopping = true;
  state_->wake.notify_all();
}

bool HookWorkers::run(Job job) {
  {
    std::lock_guard guard(state_->lock);
    if (state_->unclaimed_idle > 0) {
      --state_->unclaimed_idle;
      state_->jobs.push_back(std::move(job));
      state_->wake.notify_one();
      return true;
    }
    ++state_->threads;
  }
  try {
    std::thread(work, state_, std::move(job)).detach();
    return true;
  } catch (const std::system_error&) {
    std::lock_guard guard(state_->lock);
    --state_->threads;
    return false;
  }
}

std::size_t HookWorkers::threads() const {
  std::lock_guard guard(state_->lock);
  return state_->threads;
}

std::size_t HookWorkers::idle_threads() const {
  std::lock_guard guard(state_->lock);
  return state_->unclaimed_idle;
}

void HookWorkers::work(std::shared_ptr<State> state, Job first) {
  ::pthread_setname_np(::pthread_self(), state->thread_name);
  Job job = std::move(first);
  while (true) {
    job();
    job = nullptr;  // what the job holds (its connection) is released before the wait
    std::unique_lock guard(state->lock);
    ++state->unclaimed_idle;
    // A worker that was promised a job takes one even when its wait has just timed out.
    state->wake.wait_for(guard, state->idle_life, [&] { return !state->jobs.empty() || state->stopping; });
    if (state->jobs.empty()) {
      --state->unclaimed_idle;
      --state->threads;
      return;
    }
    job = std::move(state->jobs.front());
    state->jobs.pop_front();
  }
}

}  // namespace zuvo::agents
