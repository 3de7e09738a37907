// Every bound command, called through the running program's bridge and dispatcher with seeded bad
// arguments. The fields a command reads are found by asking it: its refusals name the missing key
// and the expected type, so a command added later is swept with the shape it really reads, without a
// row here. Each call must end in time with a value or a well-formed failure; the program must not
// crash or report a fault, keep threads it started for a refused call, or change anything outside
// its scratch folders (and a refused call must not change the workspace).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands/dispatcher.hpp"
#include "robustness/program_under_test.hpp"
#include "robustness/sweep_mode.hpp"

namespace zuvo {
namespace {

using testing::RawHttpAnswer;
using testing::ProgramUnderTest;

// Commands the sweep does not call, and why.
const std::map<std::string_view, std::string_view> kSkipped = {
    // Starts Chromium, which loads pages from the network.
    {"browser_open", "starts Chromium, which reaches the network"},
};

// Commands whose successful call starts a worker that lives on by design (a terminal, a server).
const std::set<std::string_view> kKeepsWorkers = {"terminal_spawn", "lsp_start", "exthost_start", "exthost_paths"};

// Field names many commands read as options; sent to each command so optional fields are swept too.
const char* const kCommonOptionalFields[] = {"path", "cwd", "limit", "name", "root", "id"};

constexpr auto kCallLimit = std::chrono::seconds(30);

bool path_like(const std::string& key) {
  std::string lower = key;
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* word : {"path", "cwd", "dir", "root", "folder", "file", "target", "dest", "source", "from", "to"})
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

// A value of the type a refusal names.
std::optional<nlohmann::json> value_for(const std::string& key, const std::string& reason, const ProgramUnderTest& program) {
  static const std::regex integer("expected (u8|u16|u32|u64|i32|i64)");
  if (std::regex_search(reason, integer)) return 1;
  if (reason.find("expected f64") != std::string::npos) return 1.5;
  if (reason.find("expected a boolean") != std::string::npos) return false;
  if (reason.find("__CHANNEL__:ID") != std::string::npos) return "__CHANNEL__:7";
  if (reason.find("must be array") != std::string::npos) return nlohmann::json::array();
  if (reason.find("must be object") != std::string::npos) return nlohmann::json::object();
  if (reason.find("must be number") != std::string::npos) return 1;
  if (reason.find("must be boolean") != std::string::npos) return false;
  if (reason.find("missing required key") != std::string::npos || reason.find("expected a string") != std::string::npos ||
      reason.find("must be string") != std::string::npos) {
    if (reason.find("missing required key") != std::string::npos && key.ends_with("s") && path_like(key))
      return nlohmann::json::array({(program.workspace() / "README.md").string()});
    if (key.find("onEvent") != std::string::npos) return "__CHANNEL__:7";
    return path_like(key) ? nlohmann::json((program.workspace() / "README.md").string()) : nlohmann::json("x");
  }
  return std::nullopt;
}

struct Shape {
  nlohmann::json args = nlohmann::json::object();
  bool raw_body = false;  // the command takes bytes, not a JSON object
};

// Asks the command for its fields until it stops refusing the arguments themselves.
Shape discover(ProgramUnderTest& program, const std::string& name) {
  Shape shape;
  static const std::regex refusal("^invalid args `([^`]+)` for command `[^`]+`: (.*)$");
  static const std::regex nested_key("key '([^']+)' not found");
  for (int step = 0; step < 24; ++step) {
    auto answer = program.call_raw(name, shape.args.dump(), kCallLimit);
    if (answer.status != 400) return shape;
    auto value = nlohmann::json::parse(answer.body, nullptr, false);
    std::smatch match;
    if (!value.is_string()) return shape;
    std::string text = value.get<std::string>();
    if (!std::regex_match(text, match, refusal)) return shape;
    std::string key = match[1], reason = match[2];
    if (reason.find("bytes payload") != std::string::npos) {
      shape.raw_body = true;
      return shape;
    }
    std::smatch inner;
    if (shape.args.contains(key) && shape.args[key].is_object() && std::regex_search(reason, inner, nested_key)) {
      shape.args[key][inner[1].str()] = "x";
      continue;
    }
    auto guess = value_for(key, reason, program);
    if (!guess || (shape.args.contains(key) && shape.args[key] == *guess)) return shape;
    shape.args[key] = *guess;
  }
  return shape;
}

std::string nested(char open, char close, int depth) { return std::string(depth, open) + std::string(depth, close); }

std::string deep_object(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "{\"a\":";
  text += "1" + std::string(depth, '}');
  return text;
}

struct Variant {
  std::string label;
  std::string raw;  // the field's value as JSON text; empty: the field is left out
};

std::vector<Variant> value_variants(const ProgramUnderTest& program) {
  auto quoted = [](const std::filesystem::path& path) { return nlohmann::json(path.string()).dump(); };
  return {
      {"missing", ""},
      {"null", "null"},
      {"true", "true"},
      {"zero", "0"},
      {"minus one", "-1"},
      {"fraction", "1.5"},
      {"negative fraction", "-0.5"},
      {"i64 max", "9223372036854775807"},
      {"i64 min", "-9223372036854775808"},
      {"u64 max", "18446744073709551615"},
      {"past u64", "18446744073709551616"},
      {"past u32", "4294967296"},
      {"huge float", "1e308"},
      {"empty string", "\"\""},
      {"1 MiB string", "\"" + std::string(1 << 20, 'w') + "\""},
      {"NUL inside", "\"a\\u0000b\""},
      {"line break inside", "\"a\\r\\nX-Evil: 1\""},
      {"hidden key", "\"gh\\u200bp_a1B2c3D4e5F6g7H8i9J0KLMNOPQRSTUVWXYZ\""},
      {"lone high surrogate", "\"\\ud800x\""},
      {"lone low surrogate", "\"\\udfff\""},
      {"empty array", "[]"},
      {"empty object", "{}"},
      {"mixed array", "[1,\"a\",null,{}]"},
      {"10000-deep array", nested('[', ']', 10'000)},
      {"10000-deep object", deep_object(10'000)},
      {"dot-dot path", "\"../../../../../../etc/passwd\""},
      {"dot-dot inside", "\"src/../../outside/victim.txt\""},
      {"absolute outside", quoted(program.outside() / "victim.txt")},
      {"outside folder", quoted(program.outside())},
      {"link out", quoted(program.workspace() / "out-link" / "victim.txt")},
      {"file link out", quoted(program.workspace() / "victim-link.txt")},
      {"root", "\"/\""},
      {"relative dot-dot", "\"..\""},
  };
}

// The arguments with `field` set to `raw` (or left out).
std::string with_field(const nlohmann::json& args, const std::string& field, const std::string& raw) {
  auto rest = args;
  rest.erase(field);
  std::string inner = rest.dump();
  inner = inner.substr(1, inner.size() - 2);
  if (raw.empty()) return "{" + inner + "}";
  return "{" + nlohmann::json(field).dump() + ":" + raw + (inner.empty() ? "" : "," + inner) + "}";
}

// The bodies made from the command's arguments; the fixed ones follow them.
std::vector<Variant> own_body_variants(const nlohmann::json& args) {
  auto extra = args;
  extra["zzUnknownField"] = {{"nested", true}};
  return {{"base", args.dump()}, {"unknown field", extra.dump()}};
}

// The same for every command, made once: the deep ones are megabytes.
std::vector<Variant> fixed_body_variants() {
  return {
      {"body null", "null"},
      {"body array", "[]"},
      {"body string", "\"x\""},
      {"body not JSON", "{\"a\":"},
      {"body empty", ""},
      {"body invalid UTF-8", "{\"path\":\"\xff\xfe\xc0\xaf\"}"},
      {"body 10000 deep", deep_object(10'000)},
      {"body 1000000 deep", nested('[', ']', 1'000'000)},
  };
}

// A value (200) or a failure (400) that is a plain text or a {"kind","message"} CommandError.
std::optional<std::string> malformed(const RawHttpAnswer& answer) {
  if (answer.timed_out) return "no answer within the time limit";
  if (answer.status == 0) return "the connection closed without an answer";
  if (answer.status != 200 && answer.status != 400) return "status " + std::to_string(answer.status);
  auto value = nlohmann::json::parse(answer.body, nullptr, false);
  if (value.is_discarded()) return "the answer is not JSON";
  if (answer.status == 200) return std::nullopt;
  if (value.is_string()) return std::nullopt;
  static const std::set<std::string> kinds = {"NoWorkspace", "OutsideWorkspace", "NotFound", "AlreadyExists",
                                              "Conflict",    "Binary",           "Encoding", "TooLarge",
                                              "InvalidInput", "Git",             "Terminal", "Network",
                                              "Io",          "Db",               "Internal"};
  if (value.is_object() && value.size() == 2 && value.contains("message") && value["message"].is_string() &&
      value.contains("kind") && value["kind"].is_string() && kinds.contains(value["kind"]))
    return std::nullopt;
  return "a failure that is neither a text nor an error kind: " + answer.body.substr(0, 200);
}

enum class WorkspaceMode { None, Untrusted, Trusted };

const char* mode_name(WorkspaceMode mode) {
  switch (mode) {
    case WorkspaceMode::None: return "no workspace";
    case WorkspaceMode::Untrusted: return "untrusted workspace";
    case WorkspaceMode::Trusted: return "trusted workspace";
  }
  return "";
}

void enter(ProgramUnderTest& program, WorkspaceMode mode) {
  program.call("workspace_close", nlohmann::json::object());
  if (mode != WorkspaceMode::None) {
    program.call("workspace_open", {{"paths", {program.workspace().string()}}});
    program.call("workspace_trust_set", {{"trusted", mode == WorkspaceMode::Trusted}});
  }
  auto current = program.call("workspace_current", nlohmann::json::object());
  ASSERT_EQ(current.is_null(), mode == WorkspaceMode::None) << current.dump();
  if (mode != WorkspaceMode::None) {
    ASSERT_EQ(program.call("workspace_trust_get", nlohmann::json::object()).value("state", ""),
              mode == WorkspaceMode::Trusted ? "trusted" : "restricted");
  }
}

struct Call {
  std::string command;
  std::string label;
  std::string body;
};

// Cases that once broke a command: always run, in every mode.
const std::vector<Call> kRegressions = {};

class Sweep {
 public:
  Sweep(ProgramUnderTest& program, std::uint64_t seed)
      : program_(program), random_(seed), values_(value_variants(program)), fixed_bodies_(fixed_body_variants()) {}

  // Calls `command` with `body` and checks everything a call must hold.
  void check(const Call& call, WorkspaceMode mode) {
    SCOPED_TRACE(call.command + " (" + call.label + ", " + mode_name(mode) + ")");
    auto before = workspace_files();
    auto started = std::chrono::steady_clock::now();
    auto answer = program_.call_raw(call.command, call.body, kCallLimit);
    ++calls_;
    if (auto took = std::chrono::steady_clock::now() - started; took > std::chrono::seconds(2))
      std::cout << "slow: " << call.command << " (" << call.label << ") "
                << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n";
    auto fault = malformed(answer);
    EXPECT_FALSE(fault) << *fault << "; body began " << call.body.substr(0, 120);
    ASSERT_TRUE(program_.running()) << "the program ended; its standard error:\n" << program_.stderr_text();
    if (answer.status == 400) {
      EXPECT_EQ(workspace_files(), before) << "a refused call changed the workspace";
    }
    EXPECT_TRUE(program_.outside_unchanged()) << "a file outside the scratch folders changed";
  }

  // Every variant, or the short slice: the base call, one seeded body variant and, in
  // `with_fields`, each field the command reads as an empty string and as one seeded variant.
  std::vector<Call> calls_for(const std::string& command, const Shape& shape, bool every_variant, bool with_fields) {
    const auto own = own_body_variants(shape.args);
    const std::size_t body_count = own.size() + fixed_bodies_.size();
    auto body_at = [&](std::size_t i) -> const Variant& {
      return i < own.size() ? own[i] : fixed_bodies_[i - own.size()];
    };
    const auto& values = values_;
    std::vector<Call> out;
    auto add_field = [&](const std::string& field, const Variant& variant) {
      out.push_back({command, field + ": " + variant.label, with_field(shape.args, field, variant.raw)});
    };
    if (every_variant) {
      for (std::size_t i = 0; i < body_count; ++i) out.push_back({command, body_at(i).label, body_at(i).raw});
      std::set<std::string> fields;
      for (const auto& [key, value] : shape.args.items()) fields.insert(key);
      for (const char* optional : kCommonOptionalFields) fields.insert(optional);
      for (const auto& field : fields)
        for (const auto& variant : values) add_field(field, variant);
      return out;
    }
    out.push_back({command, body_at(0).label, body_at(0).raw});
    const auto& body = body_at(1 + random_() % (body_count - 1));
    out.push_back({command, body.label, body.raw});
    if (!with_fields) return out;
    const auto empty = std::ranges::find(values, std::string("empty string"), &Variant::label);
    for (const auto& [key, value] : shape.args.items()) {
      add_field(key, *empty);
      add_field(key, values[random_() % values.size()]);
    }
    add_field(kCommonOptionalFields[random_() % std::size(kCommonOptionalFields)], values[random_() % values.size()]);
    return out;
  }

  int calls() const { return calls_; }

 private:
  // The workspace as the user sees it. Git rewrites its index's stat cache on any command that
  // reads the tree (a refused commit too); that cache is not the user's data.
  std::map<std::string, std::string> workspace_files() const {
    auto files = testing::snapshot_tree(program_.workspace());
    files.erase(".git/index");
    return files;
  }

  ProgramUnderTest& program_;
  std::mt19937_64 random_;
  const std::vector<Variant> values_;
  const std::vector<Variant> fixed_bodies_;
  int calls_ = 0;
};

// Calls that may open, close or change the trust of the workspace: the mode is set again after them.
bool changes_workspace_state(const std::string& command) { return command.starts_with("workspace_"); }

// ZUVO_SWEEP_COMMANDS="a,b" narrows a run to those commands, to repeat a failure quickly.
std::vector<std::string> swept_commands() {
  std::set<std::string> only;
  if (const char* list = std::getenv("ZUVO_SWEEP_COMMANDS")) {
    std::stringstream names(list);
    for (std::string name; std::getline(names, name, ',');) only.insert(name);
  }
  std::vector<std::string> out;
  for (const auto& binding : commands::all_bindings())
    if (!kSkipped.contains(binding.name) && (only.empty() || only.contains(std::string(binding.name))))
      out.emplace_back(binding.name);
  std::ranges::sort(out);
  return out;
}

TEST(CommandSweep, EveryCommandAnswersBadArgumentsSafely) {
  const auto seed = testing::sweep_seed();
  SCOPED_TRACE(testing::seed_note(seed));
  ProgramUnderTest program;
  Sweep sweep(program, seed);
  const bool every_variant = testing::long_sweeps();
  auto commands = swept_commands();
  ASSERT_FALSE(commands.empty());

  // Fields are found in a trusted workspace, where commands get furthest.
  enter(program, WorkspaceMode::Trusted);
  if (::testing::Test::HasFatalFailure()) return;
  std::map<std::string, Shape> shapes;
  for (const auto& command : commands) {
    shapes[command] = discover(program, command);
    if (changes_workspace_state(command)) enter(program, WorkspaceMode::Trusted);
    if (::testing::Test::HasFatalFailure()) return;
  }

  std::chrono::steady_clock::duration settling{};
  const auto sweep_start = std::chrono::steady_clock::now();
  for (auto mode : {WorkspaceMode::None, WorkspaceMode::Untrusted, WorkspaceMode::Trusted}) {
    enter(program, mode);
    for (const auto& command : commands) {
      if (::testing::Test::HasFatalFailure()) return;
      const int threads_before = testing::thread_count(program.pid());
      // The short slice spends most of its calls where commands get furthest.
      auto calls = sweep.calls_for(command, shapes[command], every_variant, mode == WorkspaceMode::Trusted);
      for (const auto& call : kRegressions)
        if (call.command == command) calls.push_back(call);
      for (const auto& call : calls) {
        sweep.check(call, mode);
        if (::testing::Test::HasFatalFailure()) return;
        if (changes_workspace_state(command)) enter(program, mode);
      }
      // Threads a command started for calls it refused or finished must be gone soon after. The
      // workers of a command that keeps them are not waited for: they stay by design, and the next
      // command counts from what runs when it starts.
      if (kKeepsWorkers.contains(command)) continue;
      const auto settle_start = std::chrono::steady_clock::now();
      while (testing::thread_count(program.pid()) > threads_before &&
             std::chrono::steady_clock::now() < settle_start + std::chrono::seconds(3))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      settling += std::chrono::steady_clock::now() - settle_start;
      if (int left = testing::thread_count(program.pid()) - threads_before; left > 0)
        ADD_FAILURE() << command << " left " << left << " threads running (" << mode_name(mode) << ")";
    }
  }

  auto exit_code = program.stop();
  EXPECT_EQ(exit_code, 0) << "the program did not end in order after the sweep";
  EXPECT_FALSE(testing::has_fault_report(program.stderr_text())) << program.stderr_text();
  auto seconds = [](auto d) { return std::chrono::duration_cast<std::chrono::seconds>(d).count(); };
  std::cout << "command sweep: " << commands.size() << " commands, " << sweep.calls() << " calls (seed " << seed
            << "), " << seconds(std::chrono::steady_clock::now() - sweep_start) << " s, of which "
            << seconds(settling) << " s waiting for threads to end\n";
}

}  // namespace
}  // namespace zuvo
