// The engine's host in the running program: settings from the database, the credential store and
// the files; events to the pages; the other dictation program looked up among the processes.
#pragma once

#include <filesystem>
#include <memory>

#include "db/sqlite.hpp"
#include "dictation/ports.hpp"
#include "runtime/app_handle.hpp"

namespace zuvo::dictation {

class AppDictationHost final : public DictationHost {
 public:
  AppDictationHost(std::weak_ptr<App> app, db::SharedDatabase database, std::filesystem::path data_folder)
      : app_(std::move(app)), database_(std::move(database)), data_folder_(std::move(data_folder)) {}

  DictationSettings settings() override;
  void emit_event(const DictationEvent& event) override;
  void emit_level(std::uint64_t take, float level) override;
  bool other_program_running() override;

 private:
  std::weak_ptr<App> app_;
  db::SharedDatabase database_;
  std::filesystem::path data_folder_;
};

}  // namespace zuvo::dictation
