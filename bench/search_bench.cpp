// Workspace search against ripgrep, side by side in one run, on a generated tree of about 100 MB
// of source-like text: each pattern of the oracle table through search_run and through `rg` with
// the same options and thread count, after both were checked to give the same matches per file;
// the walk alone against `rg --files`; and a replace of 10,000 matches in 1,000 files.
// Goal: search at most 1.5 times ripgrep's median per pattern. Run with
// --benchmark_enable_random_interleaving=true on a busy machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "../tests/support/temp_folder.hpp"
#include "indexing/workspace_walker.hpp"
#include "search/replace.hpp"
#include "search/workspace_search.hpp"

namespace zuvo::search {
namespace {

constexpr std::size_t kCorpusBytes = 100'000'000;
// --hidden would also enter .git, hence the last glob; --no-require-git makes .gitignore count
// although the generated tree is no repository.
constexpr const char* kRipgrepOptions =
    "rg --no-config --hidden --no-require-git --no-ignore-global --max-filesize 4M -g '!.git'";

// Camel-case identifiers, keywords and punctuation, with the words the patterns look for mixed in
// at known rates so that no pattern reaches the result cap.
class SourceText {
 public:
  // 20 verbs times 15 nouns give 300 identifiers. The 18 keywords go in six times each, so 108 of
  // the 408 entries, about a quarter of the picks, are keywords.
  explicit SourceText(std::uint32_t seed) : random_(seed) {
    for (const char* verb : {"get", "set", "make", "read", "write", "load", "store", "parse", "emit", "find", "open",
                             "close", "push", "pop", "init", "free", "copy", "move", "send", "recv"}) {
      for (const char* noun : {"Buffer", "Index", "Count", "Name", "Value", "Node", "Item", "Entry", "Table", "State",
                               "Frame", "Token", "Queue", "Cache", "Slot"}) {
        words_.push_back(std::string(verb) + noun);
      }
    }
    for (const char* keyword : {"if", "else", "for", "while", "const", "static", "struct", "void", "var", "func",
                                "nil", "true", "false", "self", "case", "break", "switch", "default"}) {
      for (int i = 0; i < 6; ++i) words_.emplace_back(keyword);
    }
  }

  // One roll picks the band, and the limits are cumulative: a roll of 3,000 is past 2,500 and
  // below 3,750, so it gives "alpha", at a rate of 1,250 in a million. A new band shifts the
  // meaning of those after it. "beta_max" and "(beta)" test word boundaries: the underscore is a
  // word character, the bracket is not, so only the second matches the whole word.
  std::string token() {
    std::uint32_t roll = random_() % 1'000'000;
    if (roll < 2'500) return "return";
    if (roll < 3'750) return "alpha";
    if (roll < 5'000) return "Alpha";
    if (roll < 6'250) return "ALPHA";
    if (roll < 7'500) return "alphabet";
    if (roll < 8'750) return "gamma";
    if (roll < 10'000) return "beta";
    if (roll < 11'250) return "beta_max";
    if (roll < 12'500) return "(beta)";
    // 100 to 99,999, three to five digits, so each number holds exactly one match of [0-9]{3}. The
    // next band stays below 100 and gives near misses.
    if (roll < 15'000) return std::to_string(100 + random_() % 99'900);
    if (roll < 25'000) return std::to_string(random_() % 100);
    if (roll < 25'500) return "\u03BB\u03CC\u03B3\u03BF\u03C2";
    if (roll < 28'500) return "int";
    if (roll < 29'500) return "caf\u00E9";
    if (roll < 30'500) return "na\u00EFve";
    // A single roll value, so on average one token in a million.
    if (roll == 999'999) return "zebracorn";
    return words_[random_() % words_.size()];
  }

  // An indent of 0, 4, 8 or 12 spaces, then 3 to 10 tokens. No glue entry is empty, so two tokens
  // can't run together into a word or number that a pattern would match by accident.
  std::string line() {
    static constexpr const char* kGlue[] = {" ", " ", " ", ", ", " = ", "(", ") ", ".", "; ", " + ", "->", " == "};
    std::string out(4 * (random_() % 4), ' ');
    int count = 3 + static_cast<int>(random_() % 8);
    for (int i = 0; i < count; ++i) {
      if (i > 0) out += kGlue[random_() % std::size(kGlue)];
      out += token();
    }
    if (random_() % 3 == 0) out += ";";
    return out;
  }

  // Draws from the same engine as the text, so an added or moved call changes everything generated
  // after it.
  std::uint32_t next() { return random_(); }

 private:
  // The output of mt19937 for a given seed is fixed by the standard, and taking remainders avoids
  // the library distributions, whose results may differ between implementations.
  std::mt19937 random_;
  std::vector<std::string> words_;
};

struct Corpus {
  testing::TempFolder folder;
  // Needs folder above it. The canonical form has no symbolic links left, which matters because
  // check_same_matches makes paths relative by comparing text alone.
  std::filesystem::path root = std::filesystem::canonical(folder.path());
  std::size_t bytes = 0;
  std::size_t files = 0;

  Corpus() {
    SourceText source(2317);
    static constexpr const char* kExtensions[] = {".c", ".h", ".go", ".py", ".txt"};
    // Gives both sides an ignore rule to apply; the .log files written below must not turn up in
    // either result.
    std::ofstream(root / ".gitignore") << "*.log\nbuild/\n";
    while (bytes < kCorpusBytes) {
      auto folder = root / fmt::format("mod{}/pkg{}/part{}", source.next() % 12, source.next() % 12, source.next() % 4);
      std::filesystem::create_directories(folder);
      // From 2,000 to 23,999 bytes, passed by at most the rest of the last line, so far below the
      // 4M limit given to ripgrep.
      std::size_t size = 2'000 + source.next() % 22'000;
      // Every seventh file has CRLF line ends. The extensions repeat every five files, and as 5
      // and 7 share no factor, each extension gets both kinds of line end.
      const char* eol = files % 7 == 0 ? "\r\n" : "\n";
      std::string text;
      while (text.size() < size) text += source.line() + eol;
      std::ofstream(folder / fmt::format("f{}{}", files, kExtensions[files % std::size(kExtensions)])) << text;
      bytes += text.size();
      ++files;
      // files has already been raised: after f49 is written it is 50, and f50.log lands in the
      // same folder. These bytes are not added to the corpus size.
      if (files % 50 == 0) std::ofstream(folder / fmt::format("f{}.log", files)) << source.line() << "\n";
    }
  }
};

// main makes the first call, so the tree is generated before any timing starts.
Corpus& corpus() {
  static Corpus instance;
  return instance;
}

// The exit status is not looked at: ripgrep ends with 1 when nothing matches, which is the right
// outcome for the no_match row. A command that can't start gives an empty text.
std::string run_command(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[1 << 16];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
  ::pclose(pipe);
  return out;
}

// Changing into the root makes ripgrep list relative paths, the form that check_same_matches uses
// as keys.
std::string ripgrep(const std::string& args) {
  return fmt::format("cd '{}' && {} -j{} {}", corpus().root.string(), kRipgrepOptions, search_threads(), args);
}

// rg_args repeats by hand what the other fields say, so case, whole word and include must be
// changed in both places.
struct PatternRow {
  const char* name;
  std::string pattern;
  bool regex, case_sensitive, whole;
  std::vector<std::string> include;
  std::string rg_args;  // the expression as our matcher compiles it
};

// The single quotes keep the shell from touching backslashes, bars and globs. The whole-word row
// has no -F, since its \b has to be read as a regex.
const std::vector<PatternRow>& pattern_rows() {
  static const std::vector<PatternRow> rows = {
      {"rare_literal", "zebracorn", false, true, false, {}, "-s -F -e zebracorn"},
      {"common_literal", "return", false, true, false, {}, "-s -F -e return"},
      {"case_insensitive", "alpha", false, false, false, {}, "-i -F -e alpha"},
      {"whole_word_literal", "beta", false, true, true, {}, "-s -e '\\bbeta\\b'"},
      {"alternation", "alpha|gamma", true, true, false, {}, "-s -e 'alpha|gamma'"},
      {"class", "[0-9]{3}", true, true, false, {}, "-s -e '[0-9]{3}'"},
      {"greek", "\\p{Greek}+", true, true, false, {}, "-s -e '\\p{Greek}+'"},
      {"no_match", "qqqzzzxxx", false, false, false, {}, "-i -F -e qqqzzzxxx"},
      {"c_include", "int", false, true, false, {"*.c"}, "-s -F -g '*.c' -e int"},
  };
  return rows;
}

SearchQuery query_of(const PatternRow& row) {
  SearchQuery query;
  query.pattern = row.pattern;
  query.is_regex = row.regex;
  query.case_sensitive = row.case_sensitive;
  query.whole_word = row.whole;
  query.include = row.include;
  // The highest limit, so that a cut-off result is unlikely to spoil the comparison;
  // check_same_matches still tests for it.
  query.max_results = kMaxResultsCap;
  return query;
}

// Matches per file from both sides; an error text when they differ or the search was cut short.
std::string check_same_matches(const PatternRow& row, std::uint64_t& total) {
  // total is written only after our search succeeded in full; on the early returns it keeps the
  // caller's value.
  auto ours = search_run({corpus().root}, query_of(row), search_threads());
  if (!ours) return ours.error().message();
  if (ours->truncated) return "our search was truncated";
  std::map<std::string, std::uint64_t> mine, theirs;
  for (const auto& file : ours->files) {
    mine[std::filesystem::path(file.path).lexically_relative(corpus().root).string()] = file.matches.size();
  }
  // --count-matches counts matches, not matching lines, as matches.size() does. Files without a
  // match get no line, so they must be absent from our side too.
  std::string listed = run_command(ripgrep("--count-matches --with-filename " + row.rg_args));
  std::size_t pos = 0;
  while (pos < listed.size()) {
    auto end = listed.find('\n', pos);
    // Searching backwards from the line end finds the colon before the count even if the path has
    // one. "mod1/pkg2/part3/f7.go:12" gives that path and 12.
    auto colon = listed.rfind(':', end);
    std::string path = listed.substr(pos, colon - pos);
    if (path.starts_with("./")) path.erase(0, 2);
    theirs[path] = std::stoull(listed.substr(colon + 1, end - colon - 1));
    pos = end + 1;
  }
  total = ours->total_matches;
  if (mine != theirs) return fmt::format("{} files from us, {} from ripgrep, with different counts", mine.size(), theirs.size());
  return {};
}

void search_ours(benchmark::State& state, const PatternRow& row, const std::string& problem, std::uint64_t total) {
  // A pattern on which the two sides disagree is reported as an error instead of a time, since the
  // times would not be for the same work.
  if (!problem.empty()) return state.SkipWithError(problem.c_str());
  auto query = query_of(row);
  for (auto _ : state) {
    auto result = search_run({corpus().root}, query, search_threads());
    benchmark::DoNotOptimize(result);
  }
  state.counters["matches"] = static_cast<double>(total);
  // The whole corpus is counted for each row, also for c_include, where only every fifth file
  // qualifies; its rate can't be compared with the other rows.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus().bytes));
}

// ripgrep prints line, column and text of each match as its normal output, read through a pipe
// (with stdout on /dev/null it would stop at each file's first match).
void search_ripgrep(benchmark::State& state, const PatternRow& row, const std::string& problem, std::uint64_t total) {
  if (!problem.empty()) return state.SkipWithError(problem.c_str());
  std::string command = ripgrep("-n --column " + row.rg_args);
  for (auto _ : state) benchmark::DoNotOptimize(run_command(command));
  state.counters["matches"] = static_cast<double>(total);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus().bytes));
}

std::size_t walk_ours() {
  // Atomic because walk_parallel may call the lambda from several threads at once.
  std::atomic<std::size_t> files{0};
  auto walkers = indexing::workspace_walker({corpus().root}, {}, {});
  for (auto& walker : *walkers) {
    walker.walk_parallel(search_threads(), [&files](const indexing::WalkItem& entry) {
      if (!entry.error && entry.type == indexing::EntryType::File) files.fetch_add(1);
      return indexing::WalkControl::Continue;
    });
  }
  return files.load();
}

void BM_WalkOurs(benchmark::State& state) {
  std::size_t files = 0;
  for (auto _ : state) files = walk_ours();
  state.counters["files"] = static_cast<double>(files);
}

void BM_WalkRipgrepFiles(benchmark::State& state) {
  std::string command = ripgrep("--files");
  std::size_t files = 0;
  for (auto _ : state) {
    auto listed = run_command(command);
    // One path per line, so the newlines are the number of files.
    files = static_cast<std::size_t>(std::count(listed.begin(), listed.end(), '\n'));
  }
  state.counters["files"] = static_cast<double>(files);
  // Compared after the loop, which keeps our own walk out of ripgrep's time.
  if (files != walk_ours()) state.SkipWithError("ripgrep lists another number of files");
}

// 1,000 files with 10 matches each; the iterations swap the word back and forth so each one
// rewrites every file.
void BM_Replace10kMatchesIn1kFiles(benchmark::State& state) {
  testing::TempFolder folder;
  auto root = std::filesystem::canonical(folder.path());
  SourceText source(91);
  std::vector<std::string> paths;
  for (int i = 0; i < 1000; ++i) {
    auto path = root / fmt::format("d{}/r{}.txt", i % 20, i);
    std::filesystem::create_directories(path.parent_path());
    std::string text;
    for (int line = 0; line < 40; ++line) text += source.line() + (line % 4 == 0 ? " needle\n" : "\n");
    std::ofstream(path) << text;
    paths.push_back(path.string());
  }
  SearchQuery forward, back;
  forward.pattern = "needle";
  back.pattern = "thread";
  forward.case_sensitive = back.case_sensitive = true;
  std::uint64_t replaced = 0;
  // The files start with "needle", so the first round must go forward. The flag turns only after a
  // round that replaced everything; a wrong direction would find nothing.
  bool to_thread = true;
  for (auto _ : state) {
    auto result = search_replace_files({root}, paths, to_thread ? forward : back, to_thread ? "thread" : "needle");
    if (!result || !result->failed.empty() || result->replacements != 10'000) {
      return state.SkipWithError("replace did not make 10,000 replacements");
    }
    replaced = result->replacements;
    to_thread = !to_thread;
  }
  state.counters["replacements"] = static_cast<double>(replaced);
}

}  // namespace
}  // namespace zuvo::search

int main(int argc, char** argv) {
  using namespace zuvo::search;
  benchmark::Initialize(&argc, argv);
  auto& tree = corpus();
  std::cerr << fmt::format("corpus: {} files, {} bytes; {} threads\n", tree.files, tree.bytes, search_threads());
  for (const auto& row : pattern_rows()) {
    std::uint64_t total = 0;
    // Runs once per row before any benchmark starts, and its outcome is shared by both sides.
    std::string problem = check_same_matches(row, total);
    if (!problem.empty()) std::cerr << row.name << ": " << problem << "\n";
    // Both functions have the same signature, so one loop registers them. RegisterBenchmark keeps
    // copies of the arguments, which is why the locals problem and total may end with this loop.
    for (auto [side, run] : {std::pair{"ours", &search_ours}, std::pair{"ripgrep", &search_ripgrep}}) {
      benchmark::RegisterBenchmark(fmt::format("Search/{}/{}", row.name, side).c_str(), run, row, problem, total)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1)
          ->Repetitions(9)
          ->UseRealTime();
    }
  }
  for (auto* bench : {benchmark::RegisterBenchmark("Walk/ours", BM_WalkOurs),
                      benchmark::RegisterBenchmark("Walk/rg_files", BM_WalkRipgrepFiles)}) {
    // Nine repetitions of one iteration give nine separate times to take a median from. Real time
    // is needed because the work runs on other threads or in a child process.
    bench->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9)->UseRealTime();
  }
  // Two iterations make one swap forward and one back. Each repetition calls the function again
  // and so starts from a newly written tree.
  benchmark::RegisterBenchmark("Replace/10000_matches_in_1000_files", BM_Replace10kMatchesIn1kFiles)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(2)
      ->Repetitions(3)
      ->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
