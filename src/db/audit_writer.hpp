// Audit rows written a moment after they are made, off the path of the operation they record: a
// thread of its own collects the rows of a few milliseconds and writes them in one transaction.
// Rows go in the order they were added, each with the time it was added. Stopping writes what is
// queued; a crash of the program loses at most the rows of the last batch window. For operations
// that come many times a second (an agent's tool calls), where a commit per row would sit between
// the operation and its answer.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "db/audit_log.hpp"
#include "db/sqlite.hpp"

namespace zuvo {

// How long a batch waits for more rows after its first, and how many it takes at most.
inline constexpr std::chrono::milliseconds kAuditBatchWindow{4};
inline constexpr std::size_t kAuditBatchRows = 256;

class AuditWriter {
 public:
  // Starts the writer's thread; when it cannot start, every row is written as it is added.
  explicit AuditWriter(db::SharedDatabase database, std::chrono::milliseconds window = kAuditBatchWindow);
  AuditWriter(const AuditWriter&) = delete;
  AuditWriter& operator=(const AuditWriter&) = delete;
  ~AuditWriter() { stop(); }

  // Queues a row stamped now. Never call it while holding the database lock once stopped: a row
  // added after the stop is written at once, under that lock.
  void add(std::string actor, std::string action, std::optional<std::string> target,
           std::optional<std::string> detail);
  // Returns once every row added before the call is in the database (or was refused by it).
  void flush();
  // Writes what is queued and ends the thread; later rows are written as they are added.
  void stop();

 private:
  void run();
  void write(const std::vector<AuditRow>& rows);

  db::SharedDatabase database_;
  const std::chrono::milliseconds window_;
  std::mutex mutex_;
  std::condition_variable added_;
  std::condition_variable written_;
  std::vector<AuditRow> queue_;
  std::uint64_t added_count_ = 0;
  std::uint64_t written_count_ = 0;
  std::uint64_t flush_wanted_ = 0;  // the count a flush waits for; 0 when none waits
  bool running_ = false;
  std::thread thread_;
};

using AuditWriterPtr = std::shared_ptr<AuditWriter>;

}  // namespace zuvo
