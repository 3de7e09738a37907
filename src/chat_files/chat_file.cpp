/*
 * Works out what a file is and which text can be shown for it. chat_file_import drives the work:
 * it tries the extension table first, then the PDF signature, and last the plain-text detection,
 * and the first match decides. Text from office documents and from plain files ends in
 * chat_file_set_text, which records the counts and chooses between holding the text inline,
 * writing it to the store and leaving it out. Failing to read a file's content does not fail the
 * import; the description just carries no text.
 */
#include "chat_files/chat_file.hpp"

#include <array>
#include <fstream>
#include <iterator>

#include "chat_files/office_text.hpp"
#include "chat_files/store.hpp"
#include "chat_files/text_decode.hpp"
#include "common/unicode_text.hpp"
#include "common/utf8.hpp"

namespace zuvo::chat_files {

namespace {

namespace fs = std::filesystem;

// Extensions are written in lower case without the dot, since kind_of_extension compares them
// exactly.
struct KindRow {
  std::string_view kind;
  std::string_view media_type;  // "image/*": the subtype comes from the extension
  std::initializer_list<std::string_view> extensions;
};

// This table is consulted before any byte of the file is read, so an extension listed here settles
// the kind whatever the content is.
const std::array<KindRow, 8> kKinds = {{
    {"pdf", "application/pdf", {"pdf"}},
    {"word", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", {"docx", "docm", "dotx"}},
    {"excel", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", {"xlsx", "xlsm", "xltx"}},
    {"powerpoint",
     "application/vnd.openxmlformats-officedocument.presentationml.presentation",
     {"pptx", "pptm", "potx"}},
    {"image", "image/*", {"png", "jpg", "jpeg", "gif", "webp", "bmp", "ico", "svg", "avif", "tif", "tiff", "heic"}},
    {"video", "video/*", {"mp4", "m4v", "webm", "mov", "ogv", "mkv", "avi", "wmv"}},
    {"audio", "audio/*", {"mp3", "wav", "ogg", "oga", "opus", "m4a", "aac", "flac", "wma"}},
    {"archive", "application/octet-stream", {"zip", "7z", "rar", "tar", "gz", "tgz", "bz2", "xz", "zst"}},
}};

// The declared size must match the entries. More entries would not compile, but fewer would leave
// empty strings at the end, and those would match a file without an extension.
constexpr std::array<std::string_view, 77> kTextExtensions = {
    "txt",   "md",     "markdown", "rst",     "log",        "csv",    "tsv",    "json",       "jsonl", "ndjson",
    "xml",   "html",   "htm",      "css",     "scss",       "less",   "js",     "mjs",        "cjs",   "jsx",
    "ts",    "tsx",    "py",       "rs",      "go",         "java",   "kt",     "c",          "h",     "cpp",
    "hpp",   "cc",     "cs",       "rb",      "php",        "swift",  "sh",     "bash",       "ps1",   "psm1",
    "bat",   "cmd",    "sql",      "yaml",    "yml",        "toml",   "ini",    "cfg",        "conf",  "env",
    "properties", "gradle", "vue", "svelte",  "astro",      "tex",    "rtf",    "srt",        "vtt",   "diff",
    "patch", "lua",    "r",        "dart",    "scala",      "ex",     "exs",    "erl",        "hs",    "ml",
    "clj",   "pl",     "graphql",  "proto",   "dockerfile", "makefile", "gitignore"};

// Lists only the extensions whose media subtype is spelled differently; the rest, such as "png",
// serve as their own subtype.
std::string subtype_of(std::string_view ext) {
  if (ext == "jpg") return "jpeg";
  if (ext == "svg") return "svg+xml";
  if (ext == "tif") return "tiff";
  if (ext == "mp3") return "mpeg";
  if (ext == "mov") return "quicktime";
  return std::string(ext);
}

// Returns fewer bytes when the file is shorter, and an empty string when it cannot be opened, so
// callers must check the size before looking at a prefix.
std::string read_head(const fs::path& path, std::size_t count) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string head(count, '\0');
  in.read(head.data(), static_cast<std::streamsize>(count));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return head;
}

// Tells an unreadable file (nullopt) from an empty one (an empty string).
std::optional<std::string> read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// Plain text detection for a file the kind table does not place.
void detect_plain_text(ChatFile& file, const fs::path& path, std::string_view ext) {
  bool known = is_text_extension(ext);
  std::optional<std::string> text;
  // Larger files are not read at all. With a known extension they still become "text", but without
  // content and with both counts left at zero.
  if (file.size <= kPlainTextReadLimit) {
    auto start = read_head(path, 8192);
    // A UTF-16 byte order mark. Such text has zero bytes in its ASCII characters, so the mark has
    // to override the zero-byte test, which otherwise sorts out binary files by their first 8192
    // bytes.
    bool marked = start.size() >= 2 && (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF"));
    if (marked || start.find('\0') == std::string::npos) {
      if (auto bytes = read_all(path)) text = decode_plain_text(*bytes, known);
    }
  }
  // An unknown extension needs successfully decoded text to count as a text file; a known one is
  // enough by itself.
  if (!known && !text) return;
  file.kind = "text";
  file.media_type = "text/plain";
  // No store is passed, so a plain file over the inline limit gets its counts but neither inline
  // text nor a second copy.
  if (text) chat_file_set_text(file, std::move(*text), std::nullopt);
}

}  // namespace

nlohmann::ordered_json to_json(const ChatFile& file) {
  auto optional = [](const std::optional<std::string>& value) -> nlohmann::ordered_json {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
  };
  return {{"path", file.path},         {"name", file.name},           {"size", file.size},
          {"kind", file.kind},         {"mediaType", file.media_type}, {"copied", file.copied},
          {"text", optional(file.text)}, {"textChars", file.text_chars}, {"textLines", file.text_lines},
          {"textPath", optional(file.text_path)}, {"parts", optional(file.parts)}};
}

std::optional<FileKind> kind_of_extension(std::string_view ext) {
  if (ext.empty()) return std::nullopt;
  for (const auto& row : kKinds) {
    for (auto candidate : row.extensions) {
      if (candidate != ext) continue;
      std::string media(row.media_type);
      if (media.ends_with("/*")) media = media.substr(0, media.size() - 1) + subtype_of(ext);
      return FileKind{std::string(row.kind), media};
    }
  }
  return std::nullopt;
}

bool is_text_extension(std::string_view ext) {
  for (auto candidate : kTextExtensions) {
    if (candidate == ext) return true;
  }
  return false;
}

// "a\nb" and "a\nb\n" both give 2, and "" gives 0.
std::uint64_t count_lines(std::string_view text) {
  std::uint64_t lines = 0;
  for (char c : text) lines += c == '\n';
  if (!text.empty() && text.back() != '\n') ++lines;
  return lines;
}

void chat_file_set_text(ChatFile& file, std::string text, const std::optional<fs::path>& store) {
  file.text_chars = utf8_char_count(text);
  file.text_lines = count_lines(text);
  // The counts are set before this return, so a blank text still reports its characters and lines
  // while `text` stays null.
  if (is_blank(text)) return;
  if (file.text_chars > kInlineTextChars) {
    if (store) {
      // A failed write is not reported: the path stays null, and the counts still tell that there
      // was a longer text.
      if (auto written = chat_file_write(*store, file.name + ".txt", text)) file.text_path = repair_utf8(written->string());
    }
    return;
  }
  file.text = std::move(text);
}

// `name`, not `path`, supplies the extension, so the display name decides the kind.
Result<ChatFile> chat_file_import(const fs::path& path, std::string name, bool copied, const fs::path& store) {
  std::error_code error;
  auto size = fs::file_size(path, error);
  if (error) return fail(CommandError::io(error));
  ChatFile file;
  file.path = repair_utf8(path.string());
  file.name = std::move(name);
  file.size = size;
  file.copied = copied;
  auto ext = file_extension_lower(file.name);
  if (auto kind = kind_of_extension(ext)) {
    file.kind = kind->kind;
    file.media_type = kind->media_type;
    if (file.kind == "word" || file.kind == "excel" || file.kind == "powerpoint") {
      // An unreadable document still goes to the agent, only without its text.
      if (auto office = office_text_extract(path, file.kind)) {
        file.parts = std::move(office->parts);
        chat_file_set_text(file, std::move(office->text), store);
      }
    }
    return file;
  }
  // Comes before the text detection, so a PDF without an extension, or one named "report.txt", is
  // still reported as a PDF.
  if (auto head = read_head(path, 8); head.size() >= 5 && head.starts_with("%PDF-")) {
    file.kind = "pdf";
    file.media_type = "application/pdf";
    return file;
  }
  // The fallback values, which detect_plain_text overwrites only when it accepts the file as text.
  file.kind = "other";
  file.media_type = "application/octet-stream";
  detect_plain_text(file, path, ext);
  return file;
}

}  // namespace zuvo::chat_files
