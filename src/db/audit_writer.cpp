#include "db/audit_writer.hpp"

#include <system_error>

#include "common/try.hpp"
#include "platform/named_thread.hpp"

namespace zuvo {

AuditWriter::AuditWriter(db::SharedDatabase database, std::chrono::milliseconds window)
    : database_(std::move(database)), window_(window) {
  running_ = true;
  try {
    thread_ = std::thread([this] {
      platform::name_this_thread("zuvo-audit");
      run();
    });
  } catch (const std::system_error&) {
    running_ = false;
  }
}

void AuditWriter::add(std::string actor, std::string action, std::optional<std::string> target,
                      std::optional<std::string> detail) {
  AuditRow row{.id = 0,
               .ts_ms = now_ms(),
               .actor = std::move(actor),
               .action = std::move(action),
               .target = std::move(target),
               .detail = std::move(detail)};
  {
    std::lock_guard lock(mutex_);
    if (running_) {
      queue_.push_back(std::move(row));
      ++added_count_;
      // The thread waits for a first row, then for the window or a full batch: other rows need
      // no wake.
      if (queue_.size() == 1 || queue_.size() == kAuditBatchRows) added_.notify_one();
      return;
    }
  }
  write({row});
}

void AuditWriter::flush() {
  std::unique_lock lock(mutex_);
  const auto target = added_count_;
  if (written_count_ >= target) return;
  flush_wanted_ = std::max(flush_wanted_, target);
  added_.notify_one();
  written_.wait(lock, [&] { return written_count_ >= target; });
}

void AuditWriter::stop() {
  {
    std::lock_guard lock(mutex_);
    running_ = false;
  }
  added_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void AuditWriter::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    added_.wait(lock, [&] { return !queue_.empty() || !running_; });
    if (queue_.empty()) return;
    added_.wait_for(lock, window_, [&] {
      return !running_ || flush_wanted_ > written_count_ || queue_.size() >= kAuditBatchRows;
    });
    std::vector<AuditRow> batch;
    batch.swap(queue_);
    lock.unlock();
    write(batch);
    lock.lock();
    written_count_ += batch.size();
    written_.notify_all();
  }
}

void AuditWriter::write(const std::vector<AuditRow>& rows) {
  auto connection = database_->lock();
  if (rows.size() > 1) {
    auto together = db::in_transaction(*connection, [&]() -> Status {
      for (const auto& row : rows) TRY(audit_row_insert(*connection, row));
      return {};
    });
    if (together) return;
  }
  // One row, or a batch one of whose rows the database refused: each row on its own, so only the
  // refused one is missing. A failed write never fails the operation that was audited.
  for (const auto& row : rows) (void)audit_row_insert(*connection, row);
}

}  // namespace zuvo
