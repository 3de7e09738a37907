// Plugin folders on disk for the plugin tests: a manifest writer and a command runner with the
// plugin folders set, the audit rows and the recorded events.
#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "db/audit_log.hpp"
#include "filesystem/recording_hub.hpp"
#include "plugins/plugin_folders.hpp"
#include "workspace/workspace_fixture.hpp"

namespace zuvo::testing {

// {"id", "name", "version"} plus `extra` fields, in that order.
inline nlohmann::ordered_json manifest_json(const std::string& id = "acme.hello", nlohmann::ordered_json extra = nlohmann::ordered_json::object()) {
  nlohmann::ordered_json manifest = {{"id", id}, {"name", "Hello"}, {"version", "1.0.0"}};
  for (auto& [key, value] : extra.items()) manifest[key] = value;
  return manifest;
}

// A file with its missing parent folders made.
inline void put_file(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  write_file(path, bytes);
}

inline void write_manifest(const std::filesystem::path& folder, const std::string& text) {
  put_file(folder / "zuvoforge-plugin.json", text);
}

inline void write_manifest(const std::filesystem::path& folder, const nlohmann::ordered_json& manifest) {
  write_manifest(folder, manifest.dump());
}

struct PluginApp {
  TempDir dir;
  WorkspaceApp fixture{dir / "data"};
  std::shared_ptr<RecordingHub> hub = std::make_shared<RecordingHub>();
  plugins::PluginFolders folders = plugins::PluginFolders::in_data_folder(dir / "data");

  PluginApp() {
    fixture.state->plugin_folders = std::make_shared<const plugins::PluginFolders>(folders);
    fixture.app->set_event_hub(hub);
  }

  commands::Reply run(std::string name, nlohmann::json args = nlohmann::json::object()) {
    return fixture.run(std::move(name), std::move(args));
  }

  std::vector<AuditRow> audit_rows() {
    auto locked = fixture.state->db->lock();
    return audit_list(*locked, 50).value();
  }
};

}  // namespace zuvo::testing
