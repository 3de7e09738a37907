/*
 * Vets a web address and passes it to the desktop's default handler. The launch happens only after
 * the check has accepted the address, and both kinds of failure come back as a Status.
 */
#include "filesystem/open_external.hpp"

#include <gio/gio.h>

#include "common/text.hpp"
#include "common/utf8.hpp"

namespace zuvo::filesystem {

namespace {

bool starts_with_ascii_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (ascii_lower(text[i]) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

Status check_web_address(std::string_view url) {
  auto refuse = [&] { return fail(CommandError::invalid_input("refusing to open: " + std::string(url))); };
  if (!starts_with_ascii_case(url, "http://") && !starts_with_ascii_case(url, "https://")) return refuse();
  if (url.size() > 2048) return refuse();
  for (char32_t c : code_points(url)) {
    if (is_unicode_space(c) || is_control(c) || c == '"') return refuse();
  }
  return {};
}

Status open_in_browser(std::string_view url) {
  if (auto checked = check_web_address(url); !checked) return checked;
  // GIO needs a terminated C string, which a string_view does not promise.
  std::string address(url);
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) return {};
  std::string reason = error ? error->message : "no handler";
  if (error) g_error_free(error);
  return fail(CommandError::io(std::make_error_code(std::errc::io_error), "could not open the browser: " + reason));
}

}  // namespace zuvo::filesystem
