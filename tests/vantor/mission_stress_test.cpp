// Several missions on one real repository, moved on by a pass thread while other threads read views
// and lists and two cancellers cancel and resume them, mostly while a task start or a check is under
// way. Scripted workers write (and sometimes commit) files, break the check, hang it, leave a
// background process behind, fail their turn or exit. Afterwards every state change recorded by the
// database must be one the transition tables allow, and nothing may be left running.
#include <dirent.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <sstream>
#include <random>
#include <thread>

#include "mission_repo.hpp"
#include "missions/mission_log.hpp"
#include "missions/mission_state_changes.hpp"
#include "missions/mission_store.hpp"
#include "missions/plan_store.hpp"
#include "support/process_ended.hpp"
#include "vantor/mission_control.hpp"
#include "vantor/mission_views.hpp"
#include "vantor/pump.hpp"

namespace zuvo::vantor {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using missions::MissionState;
using missions::TaskState;
using nlohmann::json;

// What a worker does with one turn.
enum class Turn { Good, Commit, Broken, Hang, Linger, Fail, Exit };

// The check every mission runs: it notes its mission and start time in `log`; a "hang-" file holds
// it for a minute and fails it, a "linger-" file leaves a sleeping child behind, a "broken-" file
// fails it.
std::string check_command(const std::string& mission_id, const fs::path& log) {
  // The start time is logged first, so even a check that is killed later leaves its line. `date
  // +%s%N` counts nanoseconds since the epoch, the same scale as wall_ns(). An unmatched pattern
  // stays as the literal "hang-*", which the `-e` test rejects. The last command sets the exit
  // status: `! ls` succeeds exactly when no "broken-" file exists.
  return "echo \"" + mission_id + " $(date +%s%N)\" >> '" + log.string() + "'; " +
         "for f in hang-*; do [ -e \"$f\" ] && { sleep 60; exit 1; }; done; "
         "for f in linger-*; do [ -e \"$f\" ] && { sleep 60 & }; done; "
         "! ls broken-* >/dev/null 2>&1";
}

// A host whose agents are threads playing the events a headless session would deliver; each turn
// does what the seeded script draws. Records every start and stop, and every start it was asked
// for while the task was not ready or its mission not running.
class ScriptedHost final : public MissionHost {
 public:
  // The seed is the base of each agent's own generator, see start_chat.
  ScriptedHost(db::SharedDatabase database, fs::path data_dir, fs::path root, std::uint32_t seed)
      : database_(std::move(database)), data_dir_(std::move(data_dir)), root_(std::move(root)), seed_(seed) {}

  ~ScriptedHost() override {
    // The agents are copied out so that mutex_ is free while the threads are joined: a thread
    // whose handler called back into the host would otherwise wait for the lock held by its
    // joiner. Stopping all of them before the first join lets them wind down together.
    std::vector<std::shared_ptr<Agent>> agents;
    {
      std::lock_guard lock(mutex_);
      for (auto& [id, agent] : agents_) agents.push_back(agent);
    }
    for (auto& agent : agents) stop_agent(*agent);
    for (auto& agent : agents) {
      if (agent->thread.joinable()) agent->thread.join();
    }
  }

  db::SharedDatabase db() override { return database_; }
  fs::path data_dir() override { return data_dir_; }
  std::optional<fs::path> workspace_root() override { return root_; }
  bool workspace_trusted() override { return true; }

  Result<ChatStarted> start_chat(const ChatStart& start, LineHandler handler) override {
    // Looked up before mutex_ is taken, so the host never waits for the database while holding its
    // own lock.
    auto task = task_of(start);
    std::lock_guard lock(mutex_);
    auto agent = std::make_shared<Agent>();
    agent->id = ++last_session_;
    agent->mission_id = start.mission_id;
    agent->handler = std::move(handler);
    // Each session has its own generator, so its draws do not depend on how the threads
    // interleave. With seed 2026, session 1 starts from 2026 * 7919 + 1 = 16043895; unsigned
    // arithmetic wraps for large seeds.
    agent->random.seed(seed_ * 7919u + agent->id);
    // An unknown task is noted but the agent starts anyway; its folder stays empty, and play then
    // writes no files for it.
    if (!task) {
      faults_.push_back("start of an unknown task: " + start.title);
    } else {
      agent->task_key = task->key;
      agent->folder = task->folder;
      // At the moment of the start the database must still say Ready and Running. A start that
      // went through although a cancel had already changed the rows shows up here as a fault.
      if (task->task_state != TaskState::Ready || task->mission_state != MissionState::Running) {
        faults_.push_back("agent started for " + task->key + " while it was " +
                          std::string(missions::to_text(task->task_state)) + " in a " +
                          std::string(missions::to_text(task->mission_state)) + " mission");
      }
    }
    // The brief that comes with the start counts as the first turn, so play has work without any
    // send_chat.
    agent->pending = 1;
    // The thread's lambda holds a shared_ptr, which keeps the agent alive for as long as play
    // runs. mutex_ is held until the agent is in the map, so a callback from the new thread that
    // looks up its session waits instead of missing it.
    agent->thread = std::thread([this, agent] { play(*agent); });
    agents_[agent->id] = agent;
    return ChatStarted{std::nullopt, agent->id};
  }

  Status send_chat(std::uint32_t session_id, const std::string&) override {
    // The message text is ignored: a message only adds one turn to `pending`. One that arrives
    // during a turn is played after it.
    auto agent = find(session_id);
    if (!agent) return fail(CommandError::terminal("no agent session " + std::to_string(session_id)));
    std::lock_guard lock(agent->mutex);
    if (agent->ended || agent->stopped) return fail(CommandError::terminal("the agent is not running"));
    ++agent->pending;
    agent->wake.notify_all();
    return {};
  }

  void stop_chat(std::uint32_t session_id, std::string_view) override {
    // Returns without waiting for the thread, so events can still arrive after a stop, the exit
    // event among them. Joining here would deadlock if a handler stopped its own session. An
    // unknown session is ignored.
    if (auto agent = find(session_id)) stop_agent(*agent);
  }

  bool chat_info(std::uint32_t session_id) override {
    auto agent = find(session_id);
    if (!agent) return false;
    std::lock_guard lock(agent->mutex);
    return !agent->ended && !agent->stopped;
  }

  // From now on every turn does good work.
  void all_good() { good_only_ = true; }

  // The sessions of the mission that were neither stopped nor ended.
  std::vector<std::uint32_t> live_sessions(const std::string& mission_id) {
    // An empty mission id selects the sessions of all missions, as the final check of the test
    // uses it.
    std::vector<std::uint32_t> out;
    std::lock_guard lock(mutex_);
    for (const auto& [id, agent] : agents_) {
      // Lock order is mutex_ first, then the agent's mutex. No method takes them the other way
      // round: find() releases mutex_ before its caller locks the agent.
      std::lock_guard agent_lock(agent->mutex);
      if ((mission_id.empty() || agent->mission_id == mission_id) && !agent->ended && !agent->stopped) {
        out.push_back(id);
      }
    }
    return out;
  }

  std::vector<std::string> faults() {
    std::lock_guard lock(mutex_);
    return faults_;
  }

  std::size_t started() {
    std::lock_guard lock(mutex_);
    // Ended agents stay in the map, so its size is the number ever started.
    return agents_.size();
  }

 private:
  // One session. The id, names, folder and handler are set before the thread starts and then only
  // read, so they need no lock. `mutex` guards `pending`, `stopped` and `ended`, and `wake`
  // signals changes to the first two.
  struct Agent {
    std::uint32_t id = 0;
    std::string mission_id;
    std::string task_key;
    fs::path folder;
    LineHandler handler;
    std::mt19937 random;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    int pending = 0;
    bool stopped = false;
    bool ended = false;
  };

  // What the database said about a task when its agent was started; a copy, so it stays as it was
  // while the rows move on.
  struct TaskSeen {
    std::string key;
    fs::path folder;
    TaskState task_state;
    MissionState mission_state;
  };

  // The task the engine starts the agent for: the one its worktree is recorded on.
  std::optional<TaskSeen> task_of(const ChatStart& start) {
    // A start without a worktree, with unreadable rows or with a worktree that no task names gives
    // nullopt, which start_chat records as a fault.
    if (!start.worktree_id) return std::nullopt;
    // One lock covers all three reads, so the task's state and the mission's state belong to the
    // same moment.
    auto locked = database_->lock();
    auto tasks = missions::mission_tasks(*locked, start.mission_id);
    auto mission = missions::mission_get(*locked, start.mission_id);
    auto row = git::worktree_by_id(*locked, *start.worktree_id);
    if (!tasks || !mission || !row) return std::nullopt;
    for (const auto& task : *tasks) {
      if (task.worktree_id == start.worktree_id) return TaskSeen{task.key, row->path, task.state, mission->state};
    }
    return std::nullopt;
  }

  std::shared_ptr<Agent> find(std::uint32_t id) {
    std::lock_guard lock(mutex_);
    auto found = agents_.find(id);
    return found == agents_.end() ? nullptr : found->second;
  }

  void stop_agent(Agent& agent) {
    std::lock_guard lock(agent.mutex);
    // Only sets the flag and wakes the thread. A turn that is already writing files finishes
    // first; play sees the flag when it next waits.
    agent.stopped = true;
    agent.wake.notify_all();
  }

  Turn draw(Agent& agent) {
    if (good_only_) return Turn::Good;
    // The bounds are cumulative: of 100 rolls 45 are Good, 15 Commit, 12 Broken, 4 Hang, 8 Linger,
    // 8 Fail and 8 Exit. A roll of 75 is thus a Hang and 76 a Linger. Hang is kept rare because
    // such a check lasts a minute unless it is stopped.
    int roll = std::uniform_int_distribution<int>(0, 99)(agent.random);
    if (roll < 45) return Turn::Good;
    if (roll < 60) return Turn::Commit;
    if (roll < 72) return Turn::Broken;
    if (roll < 76) return Turn::Hang;
    if (roll < 84) return Turn::Linger;
    if (roll < 92) return Turn::Fail;
    return Turn::Exit;
  }

  void work(const Agent& agent, Turn turn) {
    const auto& key = agent.task_key;
    std::error_code ignored;
    // Markers of an earlier turn go first, so that a correction can pass the check. Only the
    // task's own markers are removed, since the names end in its key.
    for (const char* prefix : {"broken-", "hang-", "linger-"}) fs::remove(agent.folder / (prefix + key), ignored);
    // The mission id and key in the name keep tasks from ever writing the same file, so merges do
    // not conflict. The text is the same on each attempt, which lets the test compare the merged
    // file whatever happened before.
    testing::put(agent.folder / (agent.mission_id + "-" + key + ".txt"), "work of " + key + "\n");
    if (turn == Turn::Broken) testing::put(agent.folder / ("broken-" + key), "x\n");
    if (turn == Turn::Hang) testing::put(agent.folder / ("hang-" + key), "x\n");
    if (turn == Turn::Linger) testing::put(agent.folder / ("linger-" + key), "x\n");
    // The agent commits by itself here; the other turns leave their files uncommitted. The
    // commit's result is ignored, as git refuses one when nothing has changed.
    if (turn == Turn::Commit) testing::sh(agent.folder, "git add -A && git commit -qm 'work of " + key + "'");
  }

  void play(Agent& agent) {
    // Events are sent without holding the agent's mutex, because a handler that calls send_chat,
    // chat_info or stop_chat for this session would lock it again.
    auto emit = [&](json message) { agent.handler(agents::ChatEvent::message(std::move(message))); };
    emit({{"type", "system"}, {"subtype", "init"}, {"session_id", "conversation-" + std::to_string(agent.id)}});
    // Stays empty for a stopped agent; only the Exit turn sets a code.
    std::optional<std::int32_t> code;
    while (true) {
      Turn turn;
      {
        std::unique_lock lock(agent.mutex);
        agent.wake.wait(lock, [&] { return agent.stopped || agent.pending > 0; });
        // Checked before `pending`, so a stop drops the turns still queued.
        if (agent.stopped) break;
        --agent.pending;
        turn = draw(agent);
        // The agent's working time; a stop cuts it short.
        auto busy = std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 40)(agent.random));
        // The wait gives up the mutex, so messages and stops get through during the 0 to 40 ms of
        // work. It returns true only when the agent was stopped, and then the turn writes nothing
        // and reports no result.
        if (agent.wake.wait_for(lock, busy, [&] { return agent.stopped; })) break;
      }
      // The agent dies in the middle of its turn: no files, no assistant text and no result, just
      // the exit event with code 1.
      if (turn == Turn::Exit) {
        code = 1;
        break;
      }
      if (!agent.folder.empty()) work(agent, turn);
      emit({{"type", "assistant"}, {"parent_tool_use_id", nullptr},
            {"message", {{"content", json::array({{{"type", "text"}, {"text", "worked on " + agent.task_key}}})}}}});
      // The files were already written above, so the engine gets an error result for a turn that
      // did leave work behind. The agent itself lives on and waits for another message.
      if (turn == Turn::Fail) {
        emit({{"type", "result"}, {"subtype", "error_during_execution"}, {"is_error", true},
              {"errors", json::array({"the model is overloaded"})}});
      } else {
        emit({{"type", "result"}, {"subtype", "success"}, {"result", agent.task_key + " is done"}});
      }
    }
    {
      // `ended` is set before the exit event goes out, so a handler that asks chat_info already
      // gets false.
      std::lock_guard lock(agent.mutex);
      agent.ended = true;
    }
    agent.handler(agents::ChatEvent::exit(code));
  }

  std::mutex mutex_;
  db::SharedDatabase database_;
  fs::path data_dir_;
  fs::path root_;
  std::uint32_t seed_;
  std::atomic<bool> good_only_{false};
  std::uint32_t last_session_ = 0;
  std::map<std::uint32_t, std::shared_ptr<Agent>> agents_;
  std::vector<std::string> faults_;
};

// The transition tables, as the missions' and tasks' lives may follow them.
const std::set<std::string> kMissionChanges = {
    "draft>planning",      "draft>ready",       "draft>cancelled",     "planning>ready",    "planning>failed",
    "planning>cancelled",  "ready>planning",    "ready>running",       "ready>cancelled",   "running>integrating",
    "running>failed",      "running>cancelled", "integrating>verifying", "integrating>done", "integrating>failed",
    "integrating>cancelled", "verifying>done",  "verifying>failed",    "verifying>cancelled", "failed>planning",
    "failed>running",      "cancelled>planning", "cancelled>running"};
// Pairs are written "before>after", as the test joins them from the recorded rows. No pair starts
// with "done", so finished work may never be reopened. "verifying>running" is the way back for a
// correction, and a new attempt leads through "pending".
const std::set<std::string> kTaskChanges = {
    "pending>ready",      "pending>blocked",   "pending>cancelled", "ready>running",      "ready>blocked",
    "ready>failed",       "ready>cancelled",   "running>verifying", "running>failed",     "running>cancelled",
    "verifying>running",  "verifying>done",    "verifying>failed",  "verifying>cancelled", "blocked>pending",
    "blocked>cancelled",  "failed>pending",    "cancelled>pending"};

// The states a mission rests in until somebody resumes it. Failed and Cancelled can be left again,
// Done cannot.
bool ended(MissionState state) {
  return state == MissionState::Done || state == MissionState::Failed || state == MissionState::Cancelled;
}

// Processes whose working folder is under `folder`, as "pid command"; zombies are gone already.
std::vector<std::string> processes_under(const fs::path& folder) {
  std::vector<std::string> out;
  const auto prefix = folder.string();
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    auto name = entry.path().filename().string();
    // Only the all-digit names in /proc are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code link_error;
    auto cwd = fs::read_symlink(entry.path() / "cwd", link_error);
    // The link cannot be read when the process has just gone or belongs to someone else; such
    // entries are skipped.
    if (link_error || !cwd.string().starts_with(prefix)) continue;
    if (testing::process_ended(std::stoi(name))) continue;
    auto command = testing::slurp(entry.path() / "cmdline");
    // The arguments in cmdline are separated by NUL bytes; spaces make them readable in a failure
    // message.
    std::ranges::replace(command, '\0', ' ');
    out.push_back(name + " " + command);
  }
  return out;
}

// Three missions share one repository, database, host and engine. Checks made on other threads
// collect their findings in `faults` instead of asserting, and the test compares the list with an
// empty one at the end.
struct MissionStressTest : testing::MissionRepoTest {
  // Set ZUVO_STRESS_SEED to a number to repeat a run's draws; without it the seed is 2026. Thread
  // timing still differs between runs.
  std::uint32_t seed = [] {
    const char* text = std::getenv("ZUVO_STRESS_SEED");
    return text ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)) : 2026u;
  }();
  std::shared_ptr<ScriptedHost> host;
  MissionEnginePtr engine = std::make_shared<MissionEngine>();
  std::vector<std::string> ids = {"m1", "m2", "m3"};
  fs::path checks_log = dir / "checks.log";

  // From each cancel's return to the next resume of the mission, in nanoseconds of the wall clock:
  // no check of the mission may start in between.
  std::mutex windows_mutex;
  // Held over a cancel and the opening of its window, and over a window's closing and the resume.
  std::map<std::string, std::mutex> control;
  std::map<std::string, std::vector<std::pair<std::int64_t, std::int64_t>>> cancelled_windows;
  static std::int64_t wall_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
  void window_open(const std::string& id) {
    std::lock_guard lock(windows_mutex);
    // The largest value stands for "still open", so every later check start falls inside until
    // window_close sets the real end.
    cancelled_windows[id].emplace_back(wall_ns(), std::numeric_limits<std::int64_t>::max());
  }
  void window_close(const std::string& id) {
    std::lock_guard lock(windows_mutex);
    auto& windows = cancelled_windows[id];
    // Does nothing when no window is open, as for a failed mission that is resumed without ever
    // having been cancelled.
    if (!windows.empty() && windows.back().second == std::numeric_limits<std::int64_t>::max()) {
      windows.back().second = wall_ns();
    }
  }
  std::vector<std::string> checks_after_cancel() {
    std::vector<std::string> out;
    // The log is a sequence of pairs, the mission id and the nanoseconds at which its check began.
    // For a window opened at 5,000,000, a check at 8,000,000 is reported as started 3 ms after the
    // cancel.
    std::istringstream lines(testing::slurp(checks_log));
    std::lock_guard lock(windows_mutex);
    for (std::string id; lines >> id;) {
      std::int64_t at = 0;
      lines >> at;
      for (const auto& [from, to] : cancelled_windows[id]) {
        if (at > from && at < to) {
          out.push_back("a check of " + id + " started " + std::to_string((at - from) / 1000000) +
                        " ms after the mission was cancelled");
        }
      }
    }
    return out;
  }

  std::mutex faults_mutex;
  std::vector<std::string> faults;
  void fault(std::string text) {
    std::lock_guard lock(faults_mutex);
    // Capped at 50, since a broken rule seen by a viewer could repeat every millisecond. The list
    // is still not empty, so the test fails all the same.
    if (faults.size() < 50) faults.push_back(std::move(text));
  }

  void SetUp() override {
    MissionRepoTest::SetUp();
    host = std::make_shared<ScriptedHost>(database, data, repo, seed);
    // The triggers catch state changes whichever thread or function makes them. SQLite fires AFTER
    // UPDATE OF for any update that sets the column, even to the same value, so a needless
    // "running>running" is recorded too and fails against the tables.
    auto locked = database->lock();
    // Every state change and every error the engine logs, as the database saw them.
    ASSERT_TRUE(locked->exec(
        "CREATE TABLE stress_seen (what TEXT, id TEXT, before TEXT, after TEXT);"
        "CREATE TRIGGER stress_mission AFTER UPDATE OF state ON vantor_missions BEGIN "
        "INSERT INTO stress_seen VALUES ('mission', NEW.id, OLD.state, NEW.state); END;"
        "CREATE TRIGGER stress_task AFTER UPDATE OF state ON vantor_tasks BEGIN "
        "INSERT INTO stress_seen VALUES ('task', NEW.id, OLD.state, NEW.state); END;"
        "CREATE TRIGGER stress_error AFTER INSERT ON vantor_events WHEN NEW.kind = 'error' BEGIN "
        "INSERT INTO stress_seen VALUES ('error', NEW.mission_id, NEW.task_id, NEW.detail); END;"));
    // Creates every mutex up front. The cancellers then only look them up with at(), so the map
    // itself never changes while several threads use it.
    for (const auto& id : ids) (void)control[id];
    // Agents allowed at once in m1, m2 and m3; the last one runs its tasks strictly one by one.
    const std::uint32_t parallel[] = {2, 3, 1};
    for (std::size_t i = 0; i < ids.size(); ++i) {
      // The check's limit of 600 s is far above the 60 s of a hanging check, so a hang that nobody
      // cancels ends with exit code 1 and not by the timeout.
      missions::Mission mission{.id = ids[i], .repo_root = repo.string(), .folder = repo.string(),
                                .objective = "Stress " + ids[i], .state = MissionState::Ready, .planner = "claude",
                                .worker = "claude", .max_parallel = parallel[i], .max_rounds = 2,
                                .verify_command = check_command(ids[i], checks_log), .verify_timeout_secs = 600,
                                .created_ms = 1000 + i, .updated_ms = 1000 + i};
      ASSERT_TRUE(missions::mission_insert(*locked, mission));
      // a, b and e can start at once, c needs a and b, and d needs c. Cancels can therefore hit
      // parallel starts as well as starts that build on earlier work.
      std::vector<missions::PlannedTask> plan = {{"a", "A of " + ids[i], "Write a", {"a"}, {}},
                                                 {"b", "B of " + ids[i], "Write b", {"b"}, {}},
                                                 {"c", "C of " + ids[i], "Write c", {"c"}, {"a", "b"}},
                                                 {"d", "D of " + ids[i], "Write d", {"d"}, {"c"}},
                                                 {"e", "E of " + ids[i], "Write e", {"e"}, {}}};
      ASSERT_TRUE(missions::mission_plan_store(*locked, ids[i], plan, "claude"));
    }
  }

  missions::Mission mission(const std::string& id) {
    auto locked = database->lock();
    return missions::mission_get(*locked, id).value();
  }

  std::vector<missions::MissionTask> tasks(const std::string& id) {
    auto locked = database->lock();
    return missions::mission_tasks(*locked, id).value();
  }

  bool busy(const std::string& id) {
    // The engine's lock is held while its tables are read, because the pass thread changes them.
    auto held = engine->lock();
    for (const auto& task : engine->tables().busy_tasks) {
      // The dash belongs to the prefix: without it "m1" would also match the tasks of an "m10".
      if (task.starts_with(id + "-")) return true;
    }
    return engine->tables().busy_missions.contains(id);
  }

  // What must hold in any view: a cancelled mission has no open task, and the list holds every
  // mission of the folder.
  void check_views(std::mt19937& random) {
    const auto& id = ids[random() % ids.size()];
    auto view = mission_view(*engine, *host, id);
    if (!view) return fault("view of " + id + ": " + view.error().message());
    // Mission and tasks come from one view, so an open task under a cancelled mission means that
    // the view mixed two moments or that the cancel left a task behind.
    auto state = (*view)["mission"]["state"].get<std::string>();
    if (state == "cancelled") {
      for (const auto& task : (*view)["tasks"]) {
        auto task_state = task["state"].get<std::string>();
        if (task_state != "done" && task_state != "failed" && task_state != "cancelled") {
          fault("a cancelled mission shows " + task["id"].get<std::string>() + " " + task_state);
        }
      }
    }
    auto list = mission_list(*host);
    if (!list) return fault("list: " + list.error().message());
    std::set<std::string> listed;
    for (const auto& item : *list) listed.insert(item["mission"]["id"].get<std::string>());
    // Compared as sets, so the order of the list does not matter, but a missing or a foreign
    // mission does.
    if (listed != std::set<std::string>(ids.begin(), ids.end())) fault("the list lost a mission: " + list->dump());
  }

  // Right after a cancel returned: the mission is cancelled, no task is open, no agent runs.
  void check_cancelled(const std::string& id) {
    // Needs the mission to stay cancelled while it reads, so the cancellers call it with the
    // mission's `control` mutex held.
    auto got = mission(id);
    if (got.state != MissionState::Cancelled) fault(id + " is " + std::string(missions::to_text(got.state)) + " after its cancel");
    for (const auto& task : tasks(id)) {
      if (task.state != TaskState::Done && task.state != TaskState::Failed && task.state != TaskState::Cancelled) {
        fault(task.id + " is " + std::string(missions::to_text(task.state)) + " after the cancel");
      }
    }
    if (auto live = host->live_sessions(id); !live.empty()) {
      fault(id + " has " + std::to_string(live.size()) + " agents running after its cancel");
    }
  }

  // Cancels and resumes at seeded moments, mostly while a start or a check of the mission runs.
  void canceller(std::uint32_t salt, int rounds, std::atomic<int>& cancels_while_busy) {
    // The salt gives the two cancellers different sequences: with seed 2026 they start from 62807
    // and 62808.
    std::mt19937 random(seed * 31u + salt);
    for (int round = 0; round < rounds; ++round) {
      const auto& id = ids[random() % ids.size()];
      // Only a hint: the pass thread or the other canceller may move the mission on before the
      // call below. That is why a Conflict is accepted in each branch and any other error is a
      // fault.
      auto state = mission(id).state;
      if (state == MissionState::Cancelled || state == MissionState::Failed) {
        // Sleeps before taking the mutex, so that the other canceller is not held up meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 60));
        std::lock_guard lock(control.at(id));
        // Closed before the resume, because a check may start as soon as the mission runs again
        // and must not count as one after the cancel.
        window_close(id);
        if (auto resumed = mission_resume(*engine, *host, id); !resumed &&
            resumed.error().kind() != ErrorKind::Conflict) {
          fault("resume of " + id + ": " + resumed.error().message());
        }
        continue;
      }
      if (state == MissionState::Ready) {
        if (auto approved = mission_approve(*engine, *host, id, false); !approved &&
            approved.error().kind() != ErrorKind::Conflict) {
          fault("approval of " + id + ": " + approved.error().message());
        }
        continue;
      }
      if (state == MissionState::Done) continue;
      // Wait a little for a start or a check to be under way, then cancel whatever is going on.
      auto until = Clock::now() + std::chrono::milliseconds(random() % 400);
      bool was_busy = false;
      while (Clock::now() < until && !(was_busy = busy(id))) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // Held to the end of the round, so the other canceller cannot resume the mission before its
      // window is open and check_cancelled has looked at it.
      std::lock_guard lock(control.at(id));
      auto cancelled = mission_cancel(*engine, *host, id);
      if (!cancelled) {
        // A Conflict is expected when the mission came to its end during the wait above.
        if (cancelled.error().kind() != ErrorKind::Conflict) fault("cancel of " + id + ": " + cancelled.error().message());
        continue;
      }
      // Opened only after the cancel has returned: a check that started while it was still at work
      // is allowed.
      window_open(id);
      cancels_while_busy += was_busy;
      check_cancelled(id);
    }
  }

  // Waits until every mission has ended and nothing of the engine is at work any more.
  bool settled(std::chrono::seconds limit) {
    auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      // An ended state alone is not enough, as a start or a check may still be unwinding for a
      // mission that was just cancelled.
      bool quiet = std::ranges::all_of(ids, [&](const std::string& id) { return ended(mission(id).state) && !busy(id); });
      // Checks that are still tracked count as work too, even when every mission has ended.
      if (quiet && engine->verify_processes().keys().empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
};

TEST_F(MissionStressTest, CancelsDuringStartsAndViewsDuringPassesKeepEveryInvariant) {
  SCOPED_TRACE("seed " + std::to_string(seed) + " (ZUVO_STRESS_SEED repeats a run)");
  for (const auto& id : ids) ASSERT_TRUE(mission_approve(*engine, *host, id, false));

  std::atomic<bool> stop{false};
  // The one thread that makes engine passes. Nothing moves forward without it, so it keeps running
  // through both waits for settled() and stops only after them.
  std::thread pass([&] {
    while (!stop) {
      vantor_pump(engine, host);
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  });
  std::vector<std::thread> viewers;
  for (std::uint32_t v = 0; v < 2; ++v) {
    // `v` is captured by value because the loop variable is gone by the time the thread reads it.
    viewers.emplace_back([&, v] {
      std::mt19937 random(seed + v);
      while (!stop) {
        check_views(random);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }

  std::atomic<int> cancels_while_busy{0};
  {
    // Two cancellers of 40 rounds each, one on this thread, compete for the same three missions.
    // Both are finished before the calm part, which can therefore work without the `control`
    // mutexes.
    std::thread second([&] { canceller(2, 40, cancels_while_busy); });
    canceller(1, 40, cancels_while_busy);
    second.join();
  }

  // Calm: every mission that has not finished is cancelled, the workers turn good, and each is
  // resumed and must finish with all its tasks done and merged.
  for (const auto& id : ids) {
    if (!ended(mission(id).state)) {
      // The mission may finish between the test above and this call; the cancel then fails and no
      // window is opened.
      if (mission_cancel(*engine, *host, id)) {
        window_open(id);
        check_cancelled(id);
      }
    }
  }
  ASSERT_TRUE(settled(std::chrono::seconds(120))) << "the missions did not settle after the cancels";
  // Switched only after everything has settled. From here on no turn breaks, hangs or exits, so
  // each resumed mission has to finish.
  host->all_good();
  std::vector<std::string> finishing;
  for (const auto& id : ids) {
    // Failed missions are resumed as well; only those already done are left alone and not looked
    // at again below.
    if (mission(id).state == MissionState::Done) continue;
    window_close(id);
    ASSERT_TRUE(mission_resume(*engine, *host, id)) << id;
    finishing.push_back(id);
  }
  EXPECT_TRUE(settled(std::chrono::seconds(180))) << "the resumed missions did not finish";
  // All threads are joined before the results are read, so the lists and the recorded changes are
  // final.
  stop = true;
  pass.join();
  for (auto& viewer : viewers) viewer.join();

  for (const auto& id : finishing) {
    auto got = mission(id);
    EXPECT_EQ(got.state, MissionState::Done) << id << ": " << got.error.value_or("");
    for (const auto& task : tasks(id)) EXPECT_EQ(task.state, TaskState::Done) << task.id << ": " << task.error.value_or("");
    ASSERT_TRUE(got.report && got.report->review_commit) << id;
    for (const auto& key : {"a", "b", "c", "d", "e"}) {
      // Reads the file straight from the review commit: for m1 and key "a", m1-a.txt must hold
      // "work of a".
      auto shown = testing::sh(repo, "git show " + *got.report->review_commit + ":" + id + "-" + key + ".txt");
      EXPECT_EQ(shown.out, std::string("work of ") + key + "\n") << id << " review lacks " << key;
    }
    // "linger-" files are not searched for, because a check that leaves a child behind still
    // passes and its work may be merged.
    EXPECT_TRUE(testing::sh(repo, "git ls-tree --name-only " + *got.report->review_commit + " | grep -E '^(broken|hang)-'")
                    .out.empty())
        << id << ": work that failed its check was merged";
  }

  // Every change of state went along the tables; nothing logged an error.
  std::vector<std::string> refused;
  std::vector<std::string> errors;
  {
    auto locked = database->lock();
    auto rows = locked->prepare("SELECT what, id, before, after FROM stress_seen").value();
    while (rows.step().value()) {
      auto what = rows.column_text(0);
      // For state changes this gives a key such as "ready>running". In an error row the last two
      // columns hold the task id and the detail instead, so the key is not used there.
      auto change = rows.column_text(2) + ">" + rows.column_text(3);
      if (what == "error") {
        errors.push_back(rows.column_text(1) + ": " + rows.column_text(3));
      } else if (!(what == "mission" ? kMissionChanges : kTaskChanges).contains(change)) {
        refused.push_back(what + " " + rows.column_text(1) + " " + change);
      }
    }
  }
  EXPECT_EQ(refused, std::vector<std::string>{});
  EXPECT_EQ(errors, std::vector<std::string>{});
  EXPECT_EQ(host->faults(), std::vector<std::string>{});
  // Read without its mutex, as every thread that adds to it has been joined.
  EXPECT_EQ(faults, std::vector<std::string>{});
  EXPECT_EQ(checks_after_cancel(), std::vector<std::string>{});

  // Nothing is left running: no agent, no check, no child a check left behind.
  EXPECT_EQ(host->live_sessions(""), std::vector<std::uint32_t>{});
  EXPECT_EQ(engine->verify_processes().keys(), std::vector<std::string>{});
  // Killed processes may need a moment to disappear. The grace is shorter than the 60 s of a
  // lingering child, so one started late does not pass just by running out.
  auto deadline = Clock::now() + std::chrono::seconds(20);
  while (!processes_under(dir.path()).empty() && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(processes_under(dir.path()), std::vector<std::string>{});

  // Every worktree git knows is a recorded one, every task's recorded worktree is on disk,
  std::set<fs::path> recorded = {fs::weakly_canonical(repo)};
  {
    auto locked = database->lock();
    auto worktrees = git::worktrees_of_repo(*locked, fs::canonical(repo).string()).value();
    // weakly_canonical resolves links, so that git's paths and the recorded ones compare equal,
    // and unlike canonical it accepts a path that no longer exists.
    for (const auto& row : worktrees) recorded.insert(fs::weakly_canonical(row.path));
    auto reviews = git::missions_of_repo(*locked, fs::canonical(repo).string()).value();
    for (const auto& row : reviews) {
      if (row.review_path) recorded.insert(fs::weakly_canonical(*row.review_path));
    }
  }
  // The porcelain form puts each path on a line starting with "worktree ". The main repository is
  // listed too, which is why the set begins with it.
  auto listed = testing::sh(repo, "git worktree list --porcelain | sed -n 's/^worktree //p'").out;
  std::istringstream lines(listed);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(recorded.contains(fs::weakly_canonical(line))) << "unrecorded worktree " << line;
  }
  // and each worktree of a mission is the one of a task: no start made one that nobody uses.
  for (const auto& id : ids) {
    std::set<std::string> of_tasks;
    for (const auto& task : tasks(id)) {
      if (task.worktree_id) of_tasks.insert(*task.worktree_id);
    }
    std::set<std::string> made;
    auto worktree_mission = mission(id).worktree_mission.value_or("");
    {
      auto locked = database->lock();
      auto rows = git::worktrees_of_mission(*locked, worktree_mission).value();
      for (const auto& row : rows) made.insert(row.id);
    }
    // Equality works both ways: a worktree made by a start that a cancel overtook must not be left
    // without a task, and a task must not name a worktree of another mission.
    EXPECT_EQ(made, of_tasks) << id;
  }
  for (const auto& id : ids) {
    for (const auto& task : tasks(id)) {
      // A task that never got as far as a start has no worktree to look for.
      if (!task.worktree_id) continue;
      auto locked = database->lock();
      auto row = git::worktree_by_id(*locked, *task.worktree_id);
      ASSERT_TRUE(row) << task.id;
      EXPECT_TRUE(fs::is_directory(row->path)) << task.id << " " << row->path;
    }
  }
  // The number of cancels that hit a start or a check depends on timing, so it is printed and not
  // asserted. A low number means that the run put little strain on those moments.
  std::cout << "[stress] seed " << seed << ": " << host->started() << " agents started, " << cancels_while_busy
            << " cancels while a start or a check ran\n";
}

}  // namespace
}  // namespace zuvo::vantor
