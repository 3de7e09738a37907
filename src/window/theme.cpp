/*
 * Turns the stored theme name into the enum, and the enum into a colour, a name and a page script,
 * with dark as the fallback throughout.
 */
#include "window/theme.hpp"

namespace zuvo::window {

Theme theme_from_user_scope(const nlohmann::json& user_scope) {
  if (!user_scope.is_object()) return Theme::Dark;
  auto it = user_scope.find("workbench.theme");
  // The type test must come before get_ref, which throws on a value that is not a string.
  if (it == user_scope.end() || !it->is_string()) return Theme::Dark;
  const auto& name = it->get_ref<const std::string&>();
  if (name == "zuvo-light") return Theme::Light;
  if (name == "zuvo-contrast") return Theme::Contrast;
  return Theme::Dark;
}

Rgba theme_background(Theme theme) {
  switch (theme) {
    case Theme::Light: return {248, 248, 248, 255};
    case Theme::Contrast: return {0, 0, 0, 255};
    case Theme::Dark: break;
  }
  return {24, 24, 24, 255};
}

std::string_view theme_name(Theme theme) {
  switch (theme) {
    case Theme::Light: return "zuvo-light";
    case Theme::Contrast: return "zuvo-contrast";
    case Theme::Dark: break;
  }
  return "zuvo-dark";
}

std::string theme_start_script(Theme theme) {
  // Tries at once; if the root element is not there yet, it watches the document's direct children
  // and stops after the first success. The name goes between single quotes unescaped, so theme
  // names must hold no quote or backslash.
  return "(function(t){var d=document;function a(){if(d.documentElement){d.documentElement.setAttribute("
         "'data-theme',t);return true}return false}if(!a()){new MutationObserver(function(_,o){if(a())o."
         "disconnect()}).observe(d,{childList:true})}})('" +
         std::string(theme_name(theme)) + "');";
}

}  // namespace zuvo::window
