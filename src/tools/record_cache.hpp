// The stored server records and tool rules a tool call reads, kept between calls so a call neither
// reads a row nor waits for the database lock (which the audit writer holds while it commits).
// Filled and emptied only under that lock: every write of a server row or of the rules drops what
// it changed before the lock is released, so a call that begins after a write returned never acts
// on a record or a rule the database no longer holds.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"
#include "tools/server_record.hpp"

namespace zuvo::tools {

struct ToolRule;  // tools/tool_rules.hpp, which needs the manager that holds this cache

struct CallRecords {
  std::shared_ptr<const ServerRecord> record;
  std::shared_ptr<const std::vector<ToolRule>> rules;
};

class RecordCache {
 public:
  // The server's record and the rules; what is not kept is read under the database lock.
  Result<CallRecords> for_call(db::Database& database, const std::string& id);
  // Called by the writers while they still hold the database lock, whether the write took or not.
  void forget_record(std::string_view id);
  void forget_rules();

 private:
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const ServerRecord>, std::less<>> records_;
  std::shared_ptr<const std::vector<ToolRule>> rules_;
};

}  // namespace zuvo::tools
