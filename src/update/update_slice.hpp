// The update part of AppState: the stored status, the pending update and the one-check guard,
// each with its own synchronisation, and the release an install prepared for the restart.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "db/sqlite.hpp"
#include "update/manifest.hpp"
#include "update/update_status.hpp"
#include "update/updater_config.hpp"

namespace zuvo::update {

// A downloaded release whose signature was checked, held in memory until an install takes it.
struct PendingUpdate {
  Release release;
  std::string bytes;
};

// An unpacked, checked release that the exit swaps in and starts.
struct PreparedRelease {
  ReleaseLayout layout;
  std::string version;
};

using StatusSink = std::function<void(const nlohmann::ordered_json&)>;

class UpdateSlice {
 public:
  // Set once by setup before the state is shared: none for a "build" copy; the sink broadcasts
  // "update-changed".
  void configure(std::optional<UpdaterConfig> config, StatusSink sink) {
    config_ = std::move(config);
    sink_ = std::move(sink);
  }
  const std::optional<UpdaterConfig>& config() const { return config_; }

  std::optional<UpdateStatus> stored_status() const;
  // Stores `status`, then broadcasts it outside the lock.
  void emit_changed(const UpdateStatus& status);

  std::optional<PendingUpdate> take_pending();
  // Replaces whatever the slot holds.
  void put_pending(PendingUpdate update);
  bool has_pending() const;

  // True for the one caller that may run a check now; that caller ends it with end_check.
  bool try_begin_check() { return !check_running_.exchange(true); }
  void end_check() { check_running_.store(false); }
  bool check_running() const { return check_running_.load(); }

  void set_prepared(PreparedRelease release);
  std::optional<PreparedRelease> prepared() const;

 private:
  std::optional<UpdaterConfig> config_;
  StatusSink sink_;
  mutable std::mutex status_mutex_;
  std::optional<UpdateStatus> status_;
  mutable std::mutex pending_mutex_;
  std::optional<PendingUpdate> pending_;
  std::atomic<bool> check_running_{false};
  mutable std::mutex prepared_mutex_;
  std::optional<PreparedRelease> prepared_;
};

// The status to report now: off "build" for a copy that cannot update itself; a check, download or
// ready release as stored; otherwise off "setting" in the mode off, idle before any check, or the
// stored result.
UpdateStatus update_status_now(const UpdateSlice& slice, db::Database& database);

}  // namespace zuvo::update
