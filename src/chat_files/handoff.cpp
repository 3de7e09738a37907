/*
 * Brings text, raw bytes or an existing path into a chat. Text and bytes are checked against their
 * size limits and then written to the store. A path is resolved to its real location first,
 * because both the decision to copy and the resulting description depend on where the file truly
 * lies. Bytes and paths finish in chat_file_import, whose `copied` flag tells whether the
 * described file is a new copy in the store.
 */
#include "chat_files/handoff.hpp"

#include <fstream>

#include "chat_files/store.hpp"
#include "common/text.hpp"
#include "common/utf8.hpp"
#include "workspace/paths.hpp"

namespace zuvo::chat_files {

namespace {

namespace fs = std::filesystem;

}  // namespace

Status chat_save_text_check(std::string_view text) {
  if (text.size() > kSaveTextBytes) return fail(CommandError::invalid_input("the text is too long to save"));
  return {};
}

Result<fs::path> chat_file_save_text(const fs::path& store, std::string_view name, std::string_view text) {
  if (auto checked = chat_save_text_check(text); !checked) return fail(checked.error());
  return chat_file_write(store, name, text);
}

std::string chat_put_name(const std::optional<std::string>& header) {
  if (!header) return "file";
  for (char c : *header) {
    auto byte = static_cast<unsigned char>(c);
    // A single byte outside this range rejects the whole header, so other characters have to
    // arrive percent-encoded.
    if (!(byte == '\t' || (byte >= 0x20 && byte <= 0x7E))) return "file";
  }
  std::string bytes;
  const std::string& text = *header;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Needs two hex digits after the percent sign: "a%20b" becomes "a b", while "100%" and "%zz"
    // stay as they are.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      bytes.push_back(text[i]);
    }
  }
  return repair_utf8(bytes);
}

Result<ChatFile> chat_file_put(const fs::path& store, const std::string& name, std::string_view bytes) {
  if (bytes.size() > kPutBytes) {
    return fail(CommandError::invalid_input(name + " is larger than 200 MB, the most a file dropped or pasted can be"));
  }
  // The cleaned name is used both for writing and for the description, so the shown name follows
  // the one requested on disk.
  auto safe = chat_file_safe_name(name);
  auto written = chat_file_write(store, safe, bytes);
  if (!written) return fail(written.error());
  return chat_file_import(*written, safe, true, store);
}

Result<ChatFile> chat_file_from_path(const fs::path& store, const std::optional<std::vector<fs::path>>& roots,
                                     std::string_view path) {
  auto normal = workspace::normalize_absolute_path(path);
  if (!normal) return fail(normal.error());
  std::error_code error;
  // Resolves symbolic links, so a link inside the workspace that points outside it is judged by
  // its target. A path that does not exist fails here.
  auto real = fs::canonical(*normal, error);
  if (error) return fail(io_error_at(error, *normal));
  bool in_workspace = roots && workspace::containing_root(*roots, real).has_value();
  auto status = fs::status(real, error);
  if (error) return fail(io_error_at(error, real));
  if (!fs::is_regular_file(status)) {
    return fail(CommandError::invalid_input(workspace::path_text(real) + " is not a file"));
  }
  auto size = fs::file_size(real, error);
  if (error) return fail(io_error_at(error, real));
  auto last = real.filename().string();
  std::string name = is_valid_utf8(last) ? chat_file_safe_name(last) : std::string("file");
  // A separate error code, because failing to resolve the store is not fatal: the file then simply
  // counts as lying outside it. The store need not exist yet, hence weakly_canonical.
  std::error_code store_error;
  auto real_store = fs::weakly_canonical(store, store_error);
  bool in_store = !store_error && workspace::path_is_inside(real, real_store);
  // A file of exactly 1 GiB is still copied; a larger one is described in place with `copied`
  // false.
  if (size <= kCopyLimitBytes && !in_workspace && !in_store) {
    auto slot = chat_file_store(store);
    if (!slot) return fail(slot.error());
    auto target = *slot / name;
    fs::copy_file(real, target, fs::copy_options::overwrite_existing, error);
    if (error) return fail(CommandError::io(error));
    return chat_file_import(target, name, true, store);
  }
  return chat_file_import(real, name, false, store);
}

}  // namespace zuvo::chat_files
