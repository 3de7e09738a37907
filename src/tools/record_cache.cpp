#include "tools/record_cache.hpp"

#include "tools/tool_rules.hpp"

namespace zuvo::tools {

Result<CallRecords> RecordCache::for_call(db::Database& database, const std::string& id) {
  auto kept = [&] {
    std::lock_guard lock(mutex_);
    auto found = records_.find(id);
    return CallRecords{found == records_.end() ? nullptr : found->second, rules_};
  };
  if (auto both = kept(); both.record && both.rules) return both;
  // Looked at again under the database lock, as a write may have dropped what was there a moment
  // ago; what is missing is read and kept under that lock, so no write comes between the two.
  auto connection = database.lock();
  auto out = kept();
  if (!out.record) {
    auto read = server_get(*connection, id);
    if (!read) return fail(read.error());
    out.record = std::make_shared<const ServerRecord>(std::move(*read));
    std::lock_guard lock(mutex_);
    records_[id] = out.record;
  }
  if (!out.rules) {
    auto read = tool_rules_list(*connection);
    if (!read) return fail(read.error());
    out.rules = std::make_shared<const std::vector<ToolRule>>(std::move(*read));
    std::lock_guard lock(mutex_);
    rules_ = out.rules;
  }
  return out;
}

void RecordCache::forget_record(std::string_view id) {
  std::lock_guard lock(mutex_);
  if (auto found = records_.find(id); found != records_.end()) records_.erase(found);
}

void RecordCache::forget_rules() {
  std::lock_guard lock(mutex_);
  rules_.reset();
}

}  // namespace zuvo::tools
