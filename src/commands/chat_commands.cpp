// The chat view's commands: sessions (start, list, attach, controls, messages, answers, history)
// and the files handed to a chat.
#include "agents/chat_controls.hpp"
#include "agents/chat_out.hpp"
#include "agents/chat_send.hpp"
#include "agents/chat_start.hpp"
#include "agents/claude_conversation.hpp"
#include "agents/claude_history.hpp"
#include "agents/conversation_id.hpp"
#include "agents/transcript.hpp"
#include "state/app_state.hpp"
#include "chat_files/add_dir_args.hpp"
#include "chat_files/handoff.hpp"
#include "chat_files/recent_files.hpp"
#include "commands/agent_args.hpp"
#include "commands/areas.hpp"
#include "workspace/paths.hpp"

namespace zuvo::commands {

namespace {

using namespace zuvo::agents;
namespace fs = std::filesystem;

// json and ordered_json are different types, so each value is written out as text and parsed
// again. The order of the list is kept, and an empty list gives [] because `out` starts as an
// array, not as null.
nlohmann::ordered_json json_list(const std::vector<nlohmann::json>& values) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  // The answer type keeps key order; these values have none of their own to keep.
  for (const auto& value : values) out.push_back(nlohmann::ordered_json::parse(value.dump()));
  return out;
}

Reply info_reply(const Result<ChatSessionInfo>& info) {
  if (!info) return Reply::error(info.error());
  return Reply::success(to_json(*info));
}

// Every argument is read before the sink is made, so a bad one fails without chat_out_thread_spawn
// having run. The sink goes into the start call itself, so the session has it from the beginning.
Reply agent_chat_start_command(CommandContext& ctx) {
  LaunchRequest request;
  request.agent_id = ctx.arg<std::string>("agentId");
  request.cwd = ctx.optional_arg<std::string>("cwd");
  read_launch_options(ctx, request);
  auto channel = ctx.channel_arg();
  auto& state = ctx.state();
  ChatStartExtras extras;
  extras.sink = chat_out_thread_spawn(std::move(channel));
  return info_reply(chat_session_start(launch_context(state), *state.chats, request, std::move(extras)));
}

Reply agent_chat_list_command(CommandContext& ctx) {
  // Starts as an array so that no sessions at all are answered as [] and not as null.
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& info : chat_sessions_list(*ctx.state().chats)) out.push_back(to_json(info));
  return Reply::success(std::move(out));
}

// The view gets its chat in two parts: the reply holds the session's meta and its replay events in
// order, and the channel, wrapped in a sink, is handed over for what follows. When the attach
// fails, TRY answers with its error and no replay is built.
Reply agent_chat_attach_command(CommandContext& ctx) {
  auto id = ctx.arg<std::uint32_t>("id");
  auto sink = chat_out_thread_spawn(ctx.channel_arg());
  auto snapshot = TRY(chat_attach(*ctx.state().chats, id, std::move(sink)));
  nlohmann::ordered_json replay = nlohmann::ordered_json::array();
  for (const auto& event : snapshot.replay) replay.push_back(to_json(event));
  nlohmann::ordered_json meta = to_json(snapshot.meta);
  return Reply::success({{"meta", std::move(meta)}, {"replay", std::move(replay)}});
}

Reply agent_chat_detach_command(CommandContext& ctx) {
  auto id = ctx.arg<std::uint32_t>("id");
  // An id without a session is passed over and still answered with success, so a view may detach
  // after its chat is gone. The session itself is not removed from the registry here.
  if (auto session = stream_session_get(*ctx.state().chats, id)) stream_detach_sink(*(*session)->shared);
  return Reply::success();
}

// Nothing is sent until each image has the right shape and the text has passed its check, so a
// refused message is refused as a whole. Absent images and documents count as empty lists.
Reply agent_chat_send_command(CommandContext& ctx) {
  auto id = ctx.arg<std::uint32_t>("id");
  auto text = ctx.arg<std::string>("text");
  auto images_json = ctx.optional_arg<std::vector<nlohmann::json>>("images").value_or(std::vector<nlohmann::json>{});
  auto documents = ctx.optional_arg<std::vector<std::string>>("documents").value_or(std::vector<std::string>{});
  std::vector<ChatImage> images;
  for (const auto& image : images_json) {
    // The contains() tests must come before the [] reads: on a const json object, [] with a
    // missing key is undefined behaviour. Only the types are checked, so the picture data itself
    // is passed on unread.
    if (!image.is_object() || !image.contains("mediaType") || !image["mediaType"].is_string() ||
        !image.contains("data") || !image["data"].is_string()) {
      ctx.fail_arg("images", "invalid type: " + detail::describe_json(image) + ", expected struct ChatImage");
    }
    images.push_back({image["mediaType"].get<std::string>(), image["data"].get<std::string>()});
  }
  TRY(chat_text_check(text));
  auto& state = ctx.state();
  auto folders = chat_send_folders(state.data_dir, state.workspace.roots());
  return reply(chat_send_blocking(*state.chats, id, text, std::move(images), documents, folders));
}

Reply agent_chat_answer_command(CommandContext& ctx) {
  auto id = ctx.arg<std::uint32_t>("id");
  auto request_id = ctx.arg<std::string>("requestId");
  auto allow = ctx.arg<bool>("allow");
  auto always = ctx.arg<bool>("always");
  auto message = ctx.optional_arg<std::string>("message");
  return reply(chat_answer(*ctx.state().chats, id, request_id, allow, always, message));
}

Reply agent_chat_pending_command(CommandContext& ctx) {
  auto id = ctx.arg<std::uint32_t>("id");
  auto pending = TRY(chat_pending(*ctx.state().chats, id));
  return Reply::success(json_list(pending));
}

// Makes a handler out of an operation that needs just the registry and a session id. The operation
// is a template argument, so each instance is a plain function that fits the binding table:
// session_command<chat_clear> reads "id" and calls chat_clear with it.
template <Status (*Operation)(ChatRegistry&, std::uint32_t)>
Reply session_command(CommandContext& ctx) {
  auto id = ctx.arg<std::uint32_t>("id");
  return reply(Operation(*ctx.state().chats, id));
}

// The user's Stop.
Status stop_by_user(ChatRegistry& registry, std::uint32_t id) { return stream_session_stop(registry, id, "by you"); }

Reply agent_chat_set_model_command(CommandContext& ctx) {
  auto id = ctx.arg<std::uint32_t>("id");
  auto model = ctx.optional_arg<std::string>("model");
  return reply(chat_set_model(*ctx.state().chats, id, std::move(model)));
}

Reply agent_chat_set_mode_command(CommandContext& ctx) {
  auto id = ctx.arg<std::uint32_t>("id");
  // Unknown names have already failed in mode_arg, so an empty mode means that the front end gave
  // none, and chat_set_mode receives it that way.
  auto mode = mode_arg(ctx);
  return reply(chat_set_mode(*ctx.state().chats, id, mode));
}

Reply agent_chat_set_effort_command(CommandContext& ctx) {
  auto id = ctx.arg<std::uint32_t>("id");
  auto effort = effort_arg(ctx);
  return reply(chat_set_effort(*ctx.state().chats, id, effort));
}

// The chat registry and the agents' browser use each keep something under this id, so both have to
// be told.
Reply agent_chat_remove_command(CommandContext& ctx) {
  auto id = ctx.arg<std::uint32_t>("id");
  chat_remove(*ctx.state().chats, id);
  // Its token ends with it: a later call with it is refused like an unknown one.
  ctx.state().agent_browser->forget_session(id);
  return Reply::success();
}

// Reads the lines of a past conversation from one of two places: "codex" has a file of our own
// below the data folder, and any other agent is looked up in Claude's configuration folder.
// `before` goes to either reader unchanged.
Reply agent_chat_history_command(CommandContext& ctx) {
  auto cwd = ctx.optional_arg<std::string>("cwd");
  auto conversation = ctx.arg<std::string>("conversationId");
  auto before = ctx.optional_arg<std::uint64_t>("beforeMs");
  auto agent = ctx.optional_arg<std::string>("agentId");
  // Has to stay ahead of the path built below, because the id becomes part of a file name. The
  // length is checked in addition to is_conversation_id: a text such as "../x" already fails by
  // having 4 characters instead of 36.
  if (conversation.size() != 36 || !is_conversation_id(conversation)) {
    return Reply::error(CommandError::invalid_input("not a conversation id: " + conversation));
  }
  auto& state = ctx.state();
  Result<std::vector<nlohmann::json>> lines = std::vector<nlohmann::json>{};
  // An absent agent compares unequal to "codex" and so takes the Claude branch.
  if (agent == "codex") {
    auto file = state.data_dir / "chats" / "codex" / (conversation + ".jsonl");
    lines = transcript_read_own(file, before);
  } else {
    auto folder = TRY(workspace::default_cwd(state.workspace, cwd));
    auto config = claude_config_dir();
    // Without a Claude configuration folder there is no history to read, which is an empty list
    // and not an error. The working folder is resolved first, so a bad `cwd` is still reported.
    if (!config) return Reply::success(nlohmann::ordered_json::array());
    lines = transcript_read_claude(*config, folder, conversation, before);
  }
  if (!lines) return Reply::error(lines.error());
  return Reply::success(json_list(*lines));
}

Reply chat_file_save_text_command(CommandContext& ctx) {
  auto name = ctx.arg<std::string>("name");
  auto text = ctx.arg<std::string>("text");
  // The check runs before anything is written, so a refused text leaves no file in the store.
  TRY(chat_files::chat_save_text_check(text));
  auto store = chat_files::chat_file_store_dir(ctx.state().data_dir);
  auto written = TRY(chat_files::chat_file_save_text(store, name, text));
  // The reply is only the path as text, while the two commands below answer with a whole ChatFile
  // object.
  return Reply::success(workspace::path_text(written));
}

// Shared by the commands that take a file by path and by bytes, so the front end reads one form of
// answer from both.
Reply file_reply(const Result<chat_files::ChatFile>& file) {
  if (!file) return Reply::error(file.error());
  return Reply::success(to_json(*file));
}

Reply chat_file_from_path_command(CommandContext& ctx) {
  auto path = ctx.arg<std::string>("path");
  auto store = chat_files::chat_file_store_dir(ctx.state().data_dir);
  auto roots = ctx.state().workspace.roots();
  return file_reply(chat_files::chat_file_from_path(store, roots, path));
}

Reply chat_file_put_command(CommandContext& ctx) {
  // The file travels as the raw body of the request, which leaves no place for a JSON argument;
  // its name therefore comes in a header. This test also guards the dereference of the body below.
  if (!ctx.raw_body()) return Reply::error(CommandError::invalid_input("the file's bytes did not come"));
  auto name = chat_files::chat_put_name(ctx.header("x-zuvo-name"));
  auto store = chat_files::chat_file_store_dir(ctx.state().data_dir);
  const std::string& bytes = *ctx.raw_body();
  return file_reply(chat_files::chat_file_put(store, name, bytes));
}

Reply chat_recent_files_command(CommandContext& ctx) {
  // An absent limit goes through recent_files_limit too, so the number used is settled in one
  // place.
  auto limit = chat_files::recent_files_limit(ctx.optional_arg<std::uint64_t>("limit"));
  auto files = chat_files::recent_user_files(limit);
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& file : files) out.push_back(chat_files::to_json(file));
  return Reply::success(std::move(out));
}

// Interrupt, clear and stop share the session_command template. Stop goes through stop_by_user
// because stream_session_stop takes a third argument, which the template's signature has no room
// for.
constexpr Binding kChatBindings[] = {
    {"agent_chat_start", agent_chat_start_command},
    {"agent_chat_list", agent_chat_list_command},
    {"agent_chat_attach", agent_chat_attach_command},
    {"agent_chat_detach", agent_chat_detach_command},
    {"agent_chat_send", agent_chat_send_command},
    {"agent_chat_answer", agent_chat_answer_command},
    {"agent_chat_pending", agent_chat_pending_command},
    {"agent_chat_interrupt", session_command<chat_interrupt>},
    {"agent_chat_clear", session_command<chat_clear>},
    {"agent_chat_set_model", agent_chat_set_model_command},
    {"agent_chat_set_mode", agent_chat_set_mode_command},
    {"agent_chat_set_effort", agent_chat_set_effort_command},
    {"agent_chat_stop", session_command<stop_by_user>},
    {"agent_chat_remove", agent_chat_remove_command},
    {"agent_chat_history", agent_chat_history_command},
    {"chat_file_save_text", chat_file_save_text_command},
    {"chat_file_from_path", chat_file_from_path_command},
    {"chat_file_put", chat_file_put_command},
    {"chat_recent_files", chat_recent_files_command},
};

}  // namespace

std::span<const Binding> chat_commands() { return kChatBindings; }

}  // namespace zuvo::commands
