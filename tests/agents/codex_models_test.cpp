/*
 * Checks the model list offered for Codex, built from two optional files in its home folder: the
 * config, which may name a default model, effort and sandbox, and the cache of known models. The
 * table test writes the files of each case into a folder of its own and compares the entire answer
 * as compact JSON, so a changed key order fails too. The second test covers the small reader that
 * takes top-level values from the config.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "agents/chat_event.hpp"
#include "agents/codex_models.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::agents {
namespace {

using nlohmann::json;

// A null pointer leaves the file out, while an empty string creates an empty one; the two are
// different cases.
struct ModelCase {
  const char* name;
  const char* config;  // nullptr: no file
  const char* cache;   // nullptr: no file
  std::string expected;
};

TEST(CodexModels, ListByConfigAndCache) {
  // Each entry tries one rule. The hidden one and the one without a slug are left out, "turbo" is
  // dropped as an effort, and levels that are not objects count as none. Sorting by priority puts
  // gpt-a (-1) first, keeps gpt-b before gpt-c (both 2) as in the file, and puts gpt-none, which
  // has no priority, last.
  const char* cache = R"({"models":[
    {"slug":"gpt-b","display_name":"B","description":"second","visibility":"list","priority":2,
     "supported_reasoning_levels":[{"effort":"low"},{"effort":"turbo"},{"effort":"high"}]},
    {"slug":"hidden","visibility":"hide","priority":0},
    {"visibility":"list","priority":0},
    {"slug":"gpt-none","visibility":"list"},
    {"slug":"gpt-a","visibility":"list","priority":-1,"supported_reasoning_levels":["low"]},
    {"slug":"gpt-c","display_name":"C","visibility":"list","priority":2,"priority_note":1}]})";
  const std::string default_none = R"({"description":"Default model · the one Codex picks","displayName":"Default","value":"default"})";
  const std::string entries =
      R"({"description":"gpt-a","displayName":"gpt-a","supportedEffortLevels":[],"value":"gpt-a"},)"
      R"({"description":"B · second","displayName":"B","supportedEffortLevels":["low","high"],"value":"gpt-b"},)"
      R"({"description":"C","displayName":"C","supportedEffortLevels":[],"value":"gpt-c"},)"
      R"({"description":"gpt-none","displayName":"gpt-none","supportedEffortLevels":[],"value":"gpt-none"})";
  // The Default entry depends on the config: a model found in the cache lends its display name and
  // efforts, an unknown one shows its own name with null efforts, and without a model the efforts
  // key is absent. Effort or sandbox values that are not recognised, such as "x-high", become
  // null.
  const std::vector<ModelCase> cases = {
      {"nothing", nullptr, nullptr, R"({"commands":[],"effort":null,"models":[)" "" R"({"description":"Default model · the one Codex picks","displayName":"Default","value":"default"}],"sandbox":null})"},
      {"cache sorted stably, unusable entries left out", "", cache,
       (std::string(R"({"commands":[],"effort":null,"models":[)") + default_none + "," + entries + R"(],"sandbox":null})")},
      {"configured model known to the cache, quoted with a comment",
       "model = \"gpt-b\" # mine\nsandbox_mode = 'read-only'\nmodel_reasoning_effort = minimal\n", cache,
       (std::string(R"({"commands":[],"effort":"minimal","models":[{"description":"B · the model your Codex config sets","displayName":"Default","supportedEffortLevels":["low","high"],"value":"default"},)") +
        entries + R"(],"sandbox":"read-only"})")},
      {"configured model unknown, damaged cache", "model=alpha-2\r\nsandbox_mode = Read-Only\nmodel_reasoning_effort = x-high\n", "{not json",
       R"({"commands":[],"effort":null,"models":[{"description":"alpha-2 · the model your Codex config sets","displayName":"Default","supportedEffortLevels":null,"value":"default"}],"sandbox":null})"},
      {"keys under a table or only a prefix are not read",
       "model_provider = \"x\"\n[profiles.fast]\nmodel = \"gpt-a\"\n", nullptr,
       R"({"commands":[],"effort":null,"models":[{"description":"Default model · the one Codex picks","displayName":"Default","value":"default"}],"sandbox":null})"},
      {"a model name with a space is no model", "model = \"gpt a\"\n", R"({"models":{}})",
       R"({"commands":[],"effort":null,"models":[{"description":"Default model · the one Codex picks","displayName":"Default","value":"default"}],"sandbox":null})"},
  };
  for (const auto& c : cases) {
    zuvo::testing::TempFolder home;
    if (c.config) std::ofstream(home / "config.toml") << c.config;
    if (c.cache) std::ofstream(home / "models_cache.json") << c.cache;
    EXPECT_EQ(compact_json(codex_models(home.path())), c.expected) << c.name;
  }
  // Without a home folder the list still holds the Default entry, so it is never empty.
  EXPECT_EQ(codex_models(std::nullopt)["models"].size(), 1u);
}

TEST(CodexModels, TomlTopValue) {
  EXPECT_EQ(toml_top_value("model='x'", "model"), "x");
  EXPECT_EQ(toml_top_value("  model   =   \"a#b\"  ", "model"), "a");
  // A key without a value gives an empty string, which differs from the nullopt of a missing key.
  EXPECT_EQ(toml_top_value("model =", "model"), "");
  EXPECT_EQ(toml_top_value("modelx = 1\n", "model"), std::nullopt);
  // Reading stops at the first table header, so a key inside a table is not taken for a top-level
  // one.
  EXPECT_EQ(toml_top_value("other = 1\n[t]\nmodel = 1\n", "model"), std::nullopt);
}

}  // namespace
}  // namespace zuvo::agents
