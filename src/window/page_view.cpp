#include "window/page_view.hpp"

#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

namespace zuvo::window {

namespace {

void add_start_script(WebKitUserContentManager* manager, const std::string& source) {
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

// WebKit's web process begins to give memory back (caches, collections, freed pages) only above a
// third of its limit, which is 3 GB unless told: about 1 GB. The workbench is one page that lives as
// long as the program and opens and closes panes all day, so it is told a 1 GB limit, which starts
// that at about 340 MB and the strict release at 512 MB. The process is never killed for its size.
constexpr unsigned kWebProcessMemoryLimitMb = 1024;

WebKitWebContext* create_context(const std::optional<std::filesystem::path>& data_dir) {
  WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(pressure, kWebProcessMemoryLimitMb);
  WebKitWebsiteDataManager* manager = nullptr;
  if (data_dir) {
    std::string data = (*data_dir / "data").string();
    std::string cache = (*data_dir / "cache").string();
    manager = webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  }
  // Without a data folder of its own (no manager), the context makes one at WebKit's default places.
  auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                                                  "memory-pressure-settings", pressure, nullptr));
  if (manager) g_object_unref(manager);
  webkit_memory_pressure_settings_free(pressure);
  return context;
}

const char* const kOriginKey = "zuvo-origin";

gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
  const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
  if (uri && same_origin_uri(uri, static_cast<const char*>(data))) return FALSE;
  // Refused before it commits, so the page that asked stays as it was.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

bool same_origin_uri(std::string_view uri, std::string_view origin) {
  if (!uri.starts_with(origin)) return false;
  uri.remove_prefix(origin.size());
  return uri.empty() || uri.front() == '/' || uri.front() == '?' || uri.front() == '#';
}

std::string invoke_key_script(const std::string& origin, const std::string& key) {
  // JSON text is a valid script literal for both values, whatever they hold.
  return "if(location.origin===" + nlohmann::json(origin).dump() + "){window.__ZUVO_INVOKE_KEY__=" +
         nlohmann::json(key).dump() + ";}";
}

WebKitWebView* create_page_view(const PageOptions& options) {
  WebKitWebContext* context = create_context(options.data_dir);
  WebKitUserContentManager* scripts = webkit_user_content_manager_new();
  add_start_script(scripts, theme_start_script(options.theme));
  add_start_script(scripts, invoke_key_script(options.origin, options.invoke_key));

  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", scripts, nullptr));
  g_object_unref(scripts);
  g_object_unref(context);
  if (!options.composite_with_gl)
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  Rgba colour = theme_background(options.theme);
  GdkRGBA background{colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, colour.a / 255.0};
  webkit_web_view_set_background_color(view, &background);
  // The view owns its copy of the origin, which the policy handler reads.
  char* origin = g_strdup(options.origin.c_str());
  g_object_set_data_full(G_OBJECT(view), kOriginKey, origin, g_free);
  g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), origin);
  webkit_web_view_load_uri(view, (options.origin + "/").c_str());
  return view;
}

}  // namespace zuvo::window
