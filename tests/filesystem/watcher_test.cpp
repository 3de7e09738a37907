// The watcher on real folders: creates, renames, deletes, git state, bursts, new and removed
// folders, a 10,000-file checkout, lost events and start failures.
#include "filesystem/watcher.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <set>
#include <thread>

#include "state/app_state.hpp"
#include "filesystem/recording_hub.hpp"
#include "filesystem/watcher_inotify.hpp"
#include "indexing/temp_tree.hpp"

namespace zuvo::filesystem {
namespace {

using testing::RecordingHub;
using testing::TempTree;
using namespace std::chrono_literals;

// Members are destroyed in reverse order, so the watcher goes first, while the app, the hub and
// the folder it uses still exist. The root is made canonical because paths are compared as
// strings, and a symbolic link in the temporary base would make them differ.
struct Watched {
  TempTree tree{TempTree::fast_base()};
  std::filesystem::path root = std::filesystem::canonical(tree.root());
  std::shared_ptr<RecordingHub> hub = std::make_shared<RecordingHub>();
  std::shared_ptr<App> app = App::create({.main_thread_inline = true, .runtime_threads = 1});
  std::unique_ptr<FileWatcher> watcher;

  Watched() { app->set_event_hub(hub); }
  // Kept apart from the constructor so that a test can fill the folder first without those changes
  // being reported.
  void start() {
    auto started = file_watcher_start({root}, app);
    ASSERT_TRUE(started) << started.error().message();
    watcher = std::move(*started);
  }
  std::string at(std::string_view relative) const { return (root / relative).string(); }

  // Waits until the reported paths hold every one of `wanted`; answers the events seen.
  std::vector<nlohmann::json> wait_for_paths(const std::set<std::string>& wanted) {
    // The paths are gathered over all events, since the changes may be split into several batches.
    // std::includes needs both ranges sorted, which the sets provide.
    return hub->wait("fs-changed", [&](const std::vector<nlohmann::json>& events) {
      std::set<std::string> seen;
      for (const auto& event : events) {
        for (const auto& path : event["paths"]) seen.insert(path.get<std::string>());
      }
      return std::includes(seen.begin(), seen.end(), wanted.begin(), wanted.end());
    });
  }
};

std::set<std::string> reported(const std::vector<nlohmann::json>& events) {
  std::set<std::string> seen;
  for (const auto& event : events) {
    for (const auto& path : event["paths"]) seen.insert(path.get<std::string>());
  }
  return seen;
}

// Returns void because ASSERT_EQ leaves the function with a plain return.
void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

TEST(Watcher, ReportsCreatesRenamesDeletesAndGitState) {
  Watched w;
  // Made before the start, so the git folder belongs to the tree as first scanned.
  w.tree.mkdir(".git/refs/heads");
  w.start();

  // A folder made and filled at once: its content is found even before its watch exists.
  w.tree.write("a.txt");
  w.tree.write("b.txt");
  w.tree.write("dir/c.txt");
  auto created = w.wait_for_paths({w.at("a.txt"), w.at("b.txt"), w.at("dir"), w.at("dir/c.txt")});
  EXPECT_TRUE(reported(created).contains(w.at("dir/c.txt")));
  for (const auto& event : created) EXPECT_FALSE(event["overflow"].get<bool>());
  // Older events would satisfy the next wait too early: the creation of a.txt and b.txt names the
  // same paths as their later rename and removal.
  w.hub->take("fs-changed");

  // The new folder is watched now.
  w.tree.write("dir/later.txt");
  std::filesystem::rename(w.root / "a.txt", w.root / "d.txt");
  std::filesystem::remove(w.root / "b.txt");
  // A rename must show up under both its old and its new name.
  auto changed = w.wait_for_paths({w.at("dir/later.txt"), w.at("a.txt"), w.at("d.txt"), w.at("b.txt")});
  EXPECT_TRUE(reported(changed).contains(w.at("d.txt")));
  w.hub->take("fs-changed");

  // Git's internals: the lock and objects are quiet, the index moves the state; no path inside .git.
  w.tree.write(".git/index.lock");
  w.tree.write(".git/objects/ab/cdef");
  w.tree.write(".git/index");
  // Waits for the flag and not for a path, because changes inside .git are never listed by name.
  auto git = w.hub->wait("fs-changed", [](const std::vector<nlohmann::json>& events) {
    return std::any_of(events.begin(), events.end(), [](const nlohmann::json& e) { return e["gitChanged"].get<bool>(); });
  });
  ASSERT_FALSE(git.empty());
  for (const auto& event : git) {
    for (const auto& path : event["paths"]) EXPECT_EQ(path.get<std::string>().find("/.git/"), std::string::npos) << path;
  }
  w.hub->take("fs-changed");

  // A burst within the window is one event listing exactly its paths, each once; a change after it
  // is another. Late events of the steps before name none of these paths.
  const std::string burst_path = w.at("burst.txt");
  const std::string burst2_path = w.at("burst2.txt");
  auto naming_burst = [&](const std::vector<nlohmann::json>& events) {
    std::vector<nlohmann::json> out;
    for (const auto& event : events) {
      const auto& paths = event["paths"];
      if (std::find(paths.begin(), paths.end(), burst_path) != paths.end() ||
          std::find(paths.begin(), paths.end(), burst2_path) != paths.end()) {
        out.push_back(event);
      }
    }
    return out;
  };
  // Four writes to two files must give one event with two paths, in sorted order.
  for (int i = 0; i < 3; ++i) w.tree.write("burst.txt", std::to_string(i));
  w.tree.write("burst2.txt");
  auto burst = naming_burst(w.wait_for_paths({burst_path, burst2_path}));
  ASSERT_EQ(burst.size(), 1u) << nlohmann::json(burst).dump();
  EXPECT_EQ(burst[0]["paths"], nlohmann::json::array({burst_path, burst2_path}));
  // The hub is not emptied here, so the first burst is still recorded. The wait therefore asks for
  // two matching events, and the second one must name burst.txt alone.
  w.tree.write("burst.txt", "again");
  auto both = w.hub->wait("fs-changed", [&](const std::vector<nlohmann::json>& events) {
    return naming_burst(events).size() >= 2;
  });
  auto second = naming_burst(both);
  ASSERT_EQ(second.size(), 2u) << nlohmann::json(second).dump();
  EXPECT_EQ(second[1]["paths"], nlohmann::json::array({burst_path}));
}

// Drives the inotify layer directly, without batching, so the raw messages can be seen. Creating,
// adding roots and starting are separate steps here, which lets the test fill the kernel queue
// before anything reads from it.
TEST(Watcher, FoldersComeAndGoAndLostEventsAreReported) {
  TempTree tree;
  auto root = std::filesystem::canonical(tree.root());
  tree.mkdir("gone/deeper");
  // Declared before the watcher and so destroyed after it, because its callback uses both the
  // mutex and the list.
  std::mutex mutex;
  std::vector<WatchMessage> messages;
  auto watcher = InotifyWatcher::create([&](WatchMessage message) {
    std::lock_guard lock(mutex);
    messages.push_back(std::move(message));
  });
  ASSERT_TRUE(watcher);
  ASSERT_TRUE((*watcher)->add_root(root));
  // One watch per folder: the root, gone and gone/deeper.
  EXPECT_EQ((*watcher)->watch_count(), 3u);

  // Before the reader runs, more events than the kernel queue holds: alternating writes to two
  // files are not merged. A folder made meanwhile has its creation lost with them.
  int a = ::open((root / "a").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  int b = ::open((root / "b").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  // The limit differs between systems, so it is read from the kernel, and this value serves only
  // when that fails. The loop then writes 100 times more than the queue can hold.
  long queue_size = 16384;
  if (FILE* limit = std::fopen("/proc/sys/fs/inotify/max_queued_events", "r")) {
    if (std::fscanf(limit, "%ld", &queue_size) != 1) queue_size = 16384;
    std::fclose(limit);
  }
  for (long i = 0; i < queue_size + 100; ++i) ASSERT_EQ(::write(i % 2 ? a : b, "x", 1), 1);
  ::close(a);
  ::close(b);
  tree.mkdir("made-while-lost");
  ASSERT_TRUE((*watcher)->start());

  // Polls for about four seconds, 200 rounds of 20 ms. The condition runs under the lock because
  // it reads the message list; the sleep is outside it so that the callback can add messages.
  auto wait_for = [&](auto done) {
    for (int i = 0; i < 200; ++i) {
      {
        std::lock_guard lock(mutex);
        if (done()) return true;
      }
      std::this_thread::sleep_for(20ms);
    }
    return false;
  };
  EXPECT_TRUE(wait_for([&] {
    return std::any_of(messages.begin(), messages.end(), [](const auto& m) { return m.rescan; });
  }));
  // The rescan after the loss watches the folder that was made meanwhile.
  tree.write("made-while-lost/x");
  // inotify does not reach into subfolders by itself, so a folder whose creation was lost needs a
  // watch of its own from the rescan.
  auto x = root / "made-while-lost/x";
  EXPECT_TRUE(wait_for([&] {
    return std::any_of(messages.begin(), messages.end(), [&](const auto& m) {
      return std::find(m.paths.begin(), m.paths.end(), x) != m.paths.end();
    });
  }));

  // Watches go with their deleted folders.
  std::filesystem::remove_all(root / "gone");
  // Of the four watches, the two under gone disappear, leaving the root and made-while-lost.
  EXPECT_TRUE(wait_for([&] { return (*watcher)->watch_count() == 2; })) << (*watcher)->watch_count();
}

TEST(Watcher, SurvivesATenThousandFileCheckout) {
  Watched w;
  run("git -C '" + w.root.string() + "' init -q -b main");
  for (int folder = 0; folder < 100; ++folder) {
    for (int file = 0; file < 100; ++file) w.tree.write(fmt::format("src/d{}/f{}.txt", folder, file), "content");
  }
  // Name, mail and signing are set on the command line, so the commits do not depend on the git
  // settings of the machine.
  std::string git = "git -C '" + w.root.string() + "' -c user.name=t -c user.email=t@e -c commit.gpgsign=false ";
  run(git + "add -A");
  run(git + "commit -qm many");
  // Switches to a branch without history and removes the files, so that the later checkout of main
  // has to create all 10,000 at once. The watcher starts only after this, which keeps the
  // preparation out of its events.
  run(git + "checkout -q --orphan empty");
  run(git + "rm -rqf .");
  run(git + "commit -q --allow-empty -m empty");
  w.start();

  run(git + "checkout -q main");
  auto checkout = w.hub->wait("fs-changed", [](const std::vector<nlohmann::json>& events) {
    // The two flags may arrive in different events, so each is collected over all of them.
    bool git_changed = false, overflow = false;
    for (const auto& event : events) {
      git_changed |= event["gitChanged"].get<bool>();
      overflow |= event["overflow"].get<bool>();
    }
    return git_changed && overflow;  // far more than 500 paths
  }, 60s);
  ASSERT_FALSE(checkout.empty());
  // The cap holds for each event even when overflow is set.
  for (const auto& event : checkout) EXPECT_LE(event["paths"].size(), 500u);

  // Still watching, also inside folders the checkout made.
  w.hub->take("fs-changed");
  // This folder did not exist when the watcher started, so the report depends on a watch added
  // during the flood of events.
  w.tree.write("src/d99/new.txt");
  auto after = w.wait_for_paths({w.at("src/d99/new.txt")});
  EXPECT_TRUE(reported(after).contains(w.at("src/d99/new.txt")));
}

TEST(Watcher, StartFailuresBecomeTheWarning) {
  TempTree tree;
  auto missing = tree / "missing";
  ::mkfifo((tree / "pipe").c_str(), 0600);
  // One bad root fails the whole start, even next to a good one, and the message names the bad
  // one.
  auto no_root = file_watcher_start({tree.root(), missing}, [](const FsChanged&) {});
  ASSERT_FALSE(no_root);
  EXPECT_EQ(no_root.error().kind(), ErrorKind::Internal);
  EXPECT_EQ(no_root.error().message(), "could not watch " + missing.string() + ": No such file or directory");
  // The pipe exists, so this refusal concerns its type and does not carry the system's "No such
  // file" text.
  auto pipe = file_watcher_start({tree / "pipe"}, [](const FsChanged&) {});
  ASSERT_FALSE(pipe);
  EXPECT_EQ(pipe.error().message(), "could not watch " + (tree / "pipe").string() + ": neither a file nor a folder");

  auto hub = std::make_shared<RecordingHub>();
  auto app = App::create({.main_thread_inline = true, .runtime_threads = 1});
  app->set_event_hub(hub);
  AppState state;
  // Unlike file_watcher_start, this call hands back no error: a failure leaves the slot empty and
  // goes out as an app-warning event. The test takes the warning without waiting, so it must be
  // emitted before the call returns.
  watcher_start(app, state.watcher_slot, {missing});
  EXPECT_FALSE(state.watcher_slot.running());
  auto warnings = hub->take("app-warning");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "File watching unavailable: could not watch " + missing.string() + ": No such file or directory");
  // A failed start does not block the slot; the same one can be started again.
  watcher_start(app, state.watcher_slot, {tree.root()});
  EXPECT_TRUE(state.watcher_slot.running());
  watcher_stop(state.watcher_slot);
  EXPECT_FALSE(state.watcher_slot.running());
}

}  // namespace
}  // namespace zuvo::filesystem
