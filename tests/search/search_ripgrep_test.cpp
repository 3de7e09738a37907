// search_run against ripgrep as the oracle: on trees with tricky ignore files and on a generated
// corpus, the sorted (path, line, UTF-16 column, UTF-16 length) of every match equal those mapped
// from `rg --json` with the same globs and expression.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <tuple>

#include "common/base64.hpp"
#include "common/utf8.hpp"
#include "indexing/temp_tree.hpp"
#include "indexing/tricky_trees.hpp"
#include "search/workspace_search.hpp"

namespace zuvo::search {
namespace {

using namespace zuvo::testing;
using Tuple = std::tuple<std::string, std::uint32_t, std::uint32_t, std::uint32_t>;

// Runs rg through a shell and search_run in this process on the same temporary tree, and turns
// both answers into sets of path, line, column and length that must be equal. For this, rg's byte
// offsets become UTF-16 columns counted from 1, and search_run's paths are made relative to the
// root. One test goes through a table of patterns on a seeded corpus, the other searches one
// letter in trees with awkward ignore rules. The search limit is raised to the cap, as a truncated
// answer could not be compared.
std::string shell_quote(std::string_view text) {
  std::string out = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// ripgrep gives a name that is not UTF-8 as Base64 bytes; ours shows it with U+FFFD.
std::string text_of(const nlohmann::json& value) {
  if (value.contains("text")) return value["text"];
  return repair_utf8(base64_decode_strict(value["bytes"].get<std::string>()).value_or(""));
}

// The args go into the command unquoted, so callers must quote them for the shell themselves. With
// stderr dropped, an rg that is missing or fails gives an empty set and no error, which is why the
// tests check that the set is not empty.
std::set<Tuple> ripgrep_matches(const std::filesystem::path& root, const std::string& args) {
  // Changing into the root makes rg print relative paths. --no-config and --no-ignore-global keep
  // the user's own settings out of the result, and --no-require-git makes .gitignore files count
  // in a tree that is not a repository. --hidden would also bring in .git, so a glob takes that
  // out again.
  std::string command = "cd " + shell_quote(root.string()) +
                        " && rg --json --no-config --hidden --no-require-git --no-ignore-global --max-filesize 4M "
                        "-g '!.git' " + args + " 2>/dev/null";
  std::set<Tuple> out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  std::string text;
  char buffer[65536];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, got);
  ::pclose(pipe);
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    // The last argument turns exceptions off: a line that is not JSON comes back as a discarded
    // value and is skipped.
    auto message = nlohmann::json::parse(text.substr(pos, end - pos), nullptr, false);
    pos = end + 1;
    // rg also sends begin, end and summary messages, which hold no matches.
    if (message.is_discarded() || message["type"] != "match") continue;
    const auto& data = message["data"];
    std::string path = text_of(data["path"]);
    if (path.starts_with("./")) path.erase(0, 2);
    std::string line = text_of(data["lines"]);
    for (const auto& sub : data["submatches"]) {
      std::size_t start = sub["start"], stop = sub["end"];
      // In "αβ the beta" the word "the" starts at byte 5, as each Greek letter takes two bytes.
      // The text before it is 3 UTF-16 units long, so the column is 4 and the length 3.
      out.emplace(path, data["line_number"].get<std::uint32_t>(),
                  static_cast<std::uint32_t>(utf16_length(line.substr(0, start)) + 1),
                  static_cast<std::uint32_t>(utf16_length(line.substr(start, stop - start))));
    }
  }
  return out;
}

std::set<Tuple> our_matches(const std::filesystem::path& root, const SearchQuery& query) {
  std::set<Tuple> out;
  auto result = search_run({root}, query);
  EXPECT_TRUE(result) << (result ? "" : result.error().message());
  if (!result) return out;
  // A cut-off answer would differ from rg's for a reason that has nothing to do with matching.
  EXPECT_FALSE(result->truncated);
  for (const auto& file : result->files) {
    std::string path = std::filesystem::path(file.path).lexically_relative(root).string();
    for (const auto& match : file.matches) out.emplace(path, match.line, match.column, match.length);
  }
  return out;
}

// Seeded source-like text: words of several scripts, numbers, CRLF and LF files, C files, a UTF-8
// BOM and a UTF-16 file, folders that ignore files hide.
void generated_corpus(const TempTree& tree) {
  // The fixed seed makes a failure repeatable with the same corpus.
  std::mt19937 random(1723);
  const char* words[] = {"the", "alpha", "beta", "gamma", "int", "return", "zebracorn", "caf\u00E9", "\u03BB\u03CC\u03B3\u03BF\u03C2",
                         "\u0394\u03AD\u03BB\u03C4\u03B1", "na\u00EFve", "\U0001F600", "x1024", "beta_max", "alphabet", "\u00DFtra\u00DFe",
                         "ALPHA", "The", "(beta)", "123", "4567"};
  for (int file = 0; file < 300; ++file) {
    std::string folder = "pkg" + std::to_string(random() % 12) + "/sub" + std::to_string(random() % 4);
    const char* extension = file % 5 == 0 ? ".c" : file % 5 == 1 ? ".go" : file % 5 == 2 ? ".log" : ".txt";
    // Line ends go by threes and extensions by fives, so each extension occurs with both: file 0
    // is a .c file with CRLF, file 5 one with LF.
    const char* eol = file % 3 == 0 ? "\r\n" : "\n";
    std::string content;
    int lines = 1 + static_cast<int>(random() % 40);
    for (int line = 0; line < lines; ++line) {
      // Zero is possible and gives empty lines.
      int count = static_cast<int>(random() % 12);
      for (int w = 0; w < count; ++w) {
        content += words[random() % std::size(words)];
        content += random() % 4 == 0 ? "  " : " ";
      }
      content += eol;
    }
    tree.write(folder + "/f" + std::to_string(file) + extension, content);
  }
  tree.write(".gitignore", "*.log\npkg3/\n");
  tree.write("pkg4/.ignore", "sub1/\n");
  tree.write("bom.txt", "\xEF\xBB\xBFthe alpha beta\n");
  tree.write("utf8.txt", "\u03B1\u03B2 the beta caf\u00E9\n");
  // With plain UTF-16 as its target iconv writes a byte-order mark first, by which both searches
  // can tell the encoding.
  std::string command = "iconv -f UTF-8 -t UTF-16 " + shell_quote((tree / "utf8.txt").string()) + " > " +
                        shell_quote((tree / "utf16.txt").string());
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(std::system(command.c_str()), 0);
}

// One search written twice, as query fields and as rg arguments. The two must mean the same: -F
// for a literal, -s or -i for case, \b on both sides for whole words and -g for an include.
struct PatternRow {
  const char* name;
  std::string pattern;
  bool regex, case_sensitive, whole;
  std::vector<std::string> include;
  std::string rg_args;
};

TEST(SearchRipgrepOracle, GeneratedCorpus) {
  TempTree tree;
  generated_corpus(tree);
  // In the non-ASCII row the capital ẞ has to match the small ß of "ßtraße", which takes Unicode
  // case folding and not just ASCII.
  const PatternRow rows[] = {
      {"rare literal", "zebracorn", false, true, false, {}, "-s -F -e zebracorn"},
      {"common literal", "the", false, true, false, {}, "-s -F -e the"},
      {"case-insensitive", "alpha", false, false, false, {}, "-i -F -e alpha"},
      {"case-insensitive non-ASCII", "\u1E9ETRA\u1E9EE", false, false, false, {}, "-i -F -e \u1E9ETRA\u1E9EE"},
      {"whole-word literal", "beta", false, true, true, {}, "-s -e '\\bbeta\\b'"},
      {"whole-word non-ASCII literal", "caf\u00E9", false, true, true, {}, "-s -e '\\bcaf\u00E9\\b'"},
      {"alternation", "alpha|gamma", true, true, false, {}, "-s -e 'alpha|gamma'"},
      {"class", "[0-9]{3}", true, true, false, {}, "-s -e '[0-9]{3}'"},
      {"Greek", "\\p{Greek}+", true, true, false, {}, "-s -e '\\p{Greek}+'"},
      {"word class", "\\w+\u00E9", true, true, false, {}, "-s -e '\\w+\u00E9'"},
      {"no match", "qqqzzzxxx", false, false, false, {}, "-i -F -e qqqzzzxxx"},
      {"*.c include", "int", false, true, false, {"*.c"}, "-s -F -g '*.c' -e int"},
  };
  for (const auto& row : rows) {
    SearchQuery query;
    query.pattern = row.pattern;
    query.is_regex = row.regex;
    query.case_sensitive = row.case_sensitive;
    query.whole_word = row.whole;
    query.include = row.include;
    query.max_results = kMaxResultsCap;
    auto expected = ripgrep_matches(tree.root(), row.rg_args);
    // Two empty sets are equal, so without this check a row would pass even if rg had not run at
    // all.
    if (std::string_view(row.name) != "no match") {
      EXPECT_FALSE(expected.empty()) << row.name;
    }
    EXPECT_EQ(our_matches(tree.root(), query), expected) << row.name;
  }
}

TEST(SearchRipgrepOracle, TrickyIgnoreTrees) {
  using Builder = std::filesystem::path (*)(const TempTree&);
  const std::pair<const char*, Builder> trees[] = {
      {"syntax", syntax_tree},   {"nested", nested_tree}, {"above root", above_root_tree},
      {"repository top above root", repo_top_above_root_tree}, {"links", links_tree},
  };
  for (const auto& [name, build] : trees) {
    TempTree tree;
    // The builder returns the folder to search, which need not be the top of the temporary tree,
    // so both searches use this path and not tree.root().
    auto root = build(tree);
    SearchQuery query;
    query.pattern = "x";
    query.case_sensitive = true;
    query.max_results = kMaxResultsCap;
    auto expected = ripgrep_matches(root, "-s -F -e x");
    ASSERT_FALSE(expected.empty()) << name;
    EXPECT_EQ(our_matches(root, query), expected) << name;
  }
}

}  // namespace
}  // namespace zuvo::search
