#include "agents/stream_session.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "agents/stream_message.hpp"
#include "common/json_depth.hpp"
#include "common/text.hpp"
#include "common/utf8.hpp"
#include "platform/named_thread.hpp"
#include "platform/write_all.hpp"

namespace zuvo::agents {

namespace {

constexpr std::uint64_t kStderrEventLimit = 65536;
constexpr std::size_t kLastStderrChars = 300;

// The state of one session's reader thread.
struct Reader {
  std::shared_ptr<ChatSession> session;
  std::string init_request_id;
  std::optional<std::string> first_task;
  platform::UniqueFd stdout_fd;
  ChatExitCallback on_exit;
  // When the output being handled was read: one clock reading for all the lines of a read.
  std::uint64_t read_ms = 0;

  void handle_line(std::string_view raw) {
    auto line = trim_ascii_space(raw);
    if (line.empty()) return;
    SessionShared& shared = *session->shared;
    auto message = json_parse_bounded(line);
    // The parser takes only well-formed UTF-8, as `is_valid_utf8` does, so a line that parses
    // needs no repair and is not scanned for it; a line that does not is read again repaired, and
    // only a line that is not UTF-8 is copied for that.
    std::string repaired;
    if (!message && !is_valid_utf8(line)) {
      repaired = repair_utf8(line);
      line = repaired;
      message = json_parse_bounded(line);
    }
    if (!message) {
      stream_emit(shared, ChatEvent::stderr_line(agent_line_refusal(message.error(), line)), true);
      return;
    }
    auto outcome = stream_json_handle(shared, std::move(*message), init_request_id, line, read_ms);
    if (!outcome.init_answer) return;
    if (outcome.init_error) {
      // The agent refused to start: its reason is shown and the session ends.
      stream_emit(shared, ChatEvent::stderr_line(*outcome.init_error + "\n"), true);
      session->child->kill();
      return;
    }
    // Without a payload the agent still runs: the first task goes out with `info` left empty.
    if (auto task = std::exchange(first_task, std::nullopt)) {
      std::optional<std::string> conversation;
      {
        std::lock_guard lock(shared.info_mutex);
        conversation = shared.info.conversation_id;
      }
      (void)stream_write_line(*session, stream_user_line(*task, {}, conversation));
      std::lock_guard lock(shared.info_mutex);
      shared.info.last_input_ms = static_cast<std::uint64_t>(now_ms());
    }
  }

  void run() {
    read_agent_lines(
        stdout_fd.get(), kOutputBuffer, kOutputLineCap, session->child.get(),
        [this](std::string_view line) { handle_line(line); },
        [this] { read_ms = static_cast<std::uint64_t>(now_ms()); });
    stdout_fd.reset();
    auto code = session->child->wait_and_reap();
    SessionShared& shared = *session->shared;
    std::optional<std::string> stopped_by;
    {
      std::lock_guard lock(session->process_mutex);
      session->process.reset();
    }
    {
      std::lock_guard lock(shared.pending_mutex);
      shared.pending.clear();
    }
    {
      std::lock_guard lock(shared.info_mutex);
      shared.info.running = false;
      shared.info.exit_code = code;
      shared.info.state = ChatState::Exited;
      stopped_by = shared.info.stopped_by;
    }
    stream_emit(shared, ChatEvent::state_change(ChatState::Exited), false);
    stream_emit(shared, ChatEvent::exit(code, std::move(stopped_by)), true);
    if (on_exit) on_exit(code);
  }
};

}  // namespace

void stream_stderr_loop(SessionShared& shared, int fd) {
  read_agent_lines(fd, kStderrBuffer, kOutputLineCap, nullptr, [&shared](std::string_view raw) {
    std::string line = repair_utf8(raw);
    bool emit;
    {
      std::lock_guard lock(shared.events_mutex);
      auto& events = shared.events;
      events.stderr_bytes += raw.size();
      auto trimmed = trim_ascii_space(line);
      if (!trimmed.empty()) events.last_stderr = first_chars(trimmed, kLastStderrChars);
      emit = events.stderr_bytes <= kStderrEventLimit;
    }
    if (emit) stream_emit(shared, ChatEvent::stderr_line(std::move(line)), true);
  });
}

ChatSessionInfo session_info_of(std::uint32_t id, const StreamSpawnSpec& launch, ChatState state) {
  ChatSessionInfo info;
  info.id = id;
  info.agent_id = launch.agent_id;
  info.title = launch.title;
  info.cwd = repair_utf8(launch.cwd.string());
  info.program = repair_utf8(launch.program.string());
  info.started_ms = static_cast<std::uint64_t>(now_ms());
  info.state = state;
  info.conversation_id = launch.conversation_id;
  info.launch_outcome = launch.launch_outcome;
  info.profile_id = launch.profile_id;
  info.worktree_id = launch.worktree_id;
  return info;
}

Result<ChatSessionInfo> stream_session_spawn(ChatRegistry& registry, std::uint32_t id, StreamSpawnSpec launch,
                                             ChatSink sink) {
  auto started = spawn_agent(launch.program, launch.args, launch.cwd, launch.env);
  if (!started) {
    return fail(CommandError::terminal(
        fmt::format("could not start {}: {}", repair_utf8(launch.program.string()), std::strerror(started.error()))));
  }
  auto child = std::make_shared<platform::OwnedChild>(started->pid);
  // Until the threads own the agent, any failure ends it here.
  auto abandon = [&](const std::shared_ptr<ChatSession>& session) {
    child->kill();
    (void)child->wait_and_reap();
    if (session) chat_session_unregister(registry, id, session.get());
  };

  ChatSessionInfo info = session_info_of(id, launch, ChatState::Starting);
  info.args = launch.args;
  info.pid = static_cast<std::uint32_t>(started->pid);
  if (launch.first_task) info.last_input_ms = info.started_ms;

  auto shared = std::make_shared<SessionShared>();
  shared->info = info;
  shared->events.sink = std::move(sink);
  shared->events.observer = std::move(launch.observer);
  auto session = std::make_shared<ChatSession>();
  session->shared = shared;
  session->process.emplace(StreamProcess{std::move(started->stdin_fd)});
  session->child = child;
  chat_session_register(registry, id, session);

  Reader reader{session, next_control_request_id(registry), std::move(launch.first_task),
                std::move(started->stdout_fd), std::move(launch.on_exit)};
  nlohmann::json initialize{{"type", "control_request"},
                            {"request_id", reader.init_request_id},
                            {"request", {{"subtype", "initialize"}}}};
  if (auto written = stream_write_line(*session, compact_json(initialize) + "\n"); !written) {
    abandon(session);
    return fail(written.error());
  }
  auto stderr_fd = std::make_shared<platform::UniqueFd>(std::move(started->stderr_fd));
  if (auto thread = platform::start_named_thread(fmt::format("zuvo-serr-{}", id),
                                                 [shared, stderr_fd] { stream_stderr_loop(*shared, stderr_fd->get()); });
      !thread) {
    abandon(session);
    return fail(thread.error());
  }
  auto owned = std::make_shared<Reader>(std::move(reader));
  if (auto thread = platform::start_named_thread(fmt::format("zuvo-sread-{}", id), [owned] { owned->run(); });
      !thread) {
    abandon(session);
    return fail(thread.error());
  }
  return info;
}

Status stream_write_line(ChatSession& session, std::string_view line) {
  std::lock_guard lock(session.process_mutex);
  if (!session.process || !session.process->stdin_fd) return fail(CommandError::terminal("the agent is not running"));
  if (auto wrote = platform::write_all(session.process->stdin_fd.get(), line); !wrote) {
    return fail(CommandError::terminal(fmt::format("could not write to the agent: {}", std::strerror(wrote.error()))));
  }
  return {};
}

Status stream_json_send_user(ChatSession& session, std::string_view text, const std::vector<ChatAttachment>& images) {
  SessionShared& shared = *session.shared;
  std::optional<std::string> conversation;
  {
    std::lock_guard lock(shared.info_mutex);
    conversation = shared.info.conversation_id;
  }
  // Working before the line goes: the agent's answer to it (a question, the turn's end) comes back on
  // the reader's thread and may be handled before this one runs again; it must not be overwritten.
  bool began = stream_change_state(shared, ChatState::Idle, ChatState::Working);
  if (auto written = stream_write_line(session, stream_user_line(text, images, conversation)); !written) {
    if (began) (void)stream_change_state(shared, ChatState::Working, ChatState::Idle);
    return written;
  }
  {
    std::lock_guard lock(shared.info_mutex);
    shared.info.last_input_ms = static_cast<std::uint64_t>(now_ms());
  }
  return {};
}

std::string permission_response_line(std::string_view request_id, const nlohmann::json& request, bool allow,
                                     bool always, const std::optional<std::string>& message) {
  auto field = [&request](const char* key, nlohmann::json fallback) {
    auto found = request.is_object() ? request.find(key) : request.end();
    return request.is_object() && found != request.end() ? *found : fallback;
  };
  nlohmann::json decision{{"behavior", allow ? "allow" : "deny"}, {"toolUseID", field("tool_use_id", nullptr)}};
  if (allow) {
    decision["updatedInput"] = field("input", nlohmann::json::object());
    if (auto suggestions = field("permission_suggestions", nullptr);
        always && suggestions.is_array() && !suggestions.empty()) {
      decision["updatedPermissions"] = std::move(suggestions);
    }
  } else {
    decision["message"] = message.value_or("The user declined this in ZUVOFORGE.");
  }
  nlohmann::json line{
      {"type", "control_response"},
      {"response", {{"subtype", "success"}, {"request_id", std::string(request_id)}, {"response", std::move(decision)}}}};
  return compact_json(line) + "\n";
}

Status stream_answer_permission(ChatSession& session, const std::string& request_id, bool allow, bool always,
                                const std::optional<std::string>& message) {
  SessionShared& shared = *session.shared;
  nlohmann::json request;
  {
    std::lock_guard lock(shared.pending_mutex);
    auto found = shared.pending.find(request_id);
    if (found == shared.pending.end()) return fail(CommandError::invalid_input("that question is no longer open"));
    request = std::move(found->second);
    shared.pending.erase(found);
  }
  if (auto written = stream_write_line(session, permission_response_line(request_id, request, allow, always, message));
      !written) {
    return written;
  }
  {
    std::lock_guard lock(shared.pending_mutex);
    if (!shared.pending.empty()) return {};
  }
  // Only a session still waiting for answers goes back to work: the agent may already have
  // finished the turn (a result moved it to "idle") before this line runs.
  (void)stream_change_state(shared, ChatState::NeedsAnswer, ChatState::Working);
  return {};
}

Status stream_control_request(ChatRegistry& registry, std::uint32_t id, nlohmann::json request) {
  auto session = stream_session_get(registry, id);
  if (!session) return fail(session.error());
  nlohmann::json line{
      {"type", "control_request"}, {"request_id", next_control_request_id(registry)}, {"request", std::move(request)}};
  return stream_write_line(**session, compact_json(line) + "\n");
}

}  // namespace zuvo::agents
