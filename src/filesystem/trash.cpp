#include "filesystem/trash.hpp"

#include <gio/gio.h>

namespace zuvo::filesystem {

Status move_to_trash(const std::filesystem::path& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  GError* error = nullptr;
  bool moved = g_file_trash(file, nullptr, &error);
  g_object_unref(file);
  if (moved) return {};
  std::string reason = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return fail(CommandError::internal("could not move to the Trash: " + reason));
}

}  // namespace zuvo::filesystem
