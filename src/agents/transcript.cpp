/*
 * Keeps a conversation as JSON lines in a file named by its id. Messages are stamped and queued in
 * the Codex state, and the queue is appended as soon as the session has a valid conversation id. A
 * reset drops both the id and the queue, and the reader collects the newest lines back into file
 * order.
 */
#include "agents/transcript.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>

#include "agents/conversation_id.hpp"
#include "agents/jsonl_tail.hpp"
#include "agents/stream_message.hpp"
#include "common/json_depth.hpp"
#include "platform/unique_fd.hpp"
#include "platform/write_all.hpp"

namespace zuvo::agents {

namespace {

using nlohmann::json;

// The type is tried first; a message of another type, or with none, still counts when its subtype
// marks it as a note.
bool is_recorded(const json& message) {
  if (!message.is_object()) return false;
  auto type = message.find("type");
  if (type != message.end() && type->is_string()) {
    const auto& text = type->get_ref<const std::string&>();
    if (text == "user" || text == "assistant" || text == "result") return true;
  }
  auto subtype = message.find("subtype");
  return subtype != message.end() && subtype->is_string() && subtype->get_ref<const std::string&>() == "zuvo_note";
}

// Appends `text` to `file` in one write; the system's description of a failure.
std::optional<std::string> append_text(const std::filesystem::path& file, const std::string& text) {
  std::error_code made;
  std::filesystem::create_directories(file.parent_path(), made);
  if (made) return made.message();
  // O_APPEND puts the text at the file's current end; the 0600 mode applies only when this call
  // creates the file.
  platform::UniqueFd fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  if (!fd) return std::strerror(errno);
  if (auto wrote = platform::write_all(fd.get(), text); !wrote) return std::strerror(wrote.error());
  return std::nullopt;
}

// Accepts integers from zero up, whether held as signed or unsigned: 5 gives 5, while -5, 5.0 and
// "5" give nothing.
std::optional<std::uint64_t> unsigned_stamp(const json& value) {
  if (!value.is_object()) return std::nullopt;
  auto stamp = value.find("timestampMs");
  if (stamp == value.end() || !stamp->is_number_integer()) return std::nullopt;
  if (stamp->is_number_unsigned()) return stamp->get<std::uint64_t>();
  auto signed_value = stamp->get<std::int64_t>();
  return signed_value >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(signed_value)) : std::nullopt;
}

}  // namespace

void transcript_record(SessionShared& shared, CodexTurnState& codex, json message) {
  if (!is_recorded(message)) return;
  // Stamped on arrival, so a message that waits for an id keeps its own time, not that of the
  // write.
  message["timestampMs"] = static_cast<std::uint64_t>(now_ms());
  codex.unwritten_messages.push_back(std::move(message));
  std::optional<std::string> conversation;
  {
    // The id is copied out so that the file is written without holding info_mutex.
    std::lock_guard lock(shared.info_mutex);
    conversation = shared.info.conversation_id;
  }
  if (!conversation || !is_conversation_id(*conversation)) return;
  std::string text;
  for (const auto& waiting : codex.unwritten_messages) text += compact_json(waiting) + "\n";
  // Emptied whether or not the append succeeds: a failure is reported, and these lines are not
  // tried again.
  codex.unwritten_messages.clear();
  if (auto failure = append_text(codex.options.transcripts / (*conversation + ".jsonl"), text)) {
    stream_emit(shared, ChatEvent::stderr_line("ZUVOFORGE could not record the conversation: " + *failure + "\n"), true);
  }
}

void stream_line_process(SessionShared& shared, CodexTurnState& codex, json message) {
  // The handling below consumes the message, so the record needs its own copy.
  json copy = message;
  stream_json_handle(shared, std::move(message), {});
  transcript_record(shared, codex, std::move(copy));
}

void stream_conversation_reset(SessionShared& shared, CodexTurnState& codex) {
  {
    // With the id gone, later messages queue for the next conversation instead of joining the old
    // file.
    std::lock_guard lock(shared.info_mutex);
    shared.info.conversation_id.reset();
  }
  codex.unwritten_messages.clear();
  stream_json_handle(shared, {{"type", "conversation_reset"}, {"trigger", "clear"}}, {});
  stream_json_handle(shared,
                     {{"type", "result"},
                      {"subtype", "success"},
                      {"is_error", false},
                      {"num_turns", 0},
                      {"local_command", "clear"}},
                     {});
  bool idle;
  {
    std::lock_guard lock(shared.info_mutex);
    idle = shared.info.state == ChatState::Idle;
  }
  if (idle) stream_emit(shared, ChatEvent::state_change(ChatState::Idle), false);
}

Result<std::vector<json>> transcript_read_own(const std::filesystem::path& file, std::optional<std::uint64_t> before_ms) {
  std::deque<json> kept;
  auto read = read_jsonl_tail(file, [&](std::string_view line) {
    auto bounded = json_parse_bounded(line);
    if (!bounded) return true;
    auto& value = *bounded;
    // With before_ms 1000, a line stamped 999 is kept; one stamped 1000 or without a usable stamp
    // is passed over.
    if (before_ms) {
      auto stamp = unsigned_stamp(value);
      if (!stamp || *stamp >= *before_ms) return true;
    }
    // Lines arrive last first, so pushing to the front restores file order. Returning false stops
    // the reading once the limit is reached; skipped lines do not count towards it.
    kept.push_front(std::move(value));
    return kept.size() < kHistoryLimit;
  });
  if (!read) return fail(read.error());
  return std::vector<json>(std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
}

}  // namespace zuvo::agents
