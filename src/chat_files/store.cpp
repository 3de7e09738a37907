/*
 * Saves each chat file in a new folder of its own below the store, under a cleaned name, and
 * removes such folders once they are old enough. chat_file_write joins the steps: chat_file_store
 * makes the slot, chat_file_safe_name gives the name, then the bytes are written. Separate slots
 * let files with the same name stand side by side. Pruning goes by modification time alone, with
 * no record of which slots are in use.
 */
#include "chat_files/store.hpp"

#include <fstream>

#include "common/unicode_text.hpp"
#include "common/utf8.hpp"
#include "platform/named_thread.hpp"
#include "platform/random.hpp"

namespace zuvo::chat_files {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxNameChars = 150;
constexpr std::size_t kMaxExtensionChars = 20;

bool replaced_char(char32_t c) {
  return is_control(c) || c == U'<' || c == U'>' || c == U':' || c == U'"' || c == U'|' || c == U'?' || c == U'*';
}

// Windows reserves these names whatever the extension, so only the part before the first dot
// counts: "nul.tar.gz" is reserved and "null.txt" is not.
bool reserved_device(std::u32string_view name) {
  auto stem = name.substr(0, name.find(U'.'));
  std::string upper;
  for (char32_t c : stem) {
    if (c >= 0x80) return false;
    upper += static_cast<char>(c >= U'a' && c <= U'z' ? c - 32 : c);
  }
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '0' &&
         upper[3] <= '9';
}

}  // namespace

std::string file_extension_lower(std::string_view name) {
  auto dot = name.rfind('.');
  // No extension for a name without a dot, one whose only dot comes first (".bashrc") or one that
  // ends in a dot ("notes.").
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size() || name == "..") return {};
  std::string ext(name.substr(dot + 1));
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return ext;
}

std::string chat_file_safe_name(std::string_view name) {
  // Works on code points, so the limits count characters and a cut cannot split a UTF-8 sequence.
  std::u32string text = to_u32(name);
  // Keeps what follows the last separator of either kind: "../../a.txt" becomes "a.txt", and
  // "dir/" becomes empty and ends up as "file".
  if (auto cut = text.find_last_of(U"/\\"); cut != std::u32string::npos) text = text.substr(cut + 1);
  for (char32_t& c : text) {
    if (replaced_char(c)) c = U'_';
  }
  std::u32string trimmed(trim(text));
  while (!trimmed.empty() && (trimmed.back() == U'.' || trimmed.back() == U' ')) trimmed.pop_back();
  if (trimmed.empty()) return "file";
  if (reserved_device(trimmed)) return "_" + to_utf8(trimmed);
  if (trimmed.size() <= kMaxNameChars) return to_utf8(trimmed);
  auto ext = to_u32(file_extension_lower(to_utf8(trimmed)));
  std::size_t k = std::min(ext.size(), kMaxExtensionChars);
  // Leaves room for the dot and extension: a 200-character name ending in ".pdf" keeps 146
  // characters, and ".pdf" brings it to 150. With an extension over 20 characters, the first 129
  // characters are kept and no extension is added.
  std::u32string out = trimmed.substr(0, kMaxNameChars - 1 - k);
  if (!ext.empty() && ext.size() <= kMaxExtensionChars) out += U'.' + ext;
  return to_utf8(out);
}

Result<fs::path> chat_file_store(const fs::path& store) {
  auto slot = store / platform::random_uuid_hex().substr(0, 12);
  std::error_code error;
  fs::create_directories(slot, error);
  if (error) return fail(CommandError::io(error));
  return slot;
}

Result<fs::path> chat_file_write(const fs::path& store, std::string_view name, std::string_view bytes) {
  auto slot = chat_file_store(store);
  if (!slot) return fail(slot.error());
  auto file = *slot / chat_file_safe_name(name);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return fail(CommandError::io(std::error_code(errno, std::generic_category())));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a full disk may show up only now; the stream is therefore
  // tested after this call.
  out.close();
  // EIO stands in when errno is 0, since a code of 0 would read as success.
  if (!out) return fail(CommandError::io(std::error_code(errno ? errno : EIO, std::generic_category())));
  return file;
}

void chat_files_prune(const fs::path& store, fs::file_time_type now) {
  std::error_code error;
  fs::directory_iterator entries(store, error);
  if (error) return;
  for (const auto& entry : entries) {
    std::error_code ignored;
    auto written = entry.last_write_time(ignored);
    // A slot stamped at or after `now` is kept, as is one whose time cannot be read.
    if (ignored || written >= now || now - written <= kSlotLifetime) continue;
    // is_directory follows links, so the second test is needed to leave a link to a folder alone.
    // Loose files in the store are kept too.
    if (!entry.is_directory(ignored) || entry.is_symlink(ignored)) continue;
    fs::remove_all(entry.path(), ignored);
  }
}

// The thread gets its own copy of the path, because it may still run after the caller's `store` is
// gone.
void chat_files_prune_start(const fs::path& store) {
  (void)platform::start_named_thread("zuvo-fprune", [store] { chat_files_prune(store, fs::file_time_type::clock::now()); });
}

}  // namespace zuvo::chat_files
