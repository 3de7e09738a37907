/*
 * Runs the plugin, skill and terminal commands against real folders in a temporary directory and
 * checks each answer. Where a command may change something, the audit rows and "plugins-changed"
 * events it left are checked too. Traced adds that bookkeeping to the shared fixture: `call`
 * returns an answer with its new traces, while plain `run` leaves them to pile up for a later
 * look. Steps within a test share one data folder and one workspace state, so their order is part
 * of what is tested.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "plugins/plugin_fixture.hpp"

namespace zuvo::plugins {
namespace {

namespace fs = std::filesystem;
using testing::manifest_json;
using testing::message;
using testing::put_file;
using testing::write_manifest;

// What a command left behind: its answer, then the audit rows and events since the last look.
struct Trace {
  bool ok = false;
  std::string answer;
  std::vector<std::string> audit;
  std::size_t events = 0;
};

struct Traced : testing::PluginApp {
  // How many rows, counted from the oldest, earlier calls have already reported. Rows written
  // through plain `run` do not move it, so they turn up in the trace of the next `call`.
  std::size_t audit_seen = 0;

  Trace call(std::string name, nlohmann::json args) {
    auto reply = run(std::move(name), std::move(args));
    // Taking the events on every call empties the recorder, so a refused step cannot inherit the
    // event of the successful step before it.
    Trace trace{reply.ok, message(reply), {}, hub->take("plugins-changed").size()};
    auto rows = audit_rows();
    // Oldest first, so new rows land at the end and `audit_seen` stays a valid start index. With
    // the newest in front, the loop would report old rows again.
    std::reverse(rows.begin(), rows.end());
    for (std::size_t i = audit_seen; i < rows.size(); ++i) {
      // A dash marks an absent target or detail, as in "plugin.uninstall acme.hello -", so a
      // missing field still shows in the comparison.
      trace.audit.push_back(rows[i].action + " " + rows[i].target.value_or("-") + " " + rows[i].detail.value_or("-"));
    }
    audit_seen = rows.size();
    return trace;
  }
};

TEST(PluginCommands, ChangesAreAuditedAndAnnouncedOnlyOnSuccess) {
  Traced t;
  auto source = t.dir / "source";
  // The version replaces the writer's default 1.0.0, which shows that the audit detail comes from
  // the manifest on disk.
  write_manifest(source, manifest_json("acme.hello", {{"version", "3.1"}}));
  auto skill = t.dir / "skill-src/pdf-tools";
  // The skill's name differs from its folder's name on purpose: installing is audited as "pdf",
  // while removal is audited by the folder path.
  put_file(skill / "SKILL.md", "---\nname: pdf\n---\nbody");

  struct Step {
    std::string command;
    nlohmann::json args;
    bool ok;
    std::vector<std::string> audit;
  };
  const std::string skill_dir = (t.folders.skills_dir / "pdf-tools").string();
  // Each refusal depends on the step before: the second uninstall finds nothing left, the second
  // skill install meets the existing folder. The trailing slash in the first removal is accepted
  // and kept in the audit target as the caller wrote it.
  const std::vector<Step> steps = {
      {"plugin_install", {{"path", source.string()}}, true, {"plugin.install acme.hello 3.1"}},
      {"plugin_install", {{"path", (t.dir / "missing").string()}}, false, {}},
      {"plugin_uninstall", {{"id", "acme.hello"}}, true, {"plugin.uninstall acme.hello -"}},
      {"plugin_uninstall", {{"id", "acme.hello"}}, false, {}},
      {"skill_install", {{"path", skill.string()}}, true, {"skill.install pdf -"}},
      {"skill_install", {{"path", skill.string()}}, false, {}},
      {"skill_remove", {{"dir", skill_dir + "/"}}, true, {"skill.remove " + skill_dir + "/ -"}},
      {"skill_remove", {{"dir", skill_dir}}, false, {}},
  };
  for (const auto& step : steps) {
    auto trace = t.call(step.command, step.args);
    EXPECT_EQ(trace.ok, step.ok) << step.command << ": " << trace.answer;
    EXPECT_EQ(trace.audit, step.audit) << step.command;
    EXPECT_EQ(trace.events, step.ok ? 1u : 0u) << step.command;
  }
}

TEST(PluginCommands, ListingAnswersAndReadOnlyCommands) {
  Traced t;
  EXPECT_EQ(message(t.run("plugins_list")), "[]");
  nlohmann::ordered_json panes = nlohmann::ordered_json::array({{{"id", "main"}, {"title", "Main"}, {"html", "index.html"}}});
  // Written straight into the plugins folder instead of through plugin_install, so the setup adds
  // no event or audit row and the two checks at the end cover the read-only commands alone.
  write_manifest(t.folders.plugins_dir / "acme.hello", manifest_json("acme.hello", {{"contributes", {{"panes", panes}}}}));
  put_file(t.folders.plugins_dir / "acme.hello/index.html", "<head></head>");
  put_file(t.folders.plugins_dir / "acme.hello/i.svg", "<svg/>");

  auto list = nlohmann::json::parse(message(t.run("plugins_list")));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["manifest"]["contributes"]["panes"][0]["id"], "main");
  auto page = t.run("plugin_pane_html", {{"id", "acme.hello"}, {"pane", "main"}});
  ASSERT_TRUE(page.ok);
  // The policy has to come first inside the head, because a policy given in a meta element does
  // not govern content that precedes it.
  EXPECT_TRUE(page.value.get<std::string>().starts_with("<head><meta http-equiv=\"Content-Security-Policy\""));
  auto image = t.run("plugin_image", {{"id", "acme.hello"}, {"path", "i.svg"}});
  ASSERT_TRUE(image.ok);
  EXPECT_EQ(image.value, "data:image/svg+xml;base64,PHN2Zy8+");
  EXPECT_TRUE(t.hub->take("plugins-changed").empty());
  EXPECT_TRUE(t.audit_rows().empty());
}

TEST(PluginCommands, WorkspaceSkillsOnlyOnceTrusted) {
  Traced t;
  auto root = t.dir / "project";
  // Without front matter the skill takes its folder's name, hence "workspace:deploy" below.
  put_file(root / ".zuvoforge/skills/deploy/SKILL.md", "Deploy carefully.");
  // Asks again on every use, so each check sees the trust state of that moment.
  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& skill : nlohmann::json::parse(message(t.run("skills_list")))) out.push_back(skill["source"].get<std::string>() + ":" + skill["name"].get<std::string>());
    return out;
  };
  EXPECT_TRUE(names().empty());
  t.fixture.open({root});
  EXPECT_TRUE(names().empty());  // undecided
  ASSERT_TRUE(t.run("workspace_trust_set", {{"trusted", false}}).ok);
  EXPECT_TRUE(names().empty());
  ASSERT_TRUE(t.run("workspace_trust_set", {{"trusted", true}}).ok);
  EXPECT_EQ(names(), std::vector<std::string>{"workspace:deploy"});
}

// A plugin's runInTerminal asks for a terminal in the plugin's own folder, outside the workspace;
// anything else in the plugins folder is refused rather than quietly replaced by another folder.
TEST(PluginCommands, TerminalsStartInAPluginsOwnFolderAndNowhereElseInThePluginsFolder) {
  Traced t;
  const auto& plugins = t.folders.plugins_dir;
  write_manifest(plugins / "acme.hello", manifest_json("acme.hello"));
  // This folder and the staging one really exist, so their refusals below come from the rule and
  // not from a missing path.
  fs::create_directories(plugins / "acme.hello/sub");
  fs::create_directories(plugins / ".staging-1");
  auto linked_target = t.dir / "dev/acme.linked";
  write_manifest(linked_target, manifest_json("acme.linked"));
  fs::create_symlink(linked_target, plugins / "acme.linked");
  auto root = t.dir / "project";
  fs::create_directories(root);
  const auto home = std::string(std::getenv("HOME"));
  const std::string p = plugins.string();

  struct Case {
    std::string cwd;
    std::string without_workspace;  // the terminal's folder, or the error's message
    std::string with_workspace;
  };
  const std::string not_plugin = " is not the folder of an installed plugin";
  // A linked plugin keeps its path inside the plugins folder; the link's target is not reported.
  // The path with three ".." steps leads out of the plugins folder, yet is refused as a plugin
  // path and does not fall back to home.
  const Case cases[] = {
      {p + "/acme.hello", p + "/acme.hello", p + "/acme.hello"},
      {p + "/acme.hello/", p + "/acme.hello", p + "/acme.hello"},
      {p + "/acme.linked", p + "/acme.linked", p + "/acme.linked"},
      {p + "/acme.gone", "not found: plugin acme.gone", "not found: plugin acme.gone"},
      {p, "invalid input: \"" + p + "\"" + not_plugin, "invalid input: \"" + p + "\"" + not_plugin},
      {p + "/acme.hello/sub", "invalid input: \"" + p + "/acme.hello/sub\"" + not_plugin,
       "invalid input: \"" + p + "/acme.hello/sub\"" + not_plugin},
      {p + "/acme.hello/../../..", "invalid input: \"" + p + "/acme.hello/../../..\"" + not_plugin,
       "invalid input: \"" + p + "/acme.hello/../../..\"" + not_plugin},
      {p + "/.staging-1", "invalid input: \".staging-1\" is not a plugin id", "invalid input: \".staging-1\" is not a plugin id"},
      // Outside the plugins folder the workspace's rule stands: home without one, refused outside it.
      {(t.dir / "dev").string(), home, "path is outside the open workspace: " + (t.dir / "dev").string()},
      {root.string(), home, root.string()},
  };
  // Gives the terminal's folder or the error message, so one string comparison covers both
  // outcomes. The terminal is removed before returning, so none pile up over the two passes.
  auto folder_of = [&](const std::string& cwd) {
    auto reply = t.run("terminal_spawn", {{"shell", "sh"}, {"args", {"-c", "exit 0"}}, {"cwd", cwd}, {"cols", 80},
                                          {"rows", 24}, {"onEvent", "__CHANNEL__:3"}});
    if (!reply.ok) return message(reply);
    t.run("terminal_remove", {{"id", reply.value["id"]}});
    return reply.value["cwd"].get<std::string>();
  };
  for (const auto& c : cases) EXPECT_EQ(folder_of(c.cwd), c.without_workspace) << c.cwd;
  // Opening the workspace is the only change between the passes, and only the last two cases
  // answer differently after it.
  t.fixture.open({root});
  for (const auto& c : cases) EXPECT_EQ(folder_of(c.cwd), c.with_workspace) << c.cwd;
}

}  // namespace
}  // namespace zuvo::plugins
