#include "agents/codex_session.hpp"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "agents/chat_event.hpp"
#include "agents/codex_translate.hpp"
#include "agents/conversation_id.hpp"
#include "agents/stream_message.hpp"
#include "agents/transcript.hpp"
#include "common/json_depth.hpp"
#include "common/text.hpp"
#include "common/utf8.hpp"
#include "platform/named_thread.hpp"

namespace zuvo::agents {

namespace {

using nlohmann::json;

constexpr auto kStderrWait = std::chrono::milliseconds(500);
constexpr auto kStderrTick = std::chrono::milliseconds(10);

std::optional<std::string> conversation_of(SessionShared& shared) {
  std::lock_guard lock(shared.info_mutex);
  return shared.info.conversation_id;
}

json error_result(const std::string& text, std::uint64_t duration_ms) {
  return {{"type", "result"},
          {"subtype", "error_during_execution"},
          {"is_error", true},
          {"errors", json::array({text})},
          {"duration_ms", duration_ms}};
}

void write_prompt(int fd, const std::string& prompt) {
  std::string_view left(prompt);
  while (!left.empty()) {
    ssize_t wrote = ::write(fd, left.data(), left.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;  // the turn ends whatever Codex read
    left.remove_prefix(static_cast<std::size_t>(wrote));
  }
}

Status codex_turn_spawn(const std::shared_ptr<ChatSession>& session, CodexTurnState& codex, std::string_view text,
                        const std::vector<ChatAttachment>& images);

// The body of a turn's thread: reads Codex's events, then ends the turn and starts the next
// queued one.
void codex_turn_loop(std::shared_ptr<ChatSession> session, std::shared_ptr<platform::OwnedChild> child,
                     std::shared_ptr<std::atomic<bool>> stderr_done, platform::UniqueFd out) {
  SessionShared& shared = *session->shared;
  auto& codex_state = *session->codex;
  CodexTranslateState translate;
  translate.id_prefix = new_uuid().substr(0, 8);
  translate.turn_start_ms = static_cast<std::uint64_t>(now_ms());

  read_agent_lines(out.get(), kOutputBuffer, kOutputLineCap, child.get(), [&](std::string_view raw) {
    std::string text = repair_utf8(raw);
    auto line = trim_ascii_space(text);
    if (line.empty()) return;
    auto bounded = json_parse_bounded(line);
    if (!bounded) {
      stream_emit(shared, ChatEvent::stderr_line(agent_line_refusal(bounded.error(), line)), true);
      return;
    }
    auto& event = *bounded;
    auto messages = codex_event_translate(event, translate, static_cast<std::uint64_t>(now_ms()));
    if (messages.empty()) return;
    std::lock_guard lock(codex_state.mutex);
    for (auto& message : messages) stream_line_process(shared, codex_state.state, std::move(message));
  });
  out.reset();
  auto code = child->wait_and_reap();
  for (auto waited = std::chrono::milliseconds(0); !stderr_done->load() && waited < kStderrWait; waited += kStderrTick) {
    std::this_thread::sleep_for(kStderrTick);
  }

  std::lock_guard lock(codex_state.mutex);
  auto& codex = codex_state.state;
  if (codex.turn) remove_saved_files(codex.turn->images);
  codex.turn.reset();
  {
    std::lock_guard info_lock(shared.info_mutex);
    shared.info.pid.reset();
  }
  if (codex.stopped) {
    stream_mark_exited(shared, codex);
    return;
  }
  if (!translate.turn_finished) {
    auto now = static_cast<std::uint64_t>(now_ms());
    auto duration = now > translate.turn_start_ms ? now - translate.turn_start_ms : 0;
    if (!codex.interrupted) {
      std::string last;
      {
        std::lock_guard events_lock(shared.events_mutex);
        last = shared.events.last_stderr;
      }
      std::string text = code ? fmt::format("Codex exited with code {} before finishing the turn", *code)
                              : std::string("Codex ended before finishing the turn");
      if (!last.empty()) text += ": " + last;
      stream_line_process(shared, codex, error_result(text, duration));
    } else {
      stream_line_process(shared, codex, stream_user_message("[Request interrupted by user]", {}, std::string()));
      stream_line_process(shared, codex,
                          {{"type", "result"}, {"subtype", "interrupted"}, {"is_error", false}, {"duration_ms", duration}});
    }
    stream_set_state(shared, ChatState::Idle);
  }
  codex.interrupted = false;
  while (!codex.queue.empty()) {
    auto entry = std::move(codex.queue.front());
    codex.queue.pop_front();
    if (entry.reset) {
      stream_conversation_reset(shared, codex);
      continue;
    }
    if (auto started = codex_turn_spawn(session, codex, entry.text, entry.images); started) {
      transcript_record(shared, codex, stream_user_message(entry.text, entry.images, conversation_of(shared)));
      return;
    } else {
      remove_saved_files(saved_paths(entry.images));
      stream_line_process(shared, codex, error_result(started.error().message(), 0));
    }
  }
}

Status codex_turn_spawn(const std::shared_ptr<ChatSession>& session, CodexTurnState& codex, std::string_view text,
                        const std::vector<ChatAttachment>& images) {
  SessionShared& shared = *session->shared;
  std::uint32_t id;
  std::optional<std::string> conversation;
  {
    std::lock_guard lock(shared.info_mutex);
    id = shared.info.id;
    conversation = shared.info.conversation_id;
  }
  auto image_files = saved_paths(images);
  auto args = codex_turn_args(conversation, image_files, codex.options);
  auto started = spawn_agent(codex.program, args, codex.cwd, codex.options.env);
  if (!started) {
    return fail(CommandError::terminal(
        fmt::format("could not start {}: {}", repair_utf8(codex.program.string()), std::strerror(started.error()))));
  }
  auto child = std::make_shared<platform::OwnedChild>(started->pid);
  // Until the turn's threads own the process, a failure ends it here and nothing of the turn stays.
  auto abandon = [&child](CommandError error) -> Status {
    child->kill();
    (void)child->wait_and_reap();
    return fail(std::move(error));
  };
  {
    std::lock_guard lock(shared.events_mutex);
    shared.events.stderr_bytes = 0;
    shared.events.last_stderr.clear();
  }
  std::string prompt = codex.options.plan_note ? *codex.options.plan_note + "\n\n" + std::string(text) : std::string(text);
  auto stdin_fd = std::make_shared<platform::UniqueFd>(std::move(started->stdin_fd));
  if (auto thread = platform::start_named_thread(fmt::format("zuvo-cprompt-{}", id),
                                                 [stdin_fd, prompt = std::move(prompt)] {
                                                   write_prompt(stdin_fd->get(), prompt);
                                                   stdin_fd->reset();
                                                 });
      !thread) {
    return abandon(thread.error());
  }
  auto stderr_done = std::make_shared<std::atomic<bool>>(false);
  auto stderr_fd = std::make_shared<platform::UniqueFd>(std::move(started->stderr_fd));
  auto shared_ptr = session->shared;
  if (auto thread = platform::start_named_thread(fmt::format("zuvo-cerr-{}", id),
                                                 [shared_ptr, stderr_fd, stderr_done] {
                                                   stream_stderr_loop(*shared_ptr, stderr_fd->get());
                                                   stderr_fd->reset();
                                                   stderr_done->store(true);
                                                 });
      !thread) {
    return abandon(thread.error());
  }
  auto stdout_fd = std::make_shared<platform::UniqueFd>(std::move(started->stdout_fd));
  // Working before the turn's reader runs: a turn that ends at once moves the state on from there,
  // and must not be overwritten afterwards.
  stream_set_state(shared, ChatState::Working);
  if (auto thread = platform::start_named_thread(fmt::format("zuvo-cturn-{}", id),
                                                 [session, child, stderr_done, stdout_fd] {
                                                   codex_turn_loop(session, child, stderr_done, std::move(*stdout_fd));
                                                 });
      !thread) {
    (void)stream_change_state(shared, ChatState::Working, ChatState::Idle);
    return abandon(thread.error());
  }
  {
    std::lock_guard lock(shared.info_mutex);
    shared.info.pid = static_cast<std::uint32_t>(started->pid);
    shared.info.args = args;
  }
  codex.turn = CodexTurn{std::move(image_files), child};
  codex.interrupted = false;
  return {};
}

}  // namespace

std::vector<std::string> codex_turn_args(const std::optional<std::string>& conversation_id,
                                         const std::vector<std::filesystem::path>& images,
                                         const CodexExecOptions& options) {
  std::vector<std::string> args{"exec"};
  if (conversation_id) {
    args.push_back("resume");
    args.push_back(*conversation_id);
  }
  if (!images.empty()) {
    std::string joined = "--image=";
    for (std::size_t i = 0; i < images.size(); ++i) joined += (i ? "," : "") + repair_utf8(images[i].string());
    args.push_back(std::move(joined));
  }
  args.push_back("--json");
  args.push_back("--skip-git-repo-check");
  if (options.model) args.push_back("--model=" + *options.model);
  if (options.effort) args.push_back("--config=model_reasoning_effort=" + *options.effort);
  if (options.sandbox) args.push_back("--config=sandbox_mode=\"" + *options.sandbox + "\"");
  args.push_back("--config=approval_policy=\"never\"");
  args.insert(args.end(), options.extra_args.begin(), options.extra_args.end());
  args.push_back("-");
  return args;
}

Result<ChatSessionInfo> codex_session_start(ChatRegistry& registry, std::uint32_t id, StreamSpawnSpec launch,
                                            CodexExecOptions options, json info, ChatSink sink) {
  auto session = std::make_shared<ChatSession>();
  session->shared = std::make_shared<SessionShared>();
  auto& record = session->shared->info;
  record = session_info_of(id, launch, ChatState::Idle);
  record.info = std::move(info);
  session->shared->events.sink = std::move(sink);
  session->shared->events.observer = std::move(launch.observer);
  session->codex = std::make_unique<CodexSessionState>();
  auto& codex = session->codex->state;
  codex.program = launch.program;
  codex.cwd = launch.cwd;
  codex.options = std::move(options);
  codex.on_exit = std::move(launch.on_exit);
  chat_session_register(registry, id, session);
  if (launch.first_task) {
    if (auto sent = codex_send_turn(session, *launch.first_task, {}); !sent) {
      chat_session_unregister(registry, id, session.get());
      return fail(sent.error());
    }
  }
  std::lock_guard lock(session->shared->info_mutex);
  return session->shared->info;
}

Status stream_session_send(ChatRegistry& registry, std::uint32_t id, std::string_view text,
                           std::vector<ChatAttachment> images) {
  auto session = stream_session_get(registry, id);
  if (!session) return fail(session.error());
  if (!(*session)->codex) return stream_json_send_user(**session, text, images);
  return codex_send_turn(*session, text, std::move(images));
}

Status codex_send_turn(const std::shared_ptr<ChatSession>& session, std::string_view text,
                       std::vector<ChatAttachment> images) {
  if (!session->codex) return fail(CommandError::terminal("not a Codex session"));
  SessionShared& shared = *session->shared;
  std::lock_guard lock(session->codex->mutex);
  auto& codex = session->codex->state;
  if (codex.stopped) return fail(CommandError::terminal("the agent is not running"));
  auto message = stream_user_message(text, images, conversation_of(shared));
  if (!codex.turn) {
    if (auto started = codex_turn_spawn(session, codex, text, images); !started) return started;
    stream_line_process(shared, codex, std::move(message));
  } else {
    codex.queue.push_back(QueuedCodexMessage{std::string(text), std::move(images), false});
    stream_json_handle(shared, std::move(message), {});
  }
  std::lock_guard info_lock(shared.info_mutex);
  shared.info.last_input_ms = static_cast<std::uint64_t>(now_ms());
  return {};
}

void codex_interrupt(ChatSession& session) {
  if (!session.codex) return;
  std::lock_guard lock(session.codex->mutex);
  auto& codex = session.codex->state;
  if (!codex.turn) return;
  stream_process_kill(*codex.turn->process);
  codex.interrupted = true;
}

Status codex_clear(ChatSession& session) {
  if (!session.codex) return fail(CommandError::terminal("not a Codex session"));
  std::lock_guard lock(session.codex->mutex);
  auto& codex = session.codex->state;
  if (codex.stopped) return fail(CommandError::terminal("the agent is not running"));
  if (codex.turn) {
    codex.queue.push_back(QueuedCodexMessage{{}, {}, true});
  } else {
    stream_conversation_reset(*session.shared, codex);
  }
  return {};
}

}  // namespace zuvo::agents
