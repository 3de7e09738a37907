// The device sign-in between its start and its wait: one pending device code, in memory only, and
// the flag with which a cancel ends a running wait.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace zuvo::github {

struct PendingSignIn {
  std::string device_code;
  std::uint64_t interval = 5;  // seconds between polls, at least 1
  std::uint64_t expires_in = 900;
};

class SignInState {
 public:
  // Replaces an earlier pending sign-in.
  void put(PendingSignIn pending) {
    std::lock_guard lock(mutex_);
    pending_ = std::move(pending);
  }
  // Empties the slot.
  std::optional<PendingSignIn> take() {
    std::lock_guard lock(mutex_);
    auto taken = std::move(pending_);
    pending_.reset();
    return taken;
  }
  void cancel() { cancelled_.exchange(true); }
  void clear_cancel() { cancelled_.exchange(false); }
  bool cancelled() const { return cancelled_.load(); }

 private:
  std::mutex mutex_;
  std::optional<PendingSignIn> pending_;
  std::atomic<bool> cancelled_{false};
};

}  // namespace zuvo::github
