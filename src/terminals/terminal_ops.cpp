/*
 * Carries out commands on sessions looked up by id. Writing and resizing need a live pty and go
 * through live_handles(); the others start from terminal_get() or the registry entry itself.
 * Shared pointers are copied out under the registry lock, so the work can go on after it is
 * released, even if the entry is removed meanwhile. Killing has two stages: the program is killed
 * at once, and a delayed cleanup then ends its job and the descendants recorded beforehand.
 */
#include "terminals/terminal_ops.hpp"

#include <algorithm>
#include <thread>

#include <fmt/format.h>

#include "common/unicode_text.hpp"
#include "terminals/process_tree.hpp"

namespace zuvo::terminals {

namespace {

CommandError not_running(std::uint32_t id) { return CommandError::terminal(fmt::format("terminal {} is not running", id)); }

struct LiveHandles {
  std::shared_ptr<TerminalSession> session;
  std::shared_ptr<PtyEndpoint> master;
};

Result<LiveHandles> live_handles(TerminalRegistry& registry, std::uint32_t id) {
  std::lock_guard lock(registry.lock);
  auto it = registry.sessions.find(id);
  // An unknown id and an entry whose pty is gone give the same "not running" error.
  if (it == registry.sessions.end() || !it->second.pty) return fail(not_running(id));
  return LiveHandles{it->second.session, it->second.pty->master};
}

// Taken before any kill, while the program's tree is still whole.
std::vector<platform::ProcessRecord> record_before_kill(TerminalSession& session) {
  auto info = terminal_info_with_state(session);
  if (!info.running || !info.pid) return {};
  pid_t pid = static_cast<pid_t>(*info.pid);
  return record_descendants(std::span(&pid, 1));
}

// The cleanup may outlive its caller, so it copies everything it needs. The weak pointer keeps a
// waiting cleanup from holding the registry alive.
void start_cleanup(std::weak_ptr<TerminalRegistry> registry, std::uint32_t id, std::optional<SessionJob> job,
                   std::string target, std::vector<platform::ProcessRecord> records, AuditWrite audit) {
  auto cleanup = [=] {
    std::this_thread::sleep_for(kCleanupDelay);
    std::optional<SessionJob> current = job;
    if (auto reg = registry.lock()) {
      std::lock_guard lock(reg->lock);
      auto it = reg->sessions.find(id);
      // The entry's current job wins over the one passed in, even when it is now empty, in which
      // case no job is terminated. The passed job counts only if the entry, or the whole registry,
      // is gone.
      current = it != reg->sessions.end() ? it->second.job : job;
    }
    if (current) terminate_job(*current);
    auto killed = kill_survivors(records);
    if (killed > 0 && audit) {
      audit("terminal.kill.survivors", target, fmt::format("{} leftover process(es) terminated", killed));
    }
  };
  // If no thread can be started, the cleanup runs on the caller's thread, which then waits out the
  // 1500 ms delay as well.
  try {
    std::thread(cleanup).detach();
  } catch (const std::system_error&) {
    cleanup();  // the kill itself has happened; clean up on this thread instead
  }
}

std::string_view mouse_sequence(MouseReporting mouse) {
  switch (mouse) {
    case MouseReporting::Presses: return "\x1b[?9h";
    case MouseReporting::PressesAndReleases: return "\x1b[?1000h";
    case MouseReporting::ButtonMotion: return "\x1b[?1002h";
    case MouseReporting::AnyMotion: return "\x1b[?1003h";
    case MouseReporting::Off: return "";
  }
  return "";
}

}  // namespace

Status terminal_write_bytes(TerminalRegistry& registry, std::uint32_t id, std::string_view bytes) {
  auto live = live_handles(registry, id);
  if (!live) return fail(live.error());
  bool fresh = false;
  {
    auto now = static_cast<std::uint64_t>(now_ms());
    std::lock_guard lock(live->session->info_lock);
    // Compared with the previous input time, so this has to come before that time is overwritten.
    fresh = starts_activity(live->session->info.last_input_ms, now);
    live->session->info.last_input_ms = now;
  }
  // Announced after the info lock is released, since that lock is only to be held alone.
  if (fresh) registry.listed();
  // Written with no lock held: a program that does not read its input may block the write, and
  // that must not stall other users of the session. The input time stays updated even if the write
  // fails.
  return live->master->write_all(bytes);
}

Status terminal_resize(TerminalRegistry& registry, std::uint32_t id, std::uint16_t cols, std::uint16_t rows) {
  cols = std::max<std::uint16_t>(cols, 2);
  rows = std::max<std::uint16_t>(rows, 2);
  auto live = live_handles(registry, id);
  if (!live) return fail(live.error());
  {
    // The program answers a resize by drawing again; a drawing for the new size fed to the screen
    // model at the old one comes out wrapped and cut. The model's lock, held across both resizes,
    // keeps the program's output from the model until the model has the new size.
    std::lock_guard lock(live->session->screen_lock);
    // A failed pty resize returns before the model and the record are touched, so both keep the
    // old size.
    if (auto resized = live->master->resize(rows, cols); !resized) return resized;
    live->session->screen.resize(rows, cols);
  }
  std::lock_guard lock(live->session->info_lock);
  live->session->info.cols = cols;
  live->session->info.rows = rows;
  live->session->info.last_resize_ms = static_cast<std::uint64_t>(now_ms());
  return {};
}

Status terminal_kill(const std::shared_ptr<TerminalRegistry>& registry, std::uint32_t id, const AuditWrite& audit) {
  auto session = terminal_get(*registry, id);
  if (!session) return fail(session.error());
  // Read before the kill, because `running` may turn false afterwards, and it decides below
  // whether to audit and clean up.
  auto info = terminal_info_with_state(**session);
  auto records = record_before_kill(**session);
  std::optional<SessionJob> job;
  {
    std::lock_guard lock(registry->lock);
    auto it = registry->sessions.find(id);
    if (it != registry->sessions.end()) {
      if (it->second.pty) kill_program(*it->second.pty);
      // The entry stays in the registry after a kill; only its job is copied for the cleanup.
      job = it->second.job;
    }
  }
  // Killing a session that has already ended succeeds without an audit row or a cleanup.
  if (info.running) {
    if (audit) audit("terminal.kill", info.title, info.program);
    start_cleanup(registry, id, job, info.title, std::move(records), audit);
  }
  return {};
}

// Takes the entry out first and kills afterwards. An unknown id is ignored.
void terminal_remove(const std::shared_ptr<TerminalRegistry>& registry, std::uint32_t id, const AuditWrite& audit) {
  std::optional<std::vector<platform::ProcessRecord>> records;
  if (auto session = terminal_get(*registry, id)) records = record_before_kill(**session);
  std::optional<TerminalEntry> entry;
  {
    std::lock_guard lock(registry->lock);
    auto it = registry->sessions.find(id);
    if (it != registry->sessions.end()) {
      // Moving the entry out under the lock gives it to a single caller; a second removal of the
      // same id finds nothing and returns.
      entry = std::move(it->second);
      registry->sessions.erase(it);
    }
  }
  if (!entry) return;
  registry->listed();
  if (entry->pty) kill_program(*entry->pty);
  // Gives up the entry's share of the master; other holders, such as a write in progress, keep
  // theirs until they finish.
  entry->pty.reset();
  if (records) {
    // The entry is out of the registry, so the cleanup normally works with the job passed here. It
    // runs even with no records, as for a program that has already ended, because its job may
    // still need ending.
    start_cleanup(registry, id, entry->job, fmt::format("session {}", id), std::move(*records), audit);
  } else if (entry->job) {
    start_cleanup(registry, id, entry->job, fmt::format("session {}", id), {}, audit);
  }
}

std::vector<TerminalInfo> terminal_list(TerminalRegistry& registry) {
  std::vector<TerminalInfo> infos;
  for (const auto& session : terminal_sessions_snapshot(registry)) infos.push_back(terminal_info_with_state(*session));
  // Ids are drawn from a rising counter, so this lists older sessions first.
  std::sort(infos.begin(), infos.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  return infos;
}

Result<std::string> terminal_snapshot(TerminalRegistry& registry, std::uint32_t id) {
  auto session = terminal_get(registry, id);
  if (!session) return fail(session.error());
  std::lock_guard lock((*session)->output_lock);
  return (*session)->output.replay;
}

Result<std::vector<std::string>> terminal_screen(TerminalRegistry& registry, std::uint32_t id) {
  auto session = terminal_get(registry, id);
  if (!session) return fail(session.error());
  std::lock_guard lock((*session)->screen_lock);
  const auto& screen = (*session)->screen;
  std::vector<std::string> rows;
  for (int r = 0; r < screen.rows(); ++r) {
    std::u32string row;
    std::size_t gap = 0;
    for (int c = 0; c < screen.cols(); ++c) {
      auto cell = screen.cell(r, c);
      // A zero-width cell adds neither text nor a blank to the row.
      if (cell.width == 0) continue;
      if (cell.text.empty()) {
        // Blanks are only counted until text follows, so those at the end of a row are dropped:
        // cells "a", blank, blank, "b", blank give "a  b".
        ++gap;
        continue;
      }
      row.append(gap, U' ');
      gap = 0;
      row.append(cell.text);
    }
    // A blank row is added as an empty string, so an index in the result is still the screen row.
    rows.push_back(to_utf8(row));
  }
  return rows;
}

Result<ScreenSnapshot> terminal_screen_lines(TerminalRegistry& registry, std::uint32_t id) {
  auto session = terminal_get(registry, id);
  if (!session) return fail(session.error());
  std::lock_guard lock((*session)->screen_lock);
  return screen_snapshot((*session)->screen);
}

std::string mode_restored_replay(const std::string& replay, const ScreenModel& screen) {
  std::string out = "\x1b[0m";
  // These are the three sequences that enter the alternate screen. If the replay still holds one,
  // it makes the switch itself.
  bool switch_kept = replay.find("\x1b[?1049h") != std::string::npos ||
                     replay.find("\x1b[?1047h") != std::string::npos || replay.find("\x1b[?47h") != std::string::npos;
  // Has to come before the replay, so that its drawing lands on the alternate screen and not on
  // the normal one.
  if (screen.alternate_screen() && !switch_kept) out += "\x1b[?1049h";
  out += replay;
  // Modes are written after the replay because sequences inside it may change them; the model's
  // current state has the last word.
  const auto& modes = screen.modes();
  out += modes.keypad ? "\x1b=" : "\x1b>";
  out += modes.cursor_keys ? "\x1b[?1h" : "\x1b[?1l";
  out += modes.bracketed_paste ? "\x1b[?2004h" : "\x1b[?2004l";
  out += mouse_sequence(modes.mouse);
  if (modes.mouse_encoding == MouseEncoding::Utf8) out += "\x1b[?1005h";
  if (modes.mouse_encoding == MouseEncoding::Sgr) out += "\x1b[?1006h";
  out += screen.cursor_visible() ? "\x1b[?25h" : "\x1b[?25l";
  return out;
}

Result<TerminalInfo> terminal_attach(TerminalRegistry& registry, std::uint32_t id, TerminalSink sink) {
  auto session = terminal_get(registry, id);
  if (!session) return fail(session.error());
  {
    // Held from reading the replay until the sink is installed, so output stored under this lock
    // cannot fall between the two and be lost or shown twice. The screen lock is taken inside it,
    // as the lock order demands.
    std::lock_guard output_lock((*session)->output_lock);
    auto& output = (*session)->output;
    std::string text;
    {
      std::lock_guard screen_lock((*session)->screen_lock);
      // An untrimmed replay still has all the program's mode changes in it and needs no wrapping.
      text = output.replay_trimmed ? mode_restored_replay(output.replay, (*session)->screen) : output.replay;
    }
    if (!text.empty()) send_terminal_event(sink, TerminalEvent::replay(std::move(text)));
    // Replaces any sink attached before, without telling it. The move comes last because the
    // replay is sent through `sink` first.
    output.attached = std::move(sink);
  }
  // The output lock is released by now, as info_copy() takes the info lock, which must be held
  // alone.
  return (*session)->info_copy();
}

Status terminal_detach(TerminalRegistry& registry, std::uint32_t id) {
  auto session = terminal_get(registry, id);
  if (!session) return fail(session.error());
  std::lock_guard lock((*session)->output_lock);
  (*session)->output.attached.reset();
  return {};
}

}  // namespace zuvo::terminals
