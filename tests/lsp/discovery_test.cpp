// The search for the catalogue's programs, in temporary folders.
#include <gtest/gtest.h>

#include "lsp/discovery.hpp"
#include "lsp/lsp_test_support.hpp"

namespace zuvo::lsp {
namespace {

namespace fs = std::filesystem;
using testing::write_program;

// The two list strings are declared before the variables that take their c_str(), because members
// are initialised in declaration order.
struct SearchFolders {
  testing::TempDir dir;
  fs::path first = dir / "lsp-path";
  fs::path second = dir / "path-a";
  fs::path third = dir / "path-b";
  std::string lsp_list = first.string();
  // The entry "relative" is not an absolute path and must be left out of the search.
  std::string path_list = second.string() + ":relative:" + third.string();
  testing::ScopedEnvVar lsp{"ZUVO_LSP_PATH", lsp_list.c_str()};
  testing::ScopedEnvVar path{"PATH", path_list.c_str()};

  SearchFolders() {
    for (const auto& folder : {first, second, third}) fs::create_directories(folder);
  }
};

// Dereferences the catalogue entry without a check, so the id must be one the catalogue has.
// Without `bin`, no project folder takes part in the search.
LspServer found(std::string_view id, const std::optional<fs::path>& bin = std::nullopt) {
  return lsp_find_server(*catalogue_entry(id), bin);
}

TEST(LspDiscovery, FolderAndCandidateOrder) {
  SearchFolders f;
  // The folder from ZUVO_LSP_PATH comes before those from PATH, which keep their own order.
  EXPECT_EQ(server_search_folders(std::nullopt), (std::vector<fs::path>{f.first, f.second, f.third}));

  // gopls is in two folders; the one in `first` must win because that folder is searched earlier.
  write_program(f.second / "gopls", "#!/bin/sh\n");
  write_program(f.first / "gopls", "#!/bin/sh\n");
  // A candidate earlier in the list wins over a folder earlier in the list.
  write_program(f.first / "pylsp", "#!/bin/sh\n");
  write_program(f.third / "pyright-langserver", "#!/bin/sh\n");
  // A folder of the name and a file that may not be run are passed over.
  fs::create_directories(f.first / "clangd");
  testing::write_file(f.second / "clangd", "#!/bin/sh\n");
  write_program(f.third / "clangd", "#!/bin/sh\n");

  struct Case {
    std::string id;
    std::optional<fs::path> command;
    std::vector<std::string> args;
  };
  // Nothing was written for rust and typescript, so they stand for servers that are not installed.
  const Case cases[] = {
      {"go", f.first / "gopls", {}},
      {"python", f.third / "pyright-langserver", {"--stdio"}},
      {"cpp", f.third / "clangd", {}},
      {"rust", std::nullopt, {}},
      {"typescript", std::nullopt, {}},
  };
  for (const auto& c : cases) {
    auto server = found(c.id);
    EXPECT_EQ(server.command, c.command) << c.id;
    // Arguments come with the program that was found: typescript has none here, although it gets
    // --stdio once its program exists.
    EXPECT_EQ(server.args, c.args) << c.id;
    // The hint is present whether or not the server was found.
    EXPECT_FALSE(server.install_hint.empty()) << c.id;
  }
}

TEST(LspDiscovery, NodeModulesBinOnlyForNpmServers) {
  SearchFolders f;
  auto bin = f.dir / "project/node_modules/.bin";
  fs::create_directories(bin);
  write_program(bin / "typescript-language-server", "#!/bin/sh\n");
  write_program(f.first / "typescript-language-server", "#!/bin/sh\n");
  write_program(bin / "gopls", "#!/bin/sh\n");
  // For an npm server the project's own folder goes before the search folders, although both hold
  // the program.
  EXPECT_EQ(found("typescript", bin).command, bin / "typescript-language-server");
  EXPECT_EQ(found("typescript").command, f.first / "typescript-language-server");
  // gopls exists only in the project's bin folder, and since it is not an npm server it counts as
  // not found there.
  EXPECT_EQ(found("go", bin).command, std::nullopt);
}

TEST(LspDiscovery, TheBinFolderCountsOnlyWhenItsOwnTrustAllows) {
  testing::TempDir dir;
  auto root = dir / "project";
  auto bin = root / "node_modules/.bin";
  fs::create_directories(bin);
  fs::create_directories(dir / "elsewhere/.bin");
  testing::WorkspaceApp app;
  auto& database = *app.state->db;
  auto record = [&](const fs::path& folder, bool trusted) {
    // The call takes a list of folders, so the single one is wrapped in an array.
    const fs::path folders[] = {folder};
    ASSERT_TRUE(workspace::workspace_trust_record(database, folders, trusted));
  };
  auto lookup = [&](const fs::path& folder) {
    // The lock lasts for one lookup only, so it is free again before the next decision is recorded
    // through the same database.
    auto connection = database.lock();
    return trusted_node_modules_bin(*connection, folder);
  };

  EXPECT_EQ(lookup(root), std::nullopt) << "undecided";
  record(root, true);
  EXPECT_EQ(lookup(root), bin);
  // A decision on an inner folder overrides the one on its parent: the root stays trusted, but the
  // bin folder lies under node_modules.
  record(root / "node_modules", false);
  EXPECT_EQ(lookup(root), std::nullopt) << "restricted inside a trusted root";
  record(root / "node_modules", true);
  // A link out of the folder is not the project's own.
  record(dir / "elsewhere", true);
  // The folder is empty, so remove() can delete it and make room for the link. The link's target
  // has been trusted as well, so a refusal can only come from the link leading out of the project.
  fs::remove(bin);
  fs::create_directory_symlink(dir / "elsewhere/.bin", bin);
  EXPECT_EQ(lookup(root), std::nullopt) << "a link out";
  // Removes the link itself, not the folder it points to.
  fs::remove(bin);
  EXPECT_EQ(lookup(root), std::nullopt) << "missing";
}

TEST(LspDiscovery, ServersCommandUsesTheBinOnlyInATrustedWorkspace) {
  testing::TempDir dir;
  auto root = dir / "project";
  auto bin = root / "node_modules/.bin";
  fs::create_directories(bin);
  write_program(bin / "typescript-language-server", "#!/bin/sh\n");
  testing::ScopedEnvVar lsp("ZUVO_LSP_PATH", nullptr);
  // This folder is never created, and ZUVO_LSP_PATH names none, so a command that is found can
  // only come from the project's bin folder.
  testing::ScopedEnvVar path("PATH", (dir / "none").c_str());
  testing::WorkspaceApp app;
  // Runs the command anew on each call, so every check sees the trust decision in force at that
  // moment. TypeScript is the first of the five servers, an order checked at the end of the test.
  auto typescript = [&] {
    auto reply = app.run("lsp_servers");
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.value.size(), 5u);
    return reply.value[0];
  };

  EXPECT_TRUE(typescript()["command"].is_null()) << "no workspace";
  app.open({root});
  EXPECT_TRUE(typescript()["command"].is_null()) << "undecided";
  ASSERT_TRUE(app.run("workspace_trust_set", {{"trusted", true}}).ok);
  // Both sides are dumped to text, so the order of the keys counts as well as their values.
  EXPECT_EQ(typescript().dump(),
            nlohmann::ordered_json({{"id", "typescript"},
                                    {"name", "TypeScript / JavaScript"},
                                    {"languages", {"typescript", "javascript"}},
                                    {"command", (bin / "typescript-language-server").string()},
                                    {"args", {"--stdio"}},
                                    {"installHint", "npm install -g typescript-language-server typescript"}})
                .dump());
  ASSERT_TRUE(app.run("workspace_trust_set", {{"trusted", false}}).ok);
  EXPECT_TRUE(typescript()["command"].is_null()) << "restricted";

  auto reply = app.run("lsp_servers");
  std::vector<std::string> ids;
  for (const auto& server : reply.value) ids.push_back(server["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"typescript", "rust", "python", "go", "cpp"}));
  // A server without arguments, or one not found, has an empty array here and not null.
  EXPECT_EQ(reply.value[1]["args"], nlohmann::json::array());
}

}  // namespace
}  // namespace zuvo::lsp
