/*
 * Turns one message's text, images and PDF paths into attachments and passes them on in a single
 * `stream_session_send`. The session's record is copied once at the start, and its agent id
 * decides whether documents are accepted and whether images go to disk. Documents are read first,
 * then images are saved, and the first refusal ends the send. Only Codex images create files;
 * their paths travel in the attachments, and the failure paths delete files by those paths.
 */
#include "agents/chat_send.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "agents/chat_event.hpp"
#include "agents/codex_session.hpp"
#include "agents/conversation_id.hpp"
#include "chat_files/add_dir_args.hpp"
#include "common/base64.hpp"
#include "common/unicode_text.hpp"
#include "common/utf8.hpp"
#include "platform/unique_fd.hpp"
#include "workspace/paths.hpp"

namespace zuvo::agents {

namespace {

namespace fs = std::filesystem;

const CommandError kDocumentsTooLarge =
    CommandError::invalid_input("PDFs larger than 24 MB together do not go whole with one message");

// Serves as the type check too: `chat_image_save` refuses whatever gets no extension here. The
// match is exact, so "image/PNG" and "image/jpg" are refused.
std::optional<std::string_view> image_extension(std::string_view media_type) {
  if (media_type == "image/png") return "png";
  if (media_type == "image/jpeg") return "jpg";
  if (media_type == "image/gif") return "gif";
  if (media_type == "image/webp") return "webp";
  return std::nullopt;
}

// The file's bytes, refused as too large from its size before it is read whole; a file that grows
// meanwhile is caught by reading one byte past the limit.
Result<std::string> read_bounded(const fs::path& path, std::uint64_t limit) {
  // O_CLOEXEC keeps this descriptor out of agent processes that another thread may start
  // meanwhile.
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return fail(CommandError::io(std::error_code(errno, std::generic_category())));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail(CommandError::io(std::error_code(errno, std::generic_category())));
  if (static_cast<std::uint64_t>(info.st_size) > limit) return fail(kDocumentsTooLarge);
  std::string bytes;
  // The extra byte lets the end of an unchanged file be seen without growing the buffer: 1000
  // bytes get a buffer of 1001, one read fills 1000, and the next returns 0.
  bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t have = 0;
  for (;;) {
    // The buffer is full only when the file grew after `fstat`. It grows to at most `limit + 1`,
    // so the read below never asks for zero bytes, which would look like the end of the file. Once
    // `limit + 1` bytes are held, the loop stops and the caller refuses them by size.
    if (have == bytes.size()) {
      if (have > limit) break;
      bytes.resize(std::min<std::uint64_t>(limit + 1, bytes.size() * 2 + 1));
    }
    ssize_t got = ::read(fd.get(), bytes.data() + have, bytes.size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(CommandError::io(std::error_code(errno, std::generic_category())));
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  bytes.resize(have);
  return bytes;
}

}  // namespace

ChatSendFolders chat_send_folders(const std::filesystem::path& data_dir,
                                  std::optional<std::vector<std::filesystem::path>> roots) {
  return {chat_files::chat_file_store_dir(data_dir), data_dir / "chats" / "images", std::move(roots)};
}

Status chat_text_check(const std::string& text) {
  if (is_blank(text)) return fail(CommandError::invalid_input("the message is empty"));
  return {};
}

Result<ChatAttachment> chat_document_read(const std::string& path, const ChatSendFolders& folders,
                                          std::uint64_t& total) {
  fs::path resolved;
  // The store is tried first, so a stored document is found even when there is no workspace to
  // resolve against.
  if (auto stored = workspace::regular_file_inside(folders.store, path)) {
    resolved = *stored;
  } else if (!folders.roots) {
    return fail(CommandError::no_workspace());
  } else {
    auto found = workspace::resolve_in_workspace(*folders.roots, path);
    if (!found) return fail(found.error());
    resolved = *found;
  }
  auto bytes = read_bounded(resolved, kChatDocumentBytes);
  if (!bytes) return fail(bytes.error());
  // The content decides, not the file's extension, and the marker must stand at the very first
  // byte.
  if (bytes->size() < 5 || !bytes->starts_with("%PDF-")) {
    return fail(CommandError::invalid_input(workspace::path_text(resolved) + " is not a PDF"));
  }
  // Counted before the test, so the document that crosses the limit is itself refused: 20 MiB
  // passes alone, then one of 5 MiB makes 25 MiB, over the 24 MiB for a message.
  total += bytes->size();
  if (bytes->size() > kChatDocumentBytes || total > kChatDocumentsBytes) return fail(kDocumentsTooLarge);
  ChatAttachment attachment;
  attachment.media_type = "application/pdf";
  attachment.data = base64_encode(*bytes);
  // A file name can hold any bytes; one that is not valid UTF-8 is left out and the document goes
  // unnamed.
  auto name = resolved.filename().string();
  if (is_valid_utf8(name)) attachment.name = name;
  return attachment;
}

Result<ChatAttachment> chat_image_save(ChatImage image, const std::string& agent_id, const fs::path& images_dir) {
  auto extension = image_extension(image.media_type);
  if (!extension) {
    return fail(CommandError::invalid_input(repair_utf8(image.media_type) +
                                            " is not an image type the agents read (PNG, JPEG, GIF, WebP)"));
  }
  // Decoded for every agent, since the limit counts image bytes, not base64 text: 5 MiB is
  // 5,242,880 bytes but 6,990,508 characters. The attachment still carries the original text.
  auto decoded = base64_decode_strict(image.data);
  if (!decoded) return fail(CommandError::invalid_input("the image's data is not base64"));
  if (decoded->size() > kChatImageBytes) return fail(CommandError::invalid_input("an image is larger than 5 MB"));
  ChatAttachment attachment;
  // `extension` views a string literal, not `image`, so it outlives these moves.
  attachment.media_type = std::move(image.media_type);
  attachment.data = std::move(image.data);
  if (agent_id == "codex") {
    std::error_code error;
    fs::create_directories(images_dir, error);
    if (error) return fail(CommandError::io(error));
    auto file = images_dir / (new_uuid() + "." + std::string(*extension));
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(decoded->data(), static_cast<std::streamsize>(decoded->size()));
    // Closing flushes the buffer, so a full disk may show only here. The one test after it covers
    // a failed open, write or close.
    out.close();
    if (!out) {
      // The path has not reached any attachment yet, so the caller's cleanup could not find this
      // partial file.
      std::error_code ignored;
      fs::remove(file, ignored);
      return fail(CommandError::io(std::make_error_code(std::errc::io_error)));
    }
    attachment.saved_path = file;
  }
  return attachment;
}

Status chat_send_blocking(ChatRegistry& registry, std::uint32_t id, const std::string& text,
                          std::vector<ChatImage> images, const std::vector<std::string>& documents,
                          const ChatSendFolders& folders) {
  auto info = stream_session_info(registry, id);
  if (!info) return fail(info.error());
  std::vector<ChatAttachment> attachments;
  if (!documents.empty()) {
    if (info->agent_id != "claude") {
      return fail(CommandError::invalid_input(
          "only Claude Code takes a PDF as a document; other agents get its pages as images"));
    }
    std::uint64_t total = 0;
    for (const auto& path : documents) {
      auto document = chat_document_read(path, folders, total);
      if (!document) return fail(document.error());
      attachments.push_back(std::move(*document));
    }
  }
  // Tested before the loop, so too many images are refused before the first file is written.
  if (images.size() > kChatMaxImages) {
    return fail(CommandError::invalid_input("at most 32 images go with one message"));
  }
  for (auto& image : images) {
    auto saved = chat_image_save(std::move(image), info->agent_id, folders.images);
    if (!saved) {
      // Images already written for this message go with its refusal.
      remove_saved_files(saved_paths(attachments));
      return fail(saved.error());
    }
    attachments.push_back(std::move(*saved));
  }
  // The paths are taken before `attachments` is moved into the send; afterwards there would be
  // nothing to read them from. When the send succeeds the files stay on disk.
  auto written = saved_paths(attachments);
  if (auto sent = stream_session_send(registry, id, text, std::move(attachments)); !sent) {
    remove_saved_files(written);
    return sent;
  }
  return {};
}

}  // namespace zuvo::agents
