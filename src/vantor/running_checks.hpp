// The verification commands the engine runs right now, by key (a task id, or a mission id for the
// merged check), each recorded by pid and start time so that a stop never hits a reused pid.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/proc.hpp"

namespace zuvo::vantor {

class RunningChecks {
 public:
  // Replaces an entry under the same key.
  void enter(const std::string& key, const platform::ProcessRecord& process);
  // Only when the entry is still this process: a later run under the key keeps its own.
  void remove(const std::string& key, const platform::ProcessRecord& process);
  std::vector<std::string> keys() const;
  // Kills the command's whole process tree, if it still runs as recorded. True when one was entered.
  bool stop(const std::string& key);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, platform::ProcessRecord> running_;
};

}  // namespace zuvo::vantor
