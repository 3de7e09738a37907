#include <gtest/gtest.h>

#include <sys/stat.h>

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

constexpr std::uint32_t kExecutable = S_IFREG | 0755;

std::string stub_answering(const std::string& answer, int status = 0) {
  return "#!/bin/sh\nprintf '%s\\n' '" + answer + "'\nexit " + std::to_string(status) + "\n";
}

class UpdateInstall : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { key = new MinisignKey(); }
  static void TearDownTestSuite() { delete key; }

  void SetUp() override {
    fs::create_directories(root.path() / "releases/1.4.0/bin");
    write_file(root.path() / "releases/1.4.0/bin/zuvoforge", "running");
    fs::create_directory_symlink("releases/1.4.0", root.path() / "current");
    layout = ReleaseLayout{.root = root.path(), .version = "1.4.0"};
    slice.configure(UpdaterConfig{.endpoint = "https://updates.example.org/latest.json",
                                  .public_key = key->key_line(),
                                  .running_version = "1.4.0",
                                  .layout = layout},
                    nullptr);
  }

  static void write_file(const fs::path& path, std::string_view bytes) { testing::write_file(path, bytes); }

  std::string zip_of(const std::vector<ZipEntry>& entries) {
    auto path = scratch.path() / "release.zip";
    zuvo::testing::build_zip(path, entries);
    return testing::read_file(path);
  }

  void make_pending(const std::string& bytes, const std::string& version = "2.0.0",
                    std::optional<std::string> signed_bytes = std::nullopt) {
    Release release{.version = version, .url = "https://updates.example.org/r.zip",
                    .signature = key->sign(signed_bytes.value_or(bytes), "version:" + version)};
    slice.put_pending(PendingUpdate{.release = std::move(release), .bytes = bytes});
  }

  std::vector<std::string> release_folder() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root.path() / "releases")) names.push_back(entry.path().filename());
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
  std::string corrupted = good;
  corrupted[corrupted.size() / 2] ^= 0x10;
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
  for (const auto& c : cases) {
    c.arrange();
    auto prepared = prepare_install(slice, *database);
    ASSERT_FALSE(prepared) << c.what;
    EXPECT_EQ(prepared.error().kind(), CommandError::conflict("").kind()) << c.what;
    EXPECT_TRUE(prepared.error().detail().starts_with(c.message)) << c.what << ": " << prepared.error().detail();
    EXPECT_EQ(release_folder(), std::vector<std::string>{"1.4.0"}) << c.what;
    EXPECT_EQ(fs::read_symlink(root.path() / "current"), "releases/1.4.0") << c.what;
    EXPECT_TRUE(slice.has_pending()) << c.what;
    EXPECT_FALSE(slice.prepared()) << c.what;
    (void)slice.take_pending();
  }
  EXPECT_TRUE(audit_rows().empty());
}

TEST_F(UpdateInstall, NothingPendingIsTheConflictOfNoUpdate) {
  auto prepared = prepare_install(slice, *database);
  ASSERT_FALSE(prepared);
  EXPECT_EQ(prepared.error().detail(), "No update is ready: check for updates first.");
}

TEST_F(UpdateInstall, CurrentSwitchesInOneRenameAndOldReleasesGoAtStart) {
  for (const char* version : {"1.0.0", "1.2.0", "1.3.9", "2.0.0"}) fs::create_directories(root.path() / "releases" / version);
  fs::create_directories(root.path() / "releases/.staging-abc");
  fs::create_directories(root.path() / "releases/notes");
  ASSERT_TRUE(point_current_at(layout, "2.0.0"));
  EXPECT_EQ(fs::read_symlink(root.path() / "current"), "releases/2.0.0");
  std::size_t temporaries = 0;
  for (const auto& entry : fs::directory_iterator(root.path())) temporaries += entry.path().filename().string().starts_with(".current-");
  EXPECT_EQ(temporaries, 0u);

  ReleaseLayout started{.root = root.path(), .version = "2.0.0"};
  prune_old_releases(started);
  EXPECT_EQ(release_folder(), (std::vector<std::string>{".staging-abc", "1.4.0", "2.0.0", "notes"}));
}

}  // namespace
}  // namespace zuvo::update
