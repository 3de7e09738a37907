// One user message from the chat view: every part checked against the fixed limits, PDFs read
// from the store or the workspace, Codex images written to files, then handed to the session
// whole or not at all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "agents/chat_registry.hpp"
#include "common/command_error.hpp"

namespace zuvo::agents {

inline constexpr std::size_t kChatMaxImages = 32;
inline constexpr std::uint64_t kChatImageBytes = 5ull << 20;
inline constexpr std::uint64_t kChatDocumentBytes = 20ull << 20;
inline constexpr std::uint64_t kChatDocumentsBytes = 24ull << 20;

struct ChatImage {
  std::string media_type;
  std::string data;  // base64
};

struct ChatSendFolders {
  std::filesystem::path store;   // chats/files: documents there need no workspace
  std::filesystem::path images;  // chats/images: Codex images
  std::optional<std::vector<std::filesystem::path>> roots;
};

// The folders of a send from the data folder and the workspace's roots (none without a workspace).
ChatSendFolders chat_send_folders(const std::filesystem::path& data_dir,
                                  std::optional<std::vector<std::filesystem::path>> roots);

// "the message is empty" when the text holds nothing but white space.
Status chat_text_check(const std::string& text);
// The whole send; on any refusal or failure no image file of this message is left behind.
Status chat_send_blocking(ChatRegistry& registry, std::uint32_t id, const std::string& text,
                          std::vector<ChatImage> images, const std::vector<std::string>& documents,
                          const ChatSendFolders& folders);
// One document as an attachment; `total` counts the message's document bytes so far.
Result<ChatAttachment> chat_document_read(const std::string& path, const ChatSendFolders& folders,
                                          std::uint64_t& total);
// One image as an attachment; written to a new file in `images_dir` for Codex only.
Result<ChatAttachment> chat_image_save(ChatImage image, const std::string& agent_id,
                                       const std::filesystem::path& images_dir);

}  // namespace zuvo::agents
