#include "github/client_id.hpp"

#include <nlohmann/json.hpp>

#include "github/build_config.hpp"

namespace zuvo::github {

std::string client_id_from_config(std::string_view config_text) {
  int seen = 0;
  // Counts the key at the top level only; nlohmann keeps the last of two equal keys silently.
  auto count_key = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    if (event == nlohmann::json::parse_event_t::key && depth == 1 && parsed == "githubClientId") ++seen;
    return true;
  };
  nlohmann::json config = nlohmann::json::parse(config_text, count_key, false);
  if (config.is_discarded() || !config.is_object() || seen != 1) return {};
  auto value = config.find("githubClientId");
  if (value == config.end() || !value->is_string()) return {};
  return value->get<std::string>();
}

std::string github_client_id() { return client_id_from_config(kBackendConfig); }

bool client_id_configured(std::string_view id) {
  return id.find_first_not_of(" \t\r\n\f\v") != std::string_view::npos;
}

}  // namespace zuvo::github
