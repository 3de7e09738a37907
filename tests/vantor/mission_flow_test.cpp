// Whole missions on a real repository, driven by engine passes, with the scripted fake `claude` as
// planner and workers: files written in the worktrees, corrections, dependency merges, the review
// branch and its verification, the report, memory, and what cancels and restarts leave behind.
#include <regex>
#include <sstream>

#include "agent_process_host.hpp"
#include "app/startup_repair.hpp"
#include "memory/memory_store.hpp"
#include "mission_repo.hpp"
#include "missions/mission_store.hpp"
#include "support/process_ended.hpp"
#include "vantor/mission_control.hpp"
#include "vantor/mission_create.hpp"
#include "vantor/pump.hpp"

namespace zuvo::vantor {
namespace {

namespace fs = std::filesystem;
using missions::MissionState;
using nlohmann::ordered_json;
using zuvo::testing::must;
using zuvo::testing::process_ended;
using zuvo::testing::put;
using zuvo::testing::ScopedEnvVar;
using zuvo::testing::sh;
using zuvo::testing::slurp;

constexpr const char* kCommand = "sh verify.sh";

// Fails on a file that says "broken" (quoting it, without a line end); a slow.txt that says "hang"
// makes it wait on a child; t3 and t4 need the work they build on.
std::string verify_script(const fs::path& pids) {
  return "#!/bin/sh\n"
         "for f in *.txt; do\n"
         "  [ -f \"$f\" ] || continue\n"
         "  if grep -q broken \"$f\"; then printf 'broken: %s' \"$f\"; exit 1; fi\n"
         "done\n"
         "if [ -f slow.txt ] && grep -q hang slow.txt; then\n"
         "  echo $$ > '" + (pids / "verify-sh").string() + "'\n"
         "  sleep 300 & echo $! > '" + (pids / "verify-sleep").string() + "'\n"
         "  wait\n"
         "fi\n"
         "if [ -f t3.txt ] && { [ ! -f t1.txt ] || [ ! -f t2.txt ]; }; then printf 't3 without its inputs'; exit 1; fi\n"
         "if [ -f t4.txt ] && [ ! -f t3.txt ]; then printf 't4 without t3'; exit 1; fi\n";
}

// t1, t2 and t5 are independent, t3 builds on t1 and t2, t4 on t3.
const char* kPlan =
    R"({"tasks":[)"
    R"({"id":"t1","title":"Write one","detail":"t1.txt","scope":["t1.txt"],"dependsOn":[]},)"
    R"({"id":"t2","title":"Write two","detail":"t2.txt","scope":["t2.txt"],"dependsOn":[]},)"
    R"({"id":"t3","title":"Join them","detail":"t3.txt","scope":["t3.txt"],"dependsOn":["t1","t2"]},)"
    R"({"id":"t4","title":"Finish","detail":"t4.txt","scope":["t4.txt"],"dependsOn":["t3"]},)"
    R"({"id":"t5","title":"Write five","detail":"t5.txt","scope":["t5.txt"],"dependsOn":[]}]})";

// The first line of a retried task's brief, up to its retry note.
std::string retry_key(const std::string& key) {
  return "[VANTOR task " + key +
         "] You are one of the agents of a mission. This folder is your own git worktree; other agents work on the "
         "other tasks in their own worktrees at the same time.\nThis is a new attempt";
}

// A turn that writes `file`; with `hold`, it waits for that file to exist first.
ordered_json writes(const std::string& file, const std::string& text, const std::string& reply,
                    const fs::path& hold = {}) {
  ordered_json turn = {{"write", {{file, text}}}, {"text", reply}};
  if (!hold.empty()) turn["hold"] = hold.string();
  return turn;
}

// The fake's turns, looked up by the first key found in a message: corrections and retries before
// first briefs, the planner's prompt last. The first briefs of t1 and t2 wait for `release`.
ordered_json script_with(ordered_json first, const fs::path& release) {
  const ordered_json base = {
      {"Verification failed (correction", writes("t2.txt", "t2 fixed\n", "t2: fixed the broken line")},
      {"[VANTOR task t1]", writes("t1.txt", "one\n", "t1: wrote t1.txt", release)},
      {"[VANTOR task t2]", writes("t2.txt", "broken\n", "t2: wrote t2.txt", release)},
      {"[VANTOR task t3]", writes("t3.txt", "three\n", "t3: wrote t3.txt")},
      {"[VANTOR task t4]", writes("t4.txt", "four\n", "t4: wrote t4.txt")},
      {"[VANTOR task t5]", writes("t5.txt", "five\n", "t5: wrote t5.txt")},
      {"Reply with a short explanation", {{"text", std::string("Five small steps.\n```json\n") + kPlan + "\n```"}}},
  };
  // The given turns go first and replace the ordinary ones of the same key.
  ordered_json out = std::move(first);
  for (const auto& [key, turn] : base.items()) {
    if (!out.contains(key)) out[key] = turn;
  }
  return out;
}

struct MissionFlowTest : testing::MissionRepoTest {
  fs::path pids = dir / "pids";
  fs::path script = dir / "script.json";
  fs::path agent_log = dir / "agent-log";
  fs::path release = dir / "release";  // made when t1's and t2's first turns may end
  ScopedEnvVar script_var{"FAKE_AGENT_SCRIPT", script.c_str()};
  ScopedEnvVar log_var{"FAKE_AGENT_LOG", agent_log.c_str()};
  ScopedEnvVar pid_var{"FAKE_AGENT_PIDFILE", (dir / "grandchild.pid").c_str()};
  ScopedEnvVar variant_var{"FAKE_AGENT_VARIANT", nullptr};
  MissionEnginePtr engine = std::make_shared<MissionEngine>();
  std::shared_ptr<testing::AgentProcessHost> host;

  void SetUp() override {
    MissionRepoTest::SetUp();
    fs::create_directories(pids);
    put(repo / "verify.sh", verify_script(pids));
    must(repo, "git commit -qam 'verify the parts'");
    host = std::make_shared<testing::AgentProcessHost>(database, data, repo);
  }

  void TearDown() override {
    host.reset();
    for (const char* name : {"verify-sh", "verify-sleep"}) {
      if (fs::exists(pids / name)) ::kill(std::stoi(slurp(pids / name)), SIGKILL);
    }
  }

  void set_script(const ordered_json& turns) { put(script, turns.dump()); }

  std::string create(std::uint32_t max_rounds) {
    MissionConfig config{.objective = "Write the five parts",
                         .planner = "claude",
                         .worker = "claude",
                         .mode = missions::AgentMode::EditAuto,
                         .max_parallel = 2,
                         .max_rounds = max_rounds,
                         .verify_command = kCommand,
                         .verify_timeout_secs = 120,
                         .allow_uncommitted = false};
    auto made = mission_create(*engine, *host, config, std::nullopt);
    EXPECT_TRUE(made) << made.error().message();
    return made ? made->id : "";
  }

  missions::Mission mission(const std::string& id) {
    auto locked = database->lock();
    return missions::mission_get(*locked, id).value();
  }
  std::vector<missions::MissionTask> tasks(const std::string& id) {
    auto locked = database->lock();
    return missions::mission_tasks(*locked, id).value();
  }
  missions::MissionTask task(const std::string& id, const std::string& key) {
    for (auto& t : tasks(id)) {
      if (t.key == key) return t;
    }
    ADD_FAILURE() << "no task " << key;
    return {};
  }
  // "t1=done t2=failed ..." in plan order.
  std::string task_states(const std::string& id) {
    std::string out;
    for (const auto& t : tasks(id)) out += (out.empty() ? "" : " ") + t.key + "=" + std::string(missions::to_text(t.state));
    return out;
  }

  // Engine passes until `done` holds; false after a generous limit.
  bool pump_until(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    while (std::chrono::steady_clock::now() < deadline) {
      (void)vantor_pump(engine, host);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  bool settled(const std::string& id, std::initializer_list<MissionState> states) {
    return pump_until([&] { return std::ranges::find(states, mission(id).state) != states.end(); });
  }
  bool ended(const std::string& id) {
    return settled(id, {MissionState::Done, MissionState::Failed, MissionState::Cancelled});
  }

  // Plans the mission and approves its plan.
  void plan_and_approve(const std::string& id) {
    ASSERT_TRUE(settled(id, {MissionState::Ready, MissionState::Failed})) << task_states(id);
    ASSERT_EQ(mission(id).state, MissionState::Ready) << mission(id).error.value_or("");
    ASSERT_TRUE(mission_approve(*engine, *host, id, false));
  }

  // The messages the fake agents received, in order.
  std::vector<std::string> inputs() {
    std::vector<std::string> out;
    std::ifstream in(agent_log);
    for (std::string line; std::getline(in, line);) {
      auto value = nlohmann::json::parse(line, nullptr, false);
      // A user message's content: one text, or blocks with texts.
      const auto pointer = nlohmann::json::json_pointer("/input/message/content");
      if (!value.is_object() || !value.contains(pointer)) continue;
      const auto& content = value.at(pointer);
      if (content.is_string()) out.push_back(content);
      if (!content.is_array()) continue;
      std::string text;
      for (const auto& block : content) {
        if (block.is_object() && block.value("type", "") == "text") text += block.value("text", "");
      }
      out.push_back(text);
    }
    return out;
  }

  static bool all_gone(const std::vector<pid_t>& pids) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (std::ranges::all_of(pids, process_ended)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  pid_t pid_in(const std::string& name) { return std::stoi(slurp(pids / name)); }
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST_F(MissionFlowTest, AMissionRunsFromPlanToVerifiedReviewBranch) {
  set_script(script_with({}, release));
  auto id = create(2);
  plan_and_approve(id);
  // t1 and t2 hold their turns while t5 is ready too; they end once both are working.
  ASSERT_TRUE(pump_until([&] { return host->most_working() >= 2; })) << task_states(id);
  put(release, "");
  ASSERT_TRUE(ended(id)) << task_states(id);
  auto done = mission(id);
  ASSERT_EQ(done.state, MissionState::Done) << done.error.value_or("") << " / " << task_states(id);
  EXPECT_EQ(task_states(id), "t1=done t2=done t3=done t4=done t5=done");

  // t2 failed its check once and got exactly one correction, of six lines.
  std::vector<std::string> corrections;
  for (const auto& input : inputs()) {
    if (input.find("Verification failed") != std::string::npos) corrections.push_back(input);
  }
  ASSERT_EQ(corrections.size(), 1u);
  auto lines = lines_of(corrections[0]);
  ASSERT_EQ(lines.size(), 6u) << corrections[0];
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\[VANTOR task t2\] Verification failed \(correction 1 of 2\): )"
                                                    R"(`sh verify\.sh` exited with code 1 after \d+\.\d s in your )"
                                                    R"(worktree\.)")))
      << lines[0];
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
            (std::vector<std::string>{"Last output:", "```", "broken: t2.txt", "```",
                                      "Find the cause, fix it, run `sh verify.sh` yourself, and report."}));
  EXPECT_EQ(task(id, "t2").rounds, 1u);
  EXPECT_EQ(task(id, "t1").rounds, 0u);

  // Three tasks were ready at once; only two agents ever worked at the same time.
  EXPECT_EQ(host->most_working(), 2u);

  // t3 started from a merge of both snapshots and found their files.
  auto t1 = row(task(id, "t1").worktree_id.value());
  auto t2 = row(task(id, "t2").worktree_id.value());
  auto t3 = row(task(id, "t3").worktree_id.value());
  auto t4 = row(task(id, "t4").worktree_id.value());
  ASSERT_TRUE(t1.snapshot_commit && t2.snapshot_commit && t3.snapshot_commit);
  EXPECT_EQ(must(t3.path, "git rev-parse HEAD^1 HEAD^2"), *t1.snapshot_commit + "\n" + *t2.snapshot_commit + "\n");
  EXPECT_EQ(slurp(fs::path(t3.path) / "t1.txt"), "one\n");
  EXPECT_EQ(slurp(fs::path(t3.path) / "t2.txt"), "t2 fixed\n");
  // One dependency: t4 starts on t3's snapshot itself.
  EXPECT_EQ(must(t4.path, "git rev-parse HEAD"), *t3.snapshot_commit + "\n");

  // The report: every task merged, in dependency order, the merged result verified.
  ASSERT_TRUE(done.report);
  const auto& report = *done.report;
  ASSERT_TRUE(report.review_branch && report.review_path);
  EXPECT_EQ(report.summary,
            "5 of 5 tasks verified and merged into " + *report.review_branch + "; the merged result passed its verification");
  std::vector<std::string> merged;
  for (const auto& entry : report.integrated) merged.push_back(entry.key + ":" + (entry.files.empty() ? "" : entry.files[0]));
  EXPECT_EQ(merged, (std::vector<std::string>{"t1:t1.txt", "t2:t2.txt", "t5:t5.txt", "t3:t3.txt", "t4:t4.txt"}));
  EXPECT_TRUE(report.not_integrated.empty() && report.failed.empty() && report.blocked.empty());
  ASSERT_TRUE(report.final_verification);
  EXPECT_TRUE(report.final_verification->passed);
  EXPECT_FALSE(report.unverified);

  // The review branch holds all the work and passes the command on its own.
  EXPECT_EQ(sh(*report.review_path, kCommand).code, 0);
  EXPECT_EQ(must(repo, "git show " + *report.review_branch + ":t4.txt"), "four\n");
  EXPECT_EQ(must(repo, "git show " + *report.review_branch + ":t2.txt"), "t2 fixed\n");

  // Two memory entries per task, the agents' own words.
  std::vector<std::string> memory;
  {
    auto locked = database->lock();
    auto entries = memory::memory_entries_of_scope(*locked, memory::MemoryScope::Mission, id).value();
    for (const auto& entry : entries) {
      EXPECT_EQ(entry.source, "vantor");
      memory.push_back(std::string(entry.kind == memory::MemoryKind::Verified ? "verified " : "guess ") + entry.text);
    }
  }
  std::ranges::sort(memory);
  EXPECT_EQ(memory, (std::vector<std::string>{
                        "guess t1 · Write one, as its agent reported: t1: wrote t1.txt",
                        "guess t2 · Write two, as its agent reported: t2: fixed the broken line",
                        "guess t3 · Join them, as its agent reported: t3: wrote t3.txt",
                        "guess t4 · Finish, as its agent reported: t4: wrote t4.txt",
                        "guess t5 · Write five, as its agent reported: t5: wrote t5.txt",
                        "verified t1 · Write one is done: `sh verify.sh` passed on its work (ZUVOFORGE ran it).",
                        "verified t2 · Write two is done: `sh verify.sh` passed on its work (ZUVOFORGE ran it).",
                        "verified t3 · Join them is done: `sh verify.sh` passed on its work (ZUVOFORGE ran it).",
                        "verified t4 · Finish is done: `sh verify.sh` passed on its work (ZUVOFORGE ran it).",
                        "verified t5 · Write five is done: `sh verify.sh` passed on its work (ZUVOFORGE ran it).",
                    }));

  // The finished mission stopped every agent it started.
  EXPECT_TRUE(all_gone(host->agent_pids()));
}

enum class Interruption { None, CancelAndResume, KillAndRestart };

TEST_F(MissionFlowTest, VariantsEndAsTheyShould) {
  struct Case {
    const char* name;
    ordered_json first_turns;  // replacing or going before the ordinary ones
    std::uint32_t max_rounds;
    Interruption interruption;
    MissionState end;
    std::string error;
    std::string states;
    std::string summary;  // with "{branch}" for the review branch
  };
  const std::vector<Case> cases = {
      {"a plan without JSON",
       {{"Reply with a short explanation", {{"text", "I would split it in five parts."}}}},
       2, Interruption::None, MissionState::Failed,
       "the planner's reply holds no JSON plan. It replied: “I would split it in five parts.”", "", ""},
      {"the planner exits 3", {{"Reply with a short explanation", {{"exit", 3}}}}, 2, Interruption::None,
       MissionState::Failed, "the planner ended with exit code 3 before it replied with a plan", "", ""},
      {"corrections run out and the dependants are blocked",
       {{"Verification failed (correction", writes("t2.txt", "still broken\n", "t2: tried again")}}, 1,
       Interruption::None, MissionState::Failed, "3 of 5 tasks did not get into the review branch",
       "t1=done t2=failed t3=blocked t4=blocked t5=done",
       "2 of 5 tasks verified and merged into {branch}; the merged result passed its verification; 3 did not"},
      {"two tasks change one file and the second is not merged",
       {{"[VANTOR task t1]", {{"write", {{"t1.txt", "one\n"}, {"shared.txt", "from t1\n"}}}, {"text", "t1: wrote"}}},
        {"[VANTOR task t5]", {{"write", {{"t5.txt", "five\n"}, {"shared.txt", "from t5\n"}}}, {"text", "t5: wrote"}}}},
       2, Interruption::None, MissionState::Failed, "1 of 5 tasks did not get into the review branch",
       "t1=done t2=done t3=done t4=done t5=done",
       "4 of 5 tasks verified and merged into {branch}; the merged result passed its verification; 1 did not"},
      {"cancelled while one agent works and one check runs, then resumed",
       {{retry_key("t1"), writes("t1.txt", "one\n", "t1: wrote it this time")},
        {retry_key("t2"), {{"write", {{"t2.txt", "two\n"}, {"slow.txt", "quick\n"}}}, {"text", "t2: done now"}}},
        {"[VANTOR task t1]", {{"hang", true}, {"grandchild", true}}},
        {"[VANTOR task t2]", {{"write", {{"t2.txt", "two\n"}, {"slow.txt", "hang\n"}}}, {"text", "t2: wrote"}}}},
       2, Interruption::CancelAndResume, MissionState::Done, "", "t1=done t2=done t3=done t4=done t5=done",
       "5 of 5 tasks verified and merged into {branch}; the merged result passed its verification"},
      {"the program dies while an agent works, starts again and resumes",
       {{retry_key("t2"), writes("t2.txt", "two\n", "t2: done now")}, {"[VANTOR task t2]", {{"hang", true}}}},
       2, Interruption::KillAndRestart, MissionState::Done, "", "t1=done t2=done t3=done t4=done t5=done",
       "5 of 5 tasks verified and merged into {branch}; the merged result passed its verification"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case on a fresh engine and host; the repository and database are shared, the missions not.
    engine = std::make_shared<MissionEngine>();
    host = std::make_shared<testing::AgentProcessHost>(database, data, repo);
    fs::remove_all(pids);
    fs::create_directories(pids);
    // No case depends on t1 and t2 working at once: their turns end when they come.
    put(release, "");
    set_script(script_with(c.first_turns, release));
    auto id = create(c.max_rounds);

    if (c.interruption == Interruption::None) {
      if (c.states.empty()) {
        ASSERT_TRUE(ended(id));
      } else {
        plan_and_approve(id);
        ASSERT_TRUE(ended(id)) << task_states(id);
      }
    } else if (c.interruption == Interruption::CancelAndResume) {
      plan_and_approve(id);
      // t1's agent hangs with a grandchild; t2's check waits on a child of its own.
      ASSERT_TRUE(pump_until([&] {
        return fs::exists(pids / "verify-sleep") && fs::exists(dir / "grandchild.pid") &&
               task(id, "t1").state == missions::TaskState::Running;
      })) << task_states(id);
      std::vector<pid_t> left = host->agent_pids();
      left.push_back(std::stoi(slurp(dir / "grandchild.pid")));
      left.push_back(pid_in("verify-sh"));
      left.push_back(pid_in("verify-sleep"));
      ASSERT_TRUE(mission_cancel(*engine, *host, id));
      EXPECT_EQ(mission(id).state, MissionState::Cancelled);
      EXPECT_TRUE(all_gone(left)) << "an agent, its grandchild or the check outlived the cancel";
      EXPECT_EQ(task_states(id), "t1=cancelled t2=cancelled t3=cancelled t4=cancelled t5=cancelled");
      fs::remove(pids / "verify-sh");
      fs::remove(pids / "verify-sleep");
      ASSERT_TRUE(mission_resume(*engine, *host, id));
      ASSERT_TRUE(ended(id)) << task_states(id);
    } else {
      plan_and_approve(id);
      ASSERT_TRUE(pump_until([&] {
        return task(id, "t1").state == missions::TaskState::Done && task(id, "t2").state == missions::TaskState::Running;
      })) << task_states(id);
      // No cancel, no last pass: the engine and its agents just go, as with a killed program.
      auto pids_before = host->agent_pids();
      engine.reset();
      host.reset();
      EXPECT_TRUE(all_gone(pids_before));
      {
        auto locked = database->lock();
        ASSERT_TRUE(cancel_interrupted_missions(*locked));
      }
      EXPECT_EQ(mission(id).state, MissionState::Cancelled);
      engine = std::make_shared<MissionEngine>();
      host = std::make_shared<testing::AgentProcessHost>(database, data, repo);
      ASSERT_TRUE(mission_resume(*engine, *host, id));
      ASSERT_TRUE(ended(id)) << task_states(id);
    }

    auto got = mission(id);
    EXPECT_EQ(got.state, c.end);
    EXPECT_EQ(got.error.value_or(""), c.error);
    EXPECT_EQ(task_states(id), c.states);
    if (c.summary.empty()) {
      EXPECT_FALSE(got.report);
      continue;
    }
    ASSERT_TRUE(got.report && got.report->review_branch && got.report->review_path);
    auto summary = c.summary;
    summary.replace(summary.find("{branch}"), 8, *got.report->review_branch);
    EXPECT_EQ(got.report->summary, summary);
    EXPECT_EQ(sh(*got.report->review_path, kCommand).code, 0);
  }
}

}  // namespace
}  // namespace zuvo::vantor
