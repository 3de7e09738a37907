/*
 * Runs the update check against a local HTTPS server whose replies each test scripts, with a
 * signing key made for the suite. publish() signs an archive and sets the manifest and download
 * replies, and check() sends the slice through checking, downloading and the final state while its
 * callback adds each status to `seen`. The tests compare the returned status with that path, the
 * server's requests, the audit rows and the pending release. configure() must come before a check,
 * as it gives the slice its endpoint, key and callback; SetUp calls it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "db/audit_log.hpp"
#include "update/check.hpp"
#include "update/https_get.hpp"
#include "update/update_test_support.hpp"

namespace zuvo::update {
namespace {

using testing::FakeUpdateServer;
using testing::MinisignKey;

// The time of arrival is kept so that the gaps between progress reports can be measured.
// ordered_json keeps the fields in the order written, which lets tests compare a dump with fixed
// text.
struct Seen {
  std::chrono::steady_clock::time_point at;
  nlohmann::ordered_json status;
};

class UpdateCheck : public ::testing::Test {
 protected:
  // One key serves all tests of the suite. GoogleTest runs this before the first SetUp, which
  // needs the key for configure().
  static void SetUpTestSuite() { key = new MinisignKey(); }
  static void TearDownTestSuite() { delete key; }

  void SetUp() override { configure(server.url("/updates/stable/latest.json")); }

  // Makes a new slice each time, so nothing pending or running carries over. The server and the
  // `seen` list stay as they are.
  void configure(std::string endpoint) {
    slice = std::make_unique<UpdateSlice>();
    slice->configure(UpdaterConfig{.endpoint = std::move(endpoint),
                                   .public_key = key->key_line(),
                                   .ca_file = server.ca_file(),
                                   .running_version = "1.4.0"},
                     [this](const nlohmann::ordered_json& status) {
                       // The callback can run on another thread while a test reads `seen`, as when
                       // a check is started with std::async. It captures the fixture, so a check
                       // must end before the fixture does.
                       std::lock_guard lock(mutex);
                       seen.push_back({std::chrono::steady_clock::now(), status});
                     });
  }

  // Serves `version` with an archive of `bytes` and its signature; `download` adds to its reply.
  void publish(const std::string& version, const std::string& bytes, nlohmann::json download = nlohmann::json::object(),
               std::optional<std::string> signature = std::nullopt, nlohmann::json notes = "Fixes things") {
    nlohmann::json entry = {{"url", server.url("/files/release.zip")}};
    // The signature covers the archive and carries the version, which ties the two together. A
    // test can pass its own to break either half of that bond.
    entry["signature"] = signature ? *signature : key->sign(bytes, "version:" + version);
    nlohmann::json manifest = {{"version", version}, {"notes", notes}, {"platforms", {{"linux-x86_64", entry}}}};
    download["file"] = server.put_file("release.zip", bytes);
    server.script({{"GET /updates/stable/latest.json", {{"body", manifest.dump()}}},
                   {"GET /files/release.zip", download}});
  }

  std::vector<std::string> states() {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (const auto& entry : seen) out.push_back(entry.status["state"]);
    return out;
  }
  // Copies under the lock, so a test can poll it while a check is still downloading.
  std::vector<nlohmann::ordered_json> downloading() {
    std::lock_guard lock(mutex);
    std::vector<nlohmann::ordered_json> out;
    for (const auto& entry : seen) {
      if (entry.status["state"] == "downloading") out.push_back(entry.status);
    }
    return out;
  }
  std::size_t download_requests() {
    std::size_t count = 0;
    for (const auto& request : server.requests()) count += request["path"] == "/files/release.zip";
    return count;
  }
  // The guard from lock() is a temporary that lives to the end of the full expression, so the
  // database stays locked while the rows are read.
  std::vector<AuditRow> audit_rows() { return audit_list(*database->lock(), 50).value(); }
  UpdateStatus check() { return update_check_and_download(*slice, *database); }

  static MinisignKey* key;
  FakeUpdateServer server;
  std::shared_ptr<db::Database> database = testing::migrated_database();
  std::unique_ptr<UpdateSlice> slice;
  std::mutex mutex;
  std::vector<Seen> seen;
  // 300007 bytes: 300000 letters and the 7 of "release". The chunk sizes and delays in the tests
  // turn this into a download of known length in time.
  const std::string archive = std::string(300000, 'a') + "release";
};
MinisignKey* UpdateCheck::key = nullptr;

TEST_F(UpdateCheck, TheSameVersionIsUpToDateWithoutADownload) {
  publish("1.4.0", archive);
  // Taken before the check, so it is a lower bound for checked_ms.
  auto before = static_cast<std::uint64_t>(now_ms());
  auto status = check();
  ASSERT_EQ(status.state, UpdateState::UpToDate) << write_update_status(status).dump();
  EXPECT_GE(status.checked_ms, before);
  EXPECT_EQ(states(), (std::vector<std::string>{"checking", "upToDate"}));
  EXPECT_EQ(download_requests(), 0u);
  auto manifest = server.requests().at(0);
  EXPECT_EQ(manifest["path"], "/updates/stable/latest.json");
  bool accepts_json = false;
  // Each header is a name and value pair; the flag stays set once one pair matches.
  for (const auto& header : manifest["headers"]) accepts_json |= header[0] == "Accept" && header[1] == "application/json";
  EXPECT_TRUE(accepts_json) << manifest.dump();
}

TEST_F(UpdateCheck, ANewerReleaseIsDownloadedVerifiedAndKeptPending) {
  publish("1.5.0-rc.1", archive);
  auto status = check();
  ASSERT_EQ(status.state, UpdateState::Ready) << write_update_status(status).dump();
  EXPECT_EQ(write_update_status(status).dump(), R"({"state":"ready","version":"1.5.0-rc.1","notes":"Fixes things"})");
  auto events = states();
  // The number of "downloading" reports depends on timing, so just the first and last states are
  // fixed.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), "checking");
  EXPECT_EQ(events.back(), "ready");
  // The first report goes out before the reply has told a length, hence received 0 and a null
  // total.
  EXPECT_EQ(downloading().at(0).dump(), R"({"state":"downloading","version":"1.5.0-rc.1","received":0,"total":null})");
  auto pending = slice->take_pending();
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->bytes, archive);
  EXPECT_EQ(pending->release.version, "1.5.0-rc.1");
  // Put back so that the repeated check below meets the slice as the download left it.
  slice->put_pending(std::move(*pending));
  auto rows = audit_rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].action, "update.ready");
  EXPECT_EQ(rows[0].actor, "user");
  EXPECT_EQ(rows[0].target, std::nullopt);
  EXPECT_EQ(rows[0].detail, "ZUVOFORGE 1.5.0-rc.1 downloaded, signature checked");

  // Once ready, a check answers ready at once: no request, no event.
  auto requests = server.requests().size();
  auto events_before = states().size();
  EXPECT_EQ(check().state, UpdateState::Ready);
  EXPECT_EQ(server.requests().size(), requests);
  EXPECT_EQ(states().size(), events_before);
}

TEST_F(UpdateCheck, ASlowBodyWithoutLengthReportsProgressAtMostEvery250Ms) {
  // 300007 bytes in chunks of 20000 make 16 chunks, and 0.06 seconds for each gives about one
  // second of body. Without an announced length the total has to stay null throughout.
  publish("2.0.0", archive, {{"no_length", true}, {"chunk", 20000}, {"chunk_delay", 0.06}});
  auto status = check();
  ASSERT_EQ(status.state, UpdateState::Ready) << write_update_status(status).dump();
  std::vector<std::chrono::steady_clock::time_point> times;
  {
    std::lock_guard lock(mutex);
    // Times and reports are collected in two passes. The check has returned and nothing is added
    // any more, so index i means the same report in both.
    for (const auto& entry : seen) {
      if (entry.status["state"] == "downloading") times.push_back(entry.at);
    }
  }
  auto reports = downloading();
  // About a second of body: the first state and a few throttled reports.
  ASSERT_GE(reports.size(), 2u);
  for (const auto& report : reports) EXPECT_TRUE(report["total"].is_null()) << report.dump();
  for (std::size_t i = 1; i < times.size(); ++i) {
    // The times are taken in the callback and not where the interval is measured, so a gap may
    // look slightly short; the millisecond allows for that.
    EXPECT_GE(times[i] - times[i - 1], kProgressInterval - std::chrono::milliseconds(1));
    EXPECT_GT(reports[i]["received"].get<std::uint64_t>(), reports[i - 1]["received"].get<std::uint64_t>());
  }
}

TEST_F(UpdateCheck, AnnouncedLengthIsTheTotal) {
  // 11 chunks at 0.05 seconds take about half a second, long enough for a second report after the
  // 250 ms interval.
  publish("2.0.0", archive, {{"chunk", 30000}, {"chunk_delay", 0.05}});
  ASSERT_EQ(check().state, UpdateState::Ready);
  auto reports = downloading();
  ASSERT_GE(reports.size(), 2u);
  // Index 1, because the first report is sent before the length is known.
  EXPECT_EQ(reports[1]["total"], archive.size());
}

TEST_F(UpdateCheck, FailuresEndFailedWithTheUserMessageAndNothingPending) {
  std::string tampered = archive;
  // Changes one byte and keeps the length, so the signature made for the untouched archive is what
  // gives it away.
  tampered[10] = 'b';
  const std::string host = "127.0.0.1";
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string message;
  };
  // Each case breaks one thing. With the signature for 1.9.9 the bytes do match, and the version
  // it carries is what fails; the message then quotes both versions.
  const Case cases[] = {
      {"a 404 download", [&] { publish("2.0.0", archive, {{"status", 404}}); },
       "The update could not be checked or downloaded: Download request failed with status: 404 Not Found"},
      {"a manifest without signature",
       [&] {
         // Address and signature can also stand at the top level of the manifest, without a
         // `platforms` entry; here the signature is left out.
         nlohmann::json manifest = {{"version", "2.0.0"}, {"url", server.url("/files/release.zip")}};
         server.script({{"GET /updates/stable/latest.json", {{"body", manifest.dump()}}}});
       },
       "The update's signature does not match ZUVOFORGE's own key, so it was not installed (the `signature` field "
       "was not set on the updater response)."},
      {"a tampered download", [&] { publish("2.0.0", tampered, {}, key->sign(archive, "version:2.0.0")); },
       "The update's signature does not match ZUVOFORGE's own key, so it was not installed (The signature "
       "verification failed)."},
      {"a signature for another version", [&] { publish("2.0.0", archive, {}, key->sign(archive, "version:1.9.9")); },
       "The update's signature does not match ZUVOFORGE's own key, so it was not installed (The update was signed "
       "for version 1.9.9, but the endpoint announced version 2.0.0. The endpoint response may have been tampered "
       "with to force installing a different release.)."},
      {"a manifest that is not JSON",
       [&] { server.script({{"GET /updates/stable/latest.json", {{"body", "<html>"}}}}); },
       "ZUVOFORGE found no update information at 127.0.0.1. Try again later."},
      {"a manifest answered 500",
       [&] { server.script({{"GET /updates/stable/latest.json", {{"status", 500}}}}); },
       "ZUVOFORGE found no update information at 127.0.0.1. Try again later."},
      {"an http download address",
       [&] {
         // The signature "s" is no real one either, but the expected message is about the address,
         // so that is refused first.
         nlohmann::json manifest = {{"version", "2.0.0"}, {"url", "http://127.0.0.1:1/x.zip"}, {"signature", "s"}};
         server.script({{"GET /updates/stable/latest.json", {{"body", manifest.dump()}}}});
       },
       "The update could not be checked or downloaded: The download address must use a secure protocol like "
       "`https`: http://127.0.0.1:1/x.zip"},
  };
  // All cases share one slice, so each failure must also leave it fit for the next check.
  for (const auto& c : cases) {
    c.arrange();
    // Needs no lock: the previous check has returned and no other is running.
    seen.clear();
    auto status = check();
    // Compares the written form, so the state, the message and any extra field must all agree.
    EXPECT_EQ(write_update_status(status).dump(), write_update_status(UpdateStatus::failed(c.message)).dump())
        << c.what;
    EXPECT_EQ(states().back(), "failed") << c.what;
    EXPECT_FALSE(slice->has_pending()) << c.what;
    // A failure never leaves the guard taken: the next check runs.
    EXPECT_FALSE(slice->check_running()) << c.what;
  }
  // A failed update leaves no audit row; the log gets its entry when a release is ready.
  EXPECT_TRUE(audit_rows().empty());
}

// Neither address leads to the fixture's server, which is running all the same, so its empty
// request list shows that no fallback was tried.
TEST_F(UpdateCheck, AnHttpEndpointOrNoServerFailsWithoutReachingAnything) {
  configure("http://127.0.0.1:1/latest.json");
  EXPECT_EQ(check().message,
            "The update could not be checked or downloaded: The configured updater endpoint must use a secure "
            "protocol like `https`.");
  // A port nobody listens on.
  configure("https://127.0.0.1:1/latest.json");
  // The message names the host without its port.
  EXPECT_EQ(check().message, "ZUVOFORGE could not reach 127.0.0.1 to look for updates (no connection?).");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(UpdateCheck, ASecondCheckDuringTheFirstAnswersTheCurrentStatus) {
  // 7 chunks at 0.2 seconds keep the download going for more than a second, so the second check
  // falls in the middle of it.
  publish("2.0.0", archive, {{"chunk", 50000}, {"chunk_delay", 0.2}});
  // The future from std::async waits in its destructor, so even a failed ASSERT below cannot end
  // the test while the check still uses the fixture.
  auto first = std::async(std::launch::async, [&] { return check(); });
  // Waits up to 5 seconds, 500 times 10 ms, until the first check is known to be downloading.
  for (int i = 0; i < 500 && downloading().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(downloading().empty());
  // Must return the status of the moment, neither waiting for the first check nor starting over.
  auto second = check();
  EXPECT_EQ(second.state, UpdateState::Downloading);
  EXPECT_EQ(first.get().state, UpdateState::Ready);
  // A single manifest request shows that the second check did not go to the network.
  std::size_t manifests = 0;
  for (const auto& request : server.requests()) manifests += request["path"] == "/updates/stable/latest.json";
  EXPECT_EQ(manifests, 1u);
}

TEST_F(UpdateCheck, ABuildCopyIsOffAndTouchesNoNetwork) {
  publish("2.0.0", archive);
  // Never configured, so it answers "off". A newer release is published all the same; the empty
  // request list shows that it was not looked for.
  UpdateSlice build;
  EXPECT_EQ(write_update_status(update_check_and_download(build, *database)).dump(), R"({"state":"off","why":"build"})");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(UpdateCheck, DownloadsOverTheCapAreRefused) {
  const std::string body(4096, 'x');
  server.script({{"GET /with-length", {{"body", body}}}, {"GET /no-length", {{"body", body}, {"no_length", true}}}});
  // An announced length of 4096 can be refused from the header, but without one the excess shows
  // only as the bytes are counted. Both ways must give the same error.
  for (const char* path : {"/with-length", "/no-length"}) {
    std::uint64_t delivered = 0;
    auto reply = https_get({.url = server.url(path),
                            .accept = "application/octet-stream",
                            .ca_file = server.ca_file(),
                            .max_bytes = 1024,
                            .on_chunk = [&](std::uint64_t chunk, auto) { delivered += chunk; }});
    ASSERT_FALSE(reply) << path;
    EXPECT_EQ(reply.error(), "The download is larger than the 1024 bytes an update may have") << path;
    // The progress callback must not be told of more bytes than the cap allows, even when the body
    // runs past it.
    EXPECT_LE(delivered, 1024u) << path;
  }
  // A body of exactly max_bytes is accepted: the cap is inclusive.
  auto within = https_get({.url = server.url("/with-length"), .accept = "*/*", .ca_file = server.ca_file(), .max_bytes = 4096});
  ASSERT_TRUE(within) << within.error();
  EXPECT_EQ(within->body, body);
}

}  // namespace
}  // namespace zuvo::update
