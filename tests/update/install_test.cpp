/*
 * Runs prepare_install against a temporary release layout in which 1.4.0 is the running version,
 * and checks what it leaves behind. A test typically puts a signed archive into the slice, runs
 * the install, then looks at the releases folder, the current link, the slice's pending and
 * prepared state, and the audit rows. The programs in the archives are small shell scripts that
 * answer --version. The current link must stay on 1.4.0 through prepare_install; the last test
 * moves it with point_current_at and then prunes old releases.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "archive/zip_builder.hpp"
#include "db/audit_log.hpp"
#include "update/install.hpp"
#include "update/release_swap.hpp"
#include "update/update_test_support.hpp"

namespace zuvo::update {
namespace {

namespace fs = std::filesystem;
using testing::MinisignKey;
using zuvo::testing::ZipEntry;

// The mode stored with a zip entry. An entry built without it must unpack without the owner's
// execute bit, which both the host.cjs check and the not-executable case rely on.
constexpr std::uint32_t kExecutable = S_IFREG | 0755;

// Builds a script that prints one line and exits. The answer sits inside single quotes in the
// script, so it must not contain a single quote itself.
std::string stub_answering(const std::string& answer, int status = 0) {
  return "#!/bin/sh\nprintf '%s\\n' '" + answer + "'\nexit " + std::to_string(status) + "\n";
}

class UpdateInstall : public ::testing::Test {
 protected:
  // One key pair serves the whole suite, because signing and the configured public key must belong
  // together in every test.
  static void SetUpTestSuite() { key = new MinisignKey(); }
  static void TearDownTestSuite() { delete key; }

  void SetUp() override {
    fs::create_directories(root.path() / "releases/1.4.0/bin");
    write_file(root.path() / "releases/1.4.0/bin/zuvoforge", "running");
    // The link target is relative, and the tests compare its text, so they expect "releases/1.4.0"
    // and not a full path.
    fs::create_directory_symlink("releases/1.4.0", root.path() / "current");
    layout = ReleaseLayout{.root = root.path(), .version = "1.4.0"};
    slice.configure(UpdaterConfig{.endpoint = "https://updates.example.org/latest.json",
                                  .public_key = key->key_line(),
                                  .running_version = "1.4.0",
                                  .layout = layout},
                    nullptr);
  }

  static void write_file(const fs::path& path, std::string_view bytes) { testing::write_file(path, bytes); }

  // Returns the archive as bytes, since a pending update holds bytes and not a path. The file is
  // built in scratch, which keeps it out of the layout under test.
  std::string zip_of(const std::vector<ZipEntry>& entries) {
    auto path = scratch.path() / "release.zip";
    zuvo::testing::build_zip(path, entries);
    return testing::read_file(path);
  }

  // Signs and stores an update as if it had been downloaded. Passing signed_bytes makes the
  // signature cover other content than the stored bytes, which is how a damaged download is
  // imitated. The version is signed too, as "version:2.0.0" for the default.
  void make_pending(const std::string& bytes, const std::string& version = "2.0.0",
                    std::optional<std::string> signed_bytes = std::nullopt) {
    Release release{.version = version, .url = "https://updates.example.org/r.zip",
                    .signature = key->sign(signed_bytes.value_or(bytes), "version:" + version)};
    slice.put_pending(PendingUpdate{.release = std::move(release), .bytes = bytes});
  }

  std::vector<std::string> release_folder() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root.path() / "releases")) names.push_back(entry.path().filename());
    // Directory iteration has no fixed order, so the names are sorted for comparison with a
    // literal list.
    std::ranges::sort(names);
    return names;
  }
  std::vector<AuditRow> audit_rows() { return audit_list(*database->lock(), 50).value(); }

  static MinisignKey* key;
  testing::TempFolder root;
  testing::TempFolder scratch;
  ReleaseLayout layout;
  UpdateSlice slice;
  std::shared_ptr<db::Database> database = testing::migrated_database();
};
MinisignKey* UpdateInstall::key = nullptr;

TEST_F(UpdateInstall, AVerifiedReleaseIsUnpackedCheckedAndPrepared) {
  // The last entry tries to climb out of the release folder. The install must still succeed, with
  // no such file one or two levels up.
  make_pending(zip_of({{"bin/zuvoforge", stub_answering("zuvoforge 2.0.0"), kExecutable},
                       {"share/zuvoforge/exthost/host.cjs", "// host"},
                       {"../outside", "x"}}));
  auto prepared = prepare_install(slice, *database);
  ASSERT_TRUE(prepared) << prepared.error().message();
  EXPECT_EQ(prepared->version, "2.0.0");
  EXPECT_EQ(release_folder(), (std::vector<std::string>{"1.4.0", "2.0.0"}));
  auto program = root.path() / "releases/2.0.0/bin/zuvoforge";
  EXPECT_EQ(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  EXPECT_EQ(fs::status(root.path() / "releases/2.0.0/share/zuvoforge/exthost/host.cjs").permissions() & fs::perms::owner_exec,
            fs::perms::none);
  EXPECT_FALSE(fs::exists(root.path() / "releases/outside"));
  EXPECT_FALSE(fs::exists(root.path() / "outside"));
  // The switch waits for the exit.
  EXPECT_EQ(fs::read_symlink(root.path() / "current"), "releases/1.4.0");
  ASSERT_TRUE(slice.prepared());
  auto rows = audit_rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].action, "update.install");
  EXPECT_EQ(rows[0].detail, "ZUVOFORGE closed for its installer");
}

TEST_F(UpdateInstall, EachFailureIsAConflictThatChangesNothingAndKeepsTheUpdatePending) {
  const std::string good = zip_of({{"bin/zuvoforge", stub_answering("zuvoforge 2.0.0"), kExecutable}});
  // Flipping one bit in the middle keeps the size but guarantees different content from what was
  // signed.
  std::string corrupted = good;
  corrupted[corrupted.size() / 2] ^= 0x10;
  // `arrange` is deferred so that a case's update is put into the slice just before its own
  // install. `message` is a prefix, because the last case's text goes on with the detail of the
  // archive error.
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string message;
  };
  const Case cases[] = {
      {"a corrupted pending update", [&] { make_pending(corrupted, "2.0.0", good); },
       "The update's signature does not match ZUVOFORGE's own key, so it was not installed (The signature "
       "verification failed)."},
      {"no bin/zuvoforge", [&] { make_pending(zip_of({{"zuvoforge", stub_answering("zuvoforge 2.0.0"), kExecutable}})); },
       "The update could not be checked or downloaded: the release archive has no executable bin/zuvoforge"},
      {"a program that is not executable",
       [&] { make_pending(zip_of({{"bin/zuvoforge", stub_answering("zuvoforge 2.0.0")}})); },
       "The update could not be checked or downloaded: the release archive has no executable bin/zuvoforge"},
      {"a program naming another version",
       [&] { make_pending(zip_of({{"bin/zuvoforge", stub_answering("zuvoforge 9.9.9"), kExecutable}})); },
       "The update could not be checked or downloaded: the new release's program answers version 9.9.9, but the "
       "update is 2.0.0"},
      {"a program failing --version",
       [&] { make_pending(zip_of({{"bin/zuvoforge", "#!/bin/sh\nexit 3\n", kExecutable}})); },
       "The update could not be checked or downloaded: the new release's program did not answer --version"},
      {"an archive that is not one", [&] { make_pending("not a zip at all"); },
       "The update could not be checked or downloaded: invalid input: not a release archive: "},
  };
  // The cases share one slice and one layout, so a case that left something behind would disturb
  // the next. Taking the pending update at the end empties the slice for the next arrange.
  for (const auto& c : cases) {
    c.arrange();
    auto prepared = prepare_install(slice, *database);
    ASSERT_FALSE(prepared) << c.what;
    // The empty conflict is built just to compare kinds; its text plays no part.
    EXPECT_EQ(prepared.error().kind(), CommandError::conflict("").kind()) << c.what;
    EXPECT_TRUE(prepared.error().detail().starts_with(c.message)) << c.what << ": " << prepared.error().detail();
    // The exact list also catches a leftover staging folder, not just an unpacked 2.0.0.
    EXPECT_EQ(release_folder(), std::vector<std::string>{"1.4.0"}) << c.what;
    EXPECT_EQ(fs::read_symlink(root.path() / "current"), "releases/1.4.0") << c.what;
    EXPECT_TRUE(slice.has_pending()) << c.what;
    EXPECT_FALSE(slice.prepared()) << c.what;
    (void)slice.take_pending();
  }
  EXPECT_TRUE(audit_rows().empty());
}

TEST_F(UpdateInstall, ASecondInstallWhileTheFirstRunsFindsNoUpdateAndChangesNothing) {
  // The first install's program answers --version only once the second install has been refused.
  const auto asked = scratch.path() / "asked", go = scratch.path() / "go";
  // The script creates `asked` when it is run, then waits for `go` for at most 80 rounds of 0.1 s,
  // about 8 s, so a failed test cannot leave it hanging.
  const std::string waiting = "#!/bin/sh\ntouch '" + asked.string() + "'\ni=0\nwhile [ ! -e '" + go.string() +
                              "' ] && [ $i -lt 80 ]; do sleep 0.1; i=$((i+1)); done\necho 'zuvoforge 2.0.0'\n";
  make_pending(zip_of({{"bin/zuvoforge", waiting, kExecutable}}));
  // The async policy is needed: a deferred call would not start before get(), and `asked` would
  // never appear. If an assertion leaves the test early, the future's destructor waits for this
  // install, which still uses the fixture.
  auto first = std::async(std::launch::async, [&] { return prepare_install(slice, *database); });
  for (int i = 0; i < 100 && !fs::exists(asked); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(fs::exists(asked));

  // While the first install is under way the slice offers nothing to a second one, which gets the
  // same answer as with an empty slice. The update is pending again once the first has finished.
  auto second = prepare_install(slice, *database);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().kind(), CommandError::conflict("").kind());
  EXPECT_EQ(second.error().detail(), "No update is ready: check for updates first.");
  EXPECT_EQ(fs::read_symlink(root.path() / "current"), "releases/1.4.0");
  EXPECT_TRUE(audit_rows().empty());

  testing::write_file(go, "");
  auto prepared = first.get();
  ASSERT_TRUE(prepared) << prepared.error().message();
  EXPECT_EQ(release_folder(), (std::vector<std::string>{"1.4.0", "2.0.0"}));
  EXPECT_TRUE(slice.has_pending());
  EXPECT_EQ(audit_rows().size(), 1u);
}

TEST_F(UpdateInstall, AnInstallAfterOneWasPreparedLeavesThePreparedReleaseAlone) {
  make_pending(zip_of({{"bin/zuvoforge", stub_answering("zuvoforge 2.0.0"), kExecutable}}));
  ASSERT_TRUE(prepare_install(slice, *database));
  const auto program = root.path() / "releases/2.0.0/bin/zuvoforge";
  // An unchanged write time shows that the refused install did not unpack the program again.
  const auto unpacked_at = fs::last_write_time(program);

  auto again = prepare_install(slice, *database);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind(), CommandError::conflict("").kind());
  EXPECT_EQ(again.error().detail(), "The update is already installed: ZUVOFORGE starts it as it closes.");
  EXPECT_EQ(fs::last_write_time(program), unpacked_at);
  EXPECT_EQ(release_folder(), (std::vector<std::string>{"1.4.0", "2.0.0"}));
  EXPECT_TRUE(slice.has_pending());
  EXPECT_EQ(audit_rows().size(), 1u);
}

// The install as a user who may not write one of the layout's folders. Root writes anywhere, so a
// root test run drops to "nobody" in a child process, where the install then runs.
TEST_F(UpdateInstall, AnUnwritableReleaseFolderIsAConflictNamingItAndChangesNothing) {
  // 65534 is the usual id of "nobody". Without root the test keeps its own ids, and the chown
  // below changes nothing.
  const uid_t installer = ::geteuid() == 0 ? 65534 : ::geteuid();
  const gid_t group = ::geteuid() == 0 ? 65534 : ::getegid();
  make_pending(zip_of({{"bin/zuvoforge", stub_answering("zuvoforge 2.0.0"), kExecutable}}));
  // Each round sets both folders afresh, so exactly one is read-only (0555) and the other is
  // writable again. The update is made pending once for both rounds, because an install in a child
  // process changes that child's copy of the slice and not this one.
  for (const fs::path& unwritable : {root.path(), root.path() / "releases"}) {
    for (const fs::path& folder : {root.path(), root.path() / "releases"}) {
      ASSERT_EQ(::chown(folder.c_str(), installer, group), 0);
      ASSERT_EQ(::chmod(folder.c_str(), folder == unwritable ? 0555 : 0755), 0);
    }
    // The child's slice and any failed expectations there would be invisible to the parent, so the
    // child sends its findings as JSON through this pipe and the parent does the checking.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(report[0]);
      // The group must change first, since a process that has given up root may no longer change
      // it. Exit status 2 means the ids could not be changed, and 3 that the report was not sent
      // whole.
      if (::geteuid() == 0 && (::setresgid(group, group, group) != 0 || ::setresuid(installer, installer, installer) != 0)) {
        ::_exit(2);
      }
      auto prepared = prepare_install(slice, *database);
      nlohmann::json outcome = {{"conflict", !prepared && prepared.error().kind() == CommandError::conflict("").kind()},
                                {"detail", prepared ? "" : prepared.error().detail()},
                                {"pending", slice.has_pending()},
                                {"prepared", slice.prepared().has_value()},
                                {"rows", audit_rows().size()}};
      std::string text = outcome.dump();
      bool sent = ::write(report[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
      ::_exit(sent ? 0 : 3);
    }
    ::close(report[1]);
    std::string text;
    char buffer[1024];
    // The read ends when no writer is left, which is why the parent closes its own write end
    // first. Reading before waitpid also keeps the child from blocking on a full pipe.
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << unwritable << ": child status " << status;
    auto outcome = nlohmann::json::parse(text);
    EXPECT_TRUE(outcome["conflict"]) << unwritable;
    EXPECT_EQ(outcome["detail"], "The update could not be checked or downloaded: The release folder " +
                                     unwritable.string() + " cannot be written, so ZUVOFORGE cannot update itself there")
        << unwritable;
    EXPECT_TRUE(outcome["pending"]) << unwritable;
    EXPECT_FALSE(outcome["prepared"]) << unwritable;
    EXPECT_EQ(outcome["rows"], 0) << unwritable;
    EXPECT_EQ(release_folder(), std::vector<std::string>{"1.4.0"}) << unwritable;
    EXPECT_EQ(fs::read_symlink(root.path() / "current"), "releases/1.4.0") << unwritable;
  }
}

TEST_F(UpdateInstall, NothingPendingIsTheConflictOfNoUpdate) {
  auto prepared = prepare_install(slice, *database);
  ASSERT_FALSE(prepared);
  EXPECT_EQ(prepared.error().detail(), "No update is ready: check for updates first.");
}

TEST_F(UpdateInstall, CurrentSwitchesInOneRenameAndOldReleasesGoAtStart) {
  // With the 1.4.0 from SetUp there are five versions. After the prune the running 2.0.0 and
  // 1.4.0, the next one below it, must remain, along with the two names that are not versions.
  for (const char* version : {"1.0.0", "1.2.0", "1.3.9", "2.0.0"}) fs::create_directories(root.path() / "releases" / version);
  fs::create_directories(root.path() / "releases/.staging-abc");
  fs::create_directories(root.path() / "releases/notes");
  ASSERT_TRUE(point_current_at(layout, "2.0.0"));
  EXPECT_EQ(fs::read_symlink(root.path() / "current"), "releases/2.0.0");
  // A name starting with ".current-" would be a temporary link that was not renamed over current.
  std::size_t temporaries = 0;
  for (const auto& entry : fs::directory_iterator(root.path())) temporaries += entry.path().filename().string().starts_with(".current-");
  EXPECT_EQ(temporaries, 0u);

  // The fixture's layout still names 1.4.0 as running, so this one describes the program as
  // started from 2.0.0.
  ReleaseLayout started{.root = root.path(), .version = "2.0.0"};
  prune_old_releases(started);
  EXPECT_EQ(release_folder(), (std::vector<std::string>{".staging-abc", "1.4.0", "2.0.0", "notes"}));
}

}  // namespace
}  // namespace zuvo::update
