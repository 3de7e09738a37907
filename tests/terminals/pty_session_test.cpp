// Real programs in real ptys: output, exit, attach, modes, kills and stuck writes.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "support/temp_folder.hpp"
#include "terminal_test_support.hpp"

namespace zuvo::terminals::testing {
namespace {

TEST(TerminalSession, ProgramsRunAndReportTheirEnd) {
  Terminals terminals;
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string output;
    std::optional<std::uint32_t> code;
  };
  const Case cases[] = {
      {"echo", {"hello", "pty"}, "hello pty", 0},
      {"sh", {"-c", "printf 'a\\nb\\nc\\n' | wc -l; exit 3"}, "3", 3},
      {"sh", {"-c", "printf 'euro \\342\\202\\254'; kill -TERM $$"}, "euro \xE2\x82\xAC", 128 + SIGTERM},
      // The background job keeps the pty open; the session still ends with its program.
      {"sh", {"-c", "sleep 100 & echo started"}, "started", 0},
  };
  for (const auto& c : cases) {
    EventLog log;
    auto info = terminals.start(c.program, c.args, &log);
    ASSERT_TRUE(info) << info.error().message();
    EXPECT_TRUE(info->running);
    EXPECT_TRUE(info->pid);
    auto exit = log.wait_for_exit();
    ASSERT_TRUE(exit) << c.program;
    EXPECT_EQ(exit->code, c.code) << c.args.back();
    EXPECT_NE(log.data().find(c.output), std::string::npos) << log.data();
    auto ended = terminals.session(info->id)->info_copy();
    EXPECT_FALSE(ended.running);
    EXPECT_EQ(ended.exit_code, c.code);
    EXPECT_TRUE(ended.ended_ms);
    EXPECT_TRUE(ended.last_output_ms);
    // Written, not replied: the exit event is the last one.
    EXPECT_EQ(log.events().back().kind, TerminalEvent::Kind::Exit);
    EXPECT_EQ(*terminal_snapshot(*terminals.registry, info->id), log.data());
  }
}

TEST(TerminalSession, StartFailuresAndIds) {
  Terminals terminals;
  auto missing = terminals.start("zuvo-no-such-program", {}, nullptr);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "terminal: could not start 'zuvo-no-such-program': No such file or directory");
  auto bad_folder = terminals.start("true", {}, nullptr, 80, 24, [](auto& o) { o.cwd = "/no/such/folder"; });
  ASSERT_FALSE(bad_folder);
  EXPECT_EQ(bad_folder.error().message(), "terminal: could not start 'true': No such file or directory");
  // A program given by path is found from the session's folder and fails with the system's word.
  zuvo::testing::TempFolder folder;
  {
    std::ofstream(folder / "tool.sh") << "#!/bin/sh\necho tool ran in $(pwd)\n";
    std::ofstream(folder / "plain.txt") << "not a program\n";
  }
  std::filesystem::permissions(folder / "tool.sh", std::filesystem::perms::owner_all);
  auto in_folder = [&](auto& o) { o.cwd = folder.path(); };
  auto no_exec = terminals.start("./plain.txt", {}, nullptr, 80, 24, in_folder);
  ASSERT_FALSE(no_exec);
  EXPECT_EQ(no_exec.error().message(), "terminal: could not start './plain.txt': Permission denied");
  auto elsewhere = terminals.start("./tool.sh", {}, nullptr);
  ASSERT_FALSE(elsewhere);
  EXPECT_EQ(elsewhere.error().message(), "terminal: could not start './tool.sh': No such file or directory");
  // NUL would silently shorten what the program receives.
  auto with_nul = terminals.start("echo", {std::string("a\0b", 3)}, nullptr);
  ASSERT_FALSE(with_nul);
  EXPECT_EQ(with_nul.error().kind(), ErrorKind::InvalidInput);
  auto nul_env = terminals.start("true", {}, nullptr, 80, 24, [](auto& o) { o.env = {{"X", std::string("1\0", 2)}}; });
  ASSERT_FALSE(nul_env);
  EXPECT_EQ(nul_env.error().kind(), ErrorKind::InvalidInput);

  // Failed starts use no id; sizes below 2 are raised to 2.
  auto first = terminals.start("true", {}, nullptr, 0, 1);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->id, 1u);
  EXPECT_EQ(first->cols, 2);
  EXPECT_EQ(first->rows, 2);
  terminal_remove(terminals.registry, 1, {});
  EventLog tool_log;
  auto second = terminals.start("./tool.sh", {}, &tool_log, 80, 24, in_folder);
  ASSERT_TRUE(second) << second.error().message();
  EXPECT_EQ(second->id, 2u);
  EXPECT_EQ(terminal_get(*terminals.registry, 1).error().message(), "terminal: no terminal session 1");
  ASSERT_TRUE(tool_log.wait_for_exit());
  EXPECT_NE(tool_log.data().find("tool ran in " + std::filesystem::canonical(folder.path()).string()), std::string::npos)
      << tool_log.data();
}

TEST(TerminalSession, ProgramsInheritOnlyTheirTerminal) {
  // A descriptor some library opened without close-on-exec, and another terminal's pty.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::dup2(fds[1], 200), 200);
  ::close(fds[0]);
  ::close(fds[1]);
  Terminals terminals;
  auto other = terminals.start("sleep", {"300"}, nullptr);
  ASSERT_TRUE(other);
  EventLog log;
  // ls lists its own descriptors: the terminal as 0, 1, 2, and the listed folder as 3.
  auto info = terminals.start("ls", {"-1", "/proc/self/fd"}, &log);
  ASSERT_TRUE(info);
  ASSERT_TRUE(log.wait_for_exit());
  ::close(200);
  EXPECT_EQ(log.data(), "0\r\n1\r\n2\r\n3\r\n");
}

TEST(TerminalSession, TypingResizingAndOwnOutput) {
  Terminals terminals;
  EventLog log;
  auto info = terminals.start("cat", {}, &log);
  ASSERT_TRUE(info);
  auto session = terminals.session(info->id);
  ASSERT_TRUE(eventually([&] { return session->info_copy().pid.has_value(); }));
  ASSERT_TRUE(terminal_write_bytes(*terminals.registry, info->id, "typed line\r"));
  ASSERT_TRUE(log.wait_for_text("typed line"));
  // Output right after input is the echo of the input, not the program's own.
  auto after_input = session->info_copy();
  EXPECT_TRUE(after_input.last_input_ms);
  EXPECT_TRUE(after_input.last_output_ms);
  EXPECT_FALSE(after_input.last_own_output_ms);

  ASSERT_TRUE(terminal_resize(*terminals.registry, info->id, 1, 0));
  auto resized = session->info_copy();
  EXPECT_EQ(resized.cols, 2);
  EXPECT_EQ(resized.rows, 2);
  ASSERT_TRUE(terminal_resize(*terminals.registry, info->id, 100, 30));
  ASSERT_TRUE(terminal_write_bytes(*terminals.registry, info->id, "\x04"));  // end of input
  ASSERT_TRUE(log.wait_for_exit());
  EXPECT_EQ(terminal_write_bytes(*terminals.registry, info->id, "x").error().message(),
            fmt::format("terminal: terminal {} is not running", info->id));
  EXPECT_EQ(terminal_resize(*terminals.registry, info->id, 10, 10).error().message(),
            fmt::format("terminal: terminal {} is not running", info->id));

  // Output well after the last input is the program's own.
  EventLog late_log;
  auto late = terminals.start("sh", {"-c", "read l; sleep 0.6; echo late; read l"}, &late_log);
  ASSERT_TRUE(late);
  ASSERT_TRUE(terminal_write_bytes(*terminals.registry, late->id, "\r"));
  ASSERT_TRUE(late_log.wait_for_text("late"));
  auto stamped = terminals.session(late->id)->info_copy();
  ASSERT_TRUE(stamped.last_own_output_ms);
  EXPECT_GE(*stamped.last_own_output_ms, *stamped.last_input_ms + 401);
}

// A program draws its screen again when told of a new size. The screen model must have that size
// by then: a drawing for 100 columns read at 80 wraps, and the agent's screen reads wrong.
TEST(TerminalSession, AProgramHearsOfAResizeOnlyOnceTheScreenModelHasIt) {
  Terminals terminals;
  zuvo::testing::TempFolder folder;
  const auto heard = folder / "heard";
  const std::string redraw =
      "trap 'set -- $(stty size); printf \"\\033[H\\033[2J\"; printf \"%${2}s\" \"\" | tr \" \" =; printf \"\\r\\nsize %s %s\" \"$1\" \"$2\"; "
      "echo \"$1 $2\" > " + heard.string() + "' WINCH; echo ready; while :; do sleep 0.02; done";
  EventLog log;
  auto info = terminals.start("sh", {"-c", redraw}, &log);
  ASSERT_TRUE(info);
  ASSERT_TRUE(log.wait_for_text("ready"));
  auto session = terminals.session(info->id);

  // While the model is busy (its lock held), the resize waits before the program is told.
  std::optional<Status> resized;
  {
    std::unique_lock model(session->screen_lock);
    std::thread resizing([&] { resized = terminal_resize(*terminals.registry, info->id, 100, 30); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(std::filesystem::exists(heard)) << "the program was told of the new size before the screen model";
    model.unlock();
    resizing.join();
  }
  ASSERT_TRUE(resized && *resized);

  // The drawing for the new size reads in the model as drawn: a full row, then the size.
  ASSERT_TRUE(eventually([&] {
    auto lines = terminal_screen_lines(*terminals.registry, info->id);
    return lines && lines->rows.size() == 30 && lines->rows[0] == std::string(100, '=') && lines->rows[1].starts_with("size 30 100");
  })) << terminal_screen_lines(*terminals.registry, info->id)->rows[1];
}

TEST(TerminalSession, AttachReplaysOnceAndRestoresModes) {
  Terminals terminals;
  // A short output: replayed unchanged, and later output follows as data on the new channel.
  {
    EventLog first;
    auto info = terminals.start("sh", {"-c", "printf abc; read line; printf \"got $line\""}, &first);
    ASSERT_TRUE(info);
    ASSERT_TRUE(first.wait_for_text("abc"));
    EventLog pane;
    auto meta = terminal_attach(*terminals.registry, info->id, pane.sink());
    ASSERT_TRUE(meta);
    ASSERT_TRUE(terminal_write_bytes(*terminals.registry, info->id, "x\r"));
    ASSERT_TRUE(pane.wait_for_exit());
    auto events = pane.events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0].kind, TerminalEvent::Kind::Replay);
    EXPECT_EQ(events[0].data, "abc");
    for (std::size_t i = 1; i + 1 < events.size(); ++i) EXPECT_EQ(events[i].kind, TerminalEvent::Kind::Data);
    EXPECT_NE(pane.data().find("got x"), std::string::npos);
    // The replaced channel heard nothing after the attach.
    EXPECT_EQ(first.data().find("got x"), std::string::npos);
    for (const auto& event : first.events()) EXPECT_NE(event.kind, TerminalEvent::Kind::Exit);
  }
  // Over 512 KiB in the alternate screen with modes on: the replay is cut and wrapped.
  {
    std::string script =
        "printf '\\033[?1049h\\033[?2004h\\033[?1h\\033=\\033[?1002h\\033[?1006h\\033[?25l'; "
        "i=0; while [ $i -lt 7800 ]; do echo xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx; "
        "i=$((i+1)); done; echo END; sleep 30";
    EventLog log;
    auto info = terminals.start("sh", {"-c", script}, &log);
    ASSERT_TRUE(info);
    ASSERT_TRUE(log.wait_for_text("END"));
    auto session = terminals.session(info->id);
    ASSERT_TRUE(eventually([&] {
      std::lock_guard lock(session->output_lock);
      return session->output.replay.find("END") != std::string::npos;
    }));
    EventLog pane;
    ASSERT_TRUE(terminal_attach(*terminals.registry, info->id, pane.sink()));
    auto replay = pane.events().at(0);
    ASSERT_EQ(replay.kind, TerminalEvent::Kind::Replay);
    EXPECT_TRUE(replay.data.starts_with("\x1b[0m\x1b[?1049hxxxx")) << replay.data.substr(0, 40);
    EXPECT_TRUE(replay.data.ends_with("END\r\n\x1b=\x1b[?1h\x1b[?2004h\x1b[?1002h\x1b[?1006h\x1b[?25l"));
    auto stored = *terminal_snapshot(*terminals.registry, info->id);
    EXPECT_TRUE(stored.starts_with("xxxx"));
    EXPECT_LE(stored.size(), 524288u);
    {
      std::lock_guard lock(session->output_lock);
      EXPECT_TRUE(session->output.replay_trimmed);
    }
  }
}

TEST(TerminalSession, ObserverHearsEverythingWhateverPanesDo) {
  Terminals terminals;
  // Both sinks write into one sequence, so the order between them shows; at the exit each notes
  // whether the session already read as ended.
  struct Heard {
    std::mutex mutex;
    std::vector<std::string> order;
    std::weak_ptr<TerminalSession> session;  // the session holds the sinks, which hold this
  };
  auto heard = std::make_shared<Heard>();
  auto tagged = [heard](std::string tag, EventLog& log) -> TerminalSink {
    return [heard, tag, inner = log.sink()](const TerminalEvent& event) {
      if (event.kind == TerminalEvent::Kind::Exit) {
        std::lock_guard lock(heard->mutex);
        auto session = heard->session.lock();
        bool ended = session && !session->info_copy().running;
        heard->order.push_back(tag + (ended ? " exit after end" : " exit before end"));
      }
      inner(event);
    };
  };
  EventLog observer, first, second;
  TerminalOptions options;
  options.program = "sh";
  options.args = {"-c", "printf one; read l; printf two; read l; printf three"};
  options.cwd = "/tmp";
  auto info = terminal_session_create(terminals.registry, terminals.last_id, std::move(options), std::nullopt,
                                      tagged("observer", observer));
  ASSERT_TRUE(info) << info.error().message();
  {
    std::lock_guard lock(heard->mutex);
    heard->session = terminals.session(info->id);
  }
  ASSERT_TRUE(observer.wait_for_text("one"));
  ASSERT_TRUE(terminal_attach(*terminals.registry, info->id, tagged("first", first)));
  ASSERT_TRUE(terminal_write_bytes(*terminals.registry, info->id, "\r"));
  ASSERT_TRUE(first.wait_for_text("two"));
  ASSERT_TRUE(observer.wait_for_text("two"));
  ASSERT_TRUE(terminal_detach(*terminals.registry, info->id));
  ASSERT_TRUE(terminal_attach(*terminals.registry, info->id, tagged("second", second)));
  ASSERT_TRUE(terminal_write_bytes(*terminals.registry, info->id, "\r"));
  ASSERT_TRUE(second.wait_for_exit());
  ASSERT_TRUE(observer.wait_for_exit());

  // The observer got every byte as data, never a replay; the first pane only its own stretch.
  for (const auto& event : observer.events()) EXPECT_NE(event.kind, TerminalEvent::Kind::Replay);
  EXPECT_EQ(observer.data(), *terminal_snapshot(*terminals.registry, info->id));
  EXPECT_NE(observer.data().find("three"), std::string::npos);
  EXPECT_EQ(first.data().find("three"), std::string::npos);
  EXPECT_EQ(first.events().at(0).kind, TerminalEvent::Kind::Replay);
  std::lock_guard lock(heard->mutex);
  EXPECT_EQ(heard->order, (std::vector<std::string>{"observer exit after end", "second exit after end"}));
}

TEST(TerminalSession, CursorQueriesAreAnsweredOnceByTheRightSide) {
  Terminals terminals;
  // The program asks for the cursor position and prints what came back.
  std::string script = "stty raw -echo; printf 'ab\\033[6n'; dd bs=1 count=6 2>/dev/null | od -c | head -1; sleep 30";
  auto info = terminals.start("sh", {"-c", script}, nullptr);
  ASSERT_TRUE(info);
  // Nobody attached: the screen model answers (row 1, column 3).
  ASSERT_TRUE(eventually([&] {
    auto text = *terminal_snapshot(*terminals.registry, info->id);
    return text.find("033   [   1   ;   3   R") != std::string::npos;
  }));
  // With a pane attached the back end stays silent: the program keeps waiting for the pane.
  EventLog pane;
  auto attached_info = terminals.start("sh", {"-c", "stty raw -echo; sleep 0.3; printf '\\033[6n'; "
                                                   "dd bs=1 count=1 2>/dev/null | od -c | head -1; sleep 30"},
                                       &pane);
  ASSERT_TRUE(attached_info);
  ASSERT_TRUE(pane.wait_for_text("\x1b[6n"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(pane.data().find("033"), std::string::npos);
  ASSERT_TRUE(terminal_write_bytes(*terminals.registry, attached_info->id, "Z"));
  EXPECT_TRUE(pane.wait_for_text("Z"));
}

TEST(TerminalSession, StatusStringRequestsNeverStopTheScreenModel) {
  // Requests the screen library cannot report (one ended by ST, one by BEL) between letters, with
  // no pane attached (the screen model answers queries) and with one (the pane does). The sanitizer
  // build stopped the whole process on the first.
  Terminals terminals;
  const std::string script = "printf 'a\\033P$q\"p\\033\\\\b\\033P$qx\\007c'; sleep 30";
  EventLog pane;
  for (EventLog* log : {static_cast<EventLog*>(nullptr), &pane}) {
    SCOPED_TRACE(log ? "attached" : "unattached");
    auto info = terminals.start("sh", {"-c", script}, log);
    ASSERT_TRUE(info);
    EXPECT_TRUE(eventually([&] {
      auto screen = terminal_screen(*terminals.registry, info->id);
      return screen && !screen->empty() && screen->front() == "abc";
    }));
  }
  // The pane hears the output on its own path, which may come after the screen model's.
  EXPECT_TRUE(pane.wait_for_text("\x1bP$q\"p\x1b\\")) << "the pane gets the program's own bytes";
}

TEST(TerminalSession, KillLeavesNothingBehind) {
  Terminals terminals;
  // The survivors' row is written by the kill's own cleanup thread.
  std::mutex audit_lock;
  std::vector<std::string> audit;
  AuditWrite record = [&](std::string_view action, const std::string& target, const std::string& detail) {
    std::lock_guard lock(audit_lock);
    audit.push_back(std::string(action) + "|" + target + "|" + detail);
  };
  auto audit_rows = [&] {
    std::lock_guard lock(audit_lock);
    return audit;
  };
  // A double-forked sleep (orphaned at once, still in the session), a setsid one (its own
  // session, still a child of the shell), one that did both (in neither: only the job's
  // environment marker still finds it), and one that also dropped its environment: only the
  // record of descendants taken before the kill still knows it, so it is the one survivor.
  std::string script =
      "(sleep 300 & echo double=$!); setsid sleep 300 & echo setsid=$!; (setsid sleep 300 & echo escaped=$!); "
      "setsid env -i /bin/sleep 300 & echo bare=$!; sleep 300 & wait";
  EventLog log;
  auto info = terminals.start("sh", {"-c", script}, &log, 80, 24, [](auto& o) { o.title = "killme"; });
  ASSERT_TRUE(info);
  std::vector<pid_t> pids = {static_cast<pid_t>(*info->pid)};
  for (const char* key : {"double=", "setsid=", "escaped=", "bare="}) {
    auto pid = log.wait_for_number_after(key);
    ASSERT_TRUE(pid) << key;
    pids.push_back(static_cast<pid_t>(*pid));
  }
  // Settled once the escaped one has left the shell's tree and its session (its subshell is gone)
  // and the setsid ones run sleep.
  ASSERT_TRUE(eventually([&] {
    auto escaped = platform::read_process(pids[3]);
    auto bare = platform::read_process(pids[4]);
    return escaped && escaped->session == pids[3] && escaped->parent != pids[0] && escaped->name == "sleep" &&
           bare && bare->session == pids[4] && bare->name == "sleep";
  }));
  for (pid_t pid : pids) ASSERT_TRUE(process_alive(pid)) << pid;

  ASSERT_TRUE(terminal_kill(terminals.registry, info->id, record));
  auto exit = log.wait_for_exit();
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->code, 128u + SIGKILL);
  ASSERT_TRUE(eventually([&] { return audit_rows().size() == 2; }, std::chrono::seconds(10)));
  for (pid_t pid : pids) EXPECT_TRUE(eventually([&] { return !process_alive(pid); })) << pid;
  EXPECT_EQ(audit_rows(), (std::vector<std::string>{"terminal.kill|killme|sh",
                                                    "terminal.kill.survivors|killme|1 leftover process(es) terminated"}));
  // A second kill finds it ended: no audit row, no error.
  ASSERT_TRUE(terminal_kill(terminals.registry, info->id, record));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(audit_rows().size(), 2u);
  EXPECT_EQ(terminal_kill(terminals.registry, 999, record).error().message(), "terminal: no terminal session 999");
}

TEST(TerminalSession, RemoveEndsTheProgramAndItsBackgroundJobs) {
  Terminals terminals;
  EventLog log;
  auto info = terminals.start("sh", {"-c", "sleep 300 & echo bg=$!; exec sleep 300"}, &log);
  ASSERT_TRUE(info);
  auto printed = log.wait_for_number_after("bg=");
  ASSERT_TRUE(printed);
  auto background = static_cast<pid_t>(*printed);
  terminal_remove(terminals.registry, info->id, {});
  terminal_remove(terminals.registry, info->id, {});  // again: still fine
  EXPECT_TRUE(eventually([&] { return !process_alive(static_cast<pid_t>(*info->pid)); }));
  EXPECT_TRUE(eventually([&] { return !process_alive(background); }));
  EXPECT_FALSE(terminal_get(*terminals.registry, info->id));
}

TEST(TerminalSession, WritesToAProgramThatNeverReadsReturn) {
  Terminals terminals;
  auto info = terminals.start("sh", {"-c", "stty raw -echo; exec sleep 300"}, nullptr);
  ASSERT_TRUE(info);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::string block(64 * 1024, 'k');
  Status result;
  for (int i = 0; i < 64 && result; ++i) result = terminal_write_bytes(*terminals.registry, info->id, block);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::Io);
  EXPECT_EQ(result.error().message(), "i/o error: the program did not read its input in time");
}

}  // namespace
}  // namespace zuvo::terminals::testing
