// Finding Node.js and the host script in temporary folders, with fake programs of each behaviour.
#include <gtest/gtest.h>

#include "exthost/node_probe.hpp"
#include "exthost/script_path.hpp"
#include "lsp/lsp_test_support.hpp"

namespace zuvo::exthost {
namespace {

using testing::write_program;

// Extra v's and a plus sign before the number are skipped, while a minus sign, a space or a
// missing number gives no version.
TEST(NodeProbe, MajorVersionReading) {
  // What stands before the first dot must read whole as an unsigned 32-bit number: "v2x.1.0" gives
  // nothing rather than 2, and "v4294967296.0", one past the largest value, gives nothing rather
  // than wrapping to 0.
  const std::pair<std::string_view, std::optional<std::uint32_t>> cases[] = {
      {"v20.11.1", 20}, {"v20", 20},         {"v19.99.0", 19},        {"vv21.0.0", 21},   {"v+22.1.0", 22},
      {"v2x.1.0", {}},  {"v", {}},           {"v+", {}},              {"v-20.1", {}},     {"v4294967296.0", {}},
      {"v.1", {}},      {"v 20.1", {}},      {"v4294967295", 4294967295u},
  };
  for (const auto& [text, major] : cases) EXPECT_EQ(node_major_version(text), major) << text;
}

TEST(NodeProbe, CandidatesInOrder) {
  // Strings are compared because path equality goes element by element and would overlook a
  // doubled separator, as in /a//node.
  auto names = [](const std::vector<std::filesystem::path>& paths) {
    std::vector<std::string> out;
    for (const auto& path : paths) out.push_back(path.string());
    return out;
  };
  // The choice loses its surrounding blanks, the ideographic space as well as the tab. ZUVO_NODE
  // follows, then each PATH folder with node appended, then the two fixed places.
  EXPECT_EQ(names(node_candidates(" \u3000/opt/n/node\t", "/z/node", "/a:/b")),
            (std::vector<std::string>{"/opt/n/node", "/z/node", "/a/node", "/b/node", "/usr/local/bin/node",
                                      "/usr/bin/node"}));
  // A blank choice and an empty ZUVO_NODE count as not given; an empty PATH entry is the working folder.
  EXPECT_EQ(names(node_candidates("  ", "", ":/a")),
            (std::vector<std::string>{"./node", "/a/node", "/usr/local/bin/node", "/usr/bin/node"}));
}

// Each script ignores its arguments and runs its body, so what it prints is its answer to
// --version. For a name such as a/node the test creates the folder first.
struct FakeNodes {
  testing::TempDir dir;
  std::filesystem::path make(const std::string& name, const std::string& body) {
    auto path = dir / name;
    write_program(path, "#!/bin/sh\n" + body + "\n");
    return path;
  }
};

TEST(NodeProbe, ChoosesTheFirstNewEnough) {
  FakeNodes nodes;
  auto old16 = nodes.make("old16", "echo v16.20.0");
  auto old18 = nodes.make("old18", "echo '  v18.19.0  '");
  auto good = nodes.make("good", "echo v20.11.1");
  // Without a leading v the output is not taken as a version, so this counts as absent although 20
  // would be new enough.
  auto bare = nodes.make("bare", "echo 20.11.1");
  auto silent = nodes.make("silent", "true");
  auto unreadable = nodes.make("unreadable", "echo v2x.1.0");
  auto not_executable = nodes.dir / "plain";
  // The text would answer a good version if it ran, so finding nothing below shows that it was not
  // run.
  testing::write_file(not_executable, "#!/bin/sh\necho v22.0.0\n");
  std::filesystem::create_directories(nodes.dir / "folder");
  auto missing = nodes.dir / "missing";

  // The missing file and the folder are passed over, old18 runs but is below 20, and good ends the
  // search.
  auto first = choose_node({missing, nodes.dir / "folder", old18, good, old16});
  EXPECT_EQ(first.path, good.string());
  EXPECT_EQ(first.version, "v20.11.1");
  EXPECT_EQ(first.problem, std::nullopt);

  // Too old: the first that ran is named, with its version.
  auto too_old = choose_node({bare, old16, old18});
  // bare stands first but printed no version, and old18 is newer but comes later: order decides,
  // not the highest version.
  EXPECT_EQ(too_old.path, old16.string());
  EXPECT_EQ(too_old.version, "v16.20.0");
  EXPECT_EQ(too_old.problem, "Extensions need Node.js 20 or newer; " + old16.string() +
                                 " is v16.20.0. Install a current Node.js from nodejs.org, or set extensions.nodePath.");
  // Output that starts with v but has no readable major still counts as a program that ran, so its
  // path is reported.
  EXPECT_EQ(choose_node({unreadable}).path, unreadable.string());

  // Programs that print no version are as if absent.
  auto none = choose_node({bare, silent, not_executable, missing, nodes.dir / "folder"});
  EXPECT_EQ(none.path, std::nullopt);
  EXPECT_EQ(none.version, std::nullopt);
  EXPECT_EQ(none.problem,
            "Extensions run on Node.js, which was not found. Install Node.js from nodejs.org (or set "
            "extensions.nodePath) and restart the extension host.");
}

TEST(NodeProbe, CommandSearchesChoiceThenEnvironmentThenPath) {
  FakeNodes nodes;
  std::filesystem::create_directories(nodes.dir / "a");
  std::filesystem::create_directories(nodes.dir / "b");
  nodes.make("a/node", "echo v18.0.0");
  auto later = nodes.make("b/node", "echo v21.1.0");
  auto chosen = nodes.make("chosen", "echo v22.2.0");
  auto env_node = nodes.make("env", "echo v20.0.0");
  // PATH holds just these two folders, which keeps the machine's own Node.js from being found
  // ahead of them. The scripts still run, since they name /bin/sh in full.
  testing::ScopedEnvVar path("PATH", ((nodes.dir / "a").string() + ":" + (nodes.dir / "b").string()).c_str());
  testing::ScopedEnvVar zuvo_node("ZUVO_NODE", nullptr);
  testing::WorkspaceApp app;

  auto answer = app.run("exthost_node", {{"nodePath", nullptr}});
  ASSERT_TRUE(answer.ok) << answer.value.dump();
  // Comparing the dumped text also checks the order of the keys and that problem is present as
  // null.
  EXPECT_EQ(answer.value.dump(), nlohmann::ordered_json({{"path", later.string()}, {"version", "v21.1.0"}, {"problem", nullptr}}).dump());

  testing::ScopedEnvVar with_env("ZUVO_NODE", env_node.c_str());
  // A blank choice falls through to ZUVO_NODE, whose v20.0.0 wins over the newer v21.1.0 on PATH.
  EXPECT_EQ(app.run("exthost_node", {{"nodePath", "   "}}).value["path"], env_node.string());
  EXPECT_EQ(app.run("exthost_node", {{"nodePath", " " + chosen.string() + " "}}).value["path"], chosen.string());
  // A choice that names nothing is passed over without a word.
  auto passed_over = app.run("exthost_node", {{"nodePath", (nodes.dir / "nothing").string()}});
  EXPECT_EQ(passed_over.value["path"], env_node.string());
  EXPECT_EQ(passed_over.value["problem"], nullptr);
}

TEST(ScriptPath, EnvironmentThenBesideTheProgramThenShare) {
  testing::TempDir dir;
  auto bin = dir / "release" / "bin";
  std::filesystem::create_directories(bin);
  auto beside = bin / "exthost" / "host.cjs";
  auto installed = dir / "release" / "share" / "zuvoforge" / "exthost" / "host.cjs";
  {
    // The inner block ends this setting before the lookups by folder, which it would otherwise
    // override.
    testing::ScopedEnvVar chosen("ZUVO_EXTHOST_SCRIPT", "/nowhere/host.cjs");
    EXPECT_EQ(exthost_script_path(bin), "/nowhere/host.cjs");  // unchecked
  }
  testing::ScopedEnvVar unset("ZUVO_EXTHOST_SCRIPT", "");
  EXPECT_EQ(exthost_script_path(std::nullopt), std::filesystem::path("exthost/host.cjs"));
  // Neither exists: the place beside the program, which a start then names as missing.
  EXPECT_EQ(exthost_script_path(bin), beside);
  // The shared place is filled first, while it is the sole candidate on disk; once both exist, the
  // one beside the program wins.
  std::filesystem::create_directories(installed.parent_path());
  testing::write_file(installed, "// host");
  EXPECT_EQ(exthost_script_path(bin), installed);
  std::filesystem::create_directories(beside.parent_path());
  testing::write_file(beside, "// host");
  EXPECT_EQ(exthost_script_path(bin), beside);
}

}  // namespace
}  // namespace zuvo::exthost
