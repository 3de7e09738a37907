// search_matcher and search_file_matches: the query's switches, Unicode classes and boundaries,
// refused syntax, and positions, previews and line ends of the matches.
#include <gtest/gtest.h>

#include "search/file_matches.hpp"
#include "search/matcher.hpp"

namespace zuvo::search {
namespace {

// Everything off means a literal, case-folding search that also matches inside words. Designated
// initializers must follow the declaration order, so a row writes .regex before .case_sensitive
// before .whole.
struct Switches {
  bool regex = false, case_sensitive = false, whole = false;
};

// Turns the table's short switches into the query type that search_matcher takes.
SearchQuery query_of(std::string pattern, Switches s) {
  SearchQuery query;
  query.pattern = std::move(pattern);
  query.is_regex = s.regex;
  query.case_sensitive = s.case_sensitive;
  query.whole_word = s.whole;
  return query;
}

// Collects the text of each match in one line, in order. The offsets handed to the callback are
// bytes with an exclusive end: start 2 and end 5 give three bytes.
std::vector<std::string> matched(const Matcher& matcher, std::string_view line) {
  std::vector<std::string> out;
  // One slot is the whole match with no capture groups; the callback uses the offsets and not this
  // piece.
  re2::StringPiece whole;
  matcher.for_each_match(line, std::span(&whole, 1), [&](std::size_t start, std::size_t end) {
    out.emplace_back(line.substr(start, end - start));
    // Returned for each match, so the walk goes on to the end of the line.
    return true;
  });
  return out;
}

TEST(SearchMatcher, MatchesTable) {
  struct Row {
    const char* name;
    std::string pattern;
    Switches switches;
    std::string line;
    std::vector<std::string> expected;
  };
  // Literal whole words treat é as a word character, so "caf" is found once in "café caf". A regex
  // with the whole switch keeps RE2's ASCII \b, where é is no word character, and so "caf" matches
  // inside "café". For "aa" in "aaa aa", the tries at 0 and 1 each touch another "a" and are
  // rejected; the one at 4 is kept. "a*" on "bbb" matches only empty text, which is dropped.
  const Row rows[] = {
      {"literal dot", "a.b", {}, "a.b axb", {"a.b"}},
      {"literal parenthesis", "(", {}, "f(x)", {"("}},
      {"literal regex syntax", "$1 [x]*", {}, "cost $1 [x]* now", {"$1 [x]*"}},
      {"whole word literal", "cat", {.whole = true}, "a cat. concatenate cat", {"cat", "cat"}},
      {"whole word alternation", "cat|dog", {.regex = true, .whole = true}, "cat dog catalog hotdog", {"cat", "dog"}},
      {"whole word non-word edge", "-x", {.whole = true}, "a-x -x", {"-x"}},
      {"whole word café", "café", {.whole = true}, "cafés café", {"café"}},
      {"whole word inside a non-ASCII word", "caf", {.whole = true}, "café caf", {"caf"}},
      {"whole word retries at the next character", "aa", {.whole = true}, "aaa aa", {"aa"}},
      {"case folded", "Error", {}, "error ERROR Error", {"error", "ERROR", "Error"}},
      {"case sensitive", "Error", {.case_sensitive = true}, "error ERROR Error", {"Error"}},
      {"Kelvin sign folds to k", "k", {}, "\u212A k K", {"\u212A", "k", "K"}},
      {"k folds to the Kelvin sign", "\u212A", {}, "k", {"k"}},
      {"capital sharp s folds to sharp s", "\u00DF", {}, "\u1E9E \u00DF", {"\u1E9E", "\u00DF"}},
      {"Kelvin sign case sensitive", "k", {.case_sensitive = true}, "\u212A k", {"k"}},
      {"\\s takes no-break space", "a\\sb", {.regex = true}, "a\u00A0b a b", {"a\u00A0b", "a b"}},
      {"\\S refuses no-break space", "a\\Sb", {.regex = true}, "a\u00A0b axb", {"axb"}},
      {"\\w takes accented letters", "\\w+", {.regex = true}, "h\u00E9llo w\u00F6rld", {"h\u00E9llo", "w\u00F6rld"}},
      {"\\w inside a class", "[\\w-]+", {.regex = true}, "\u00E9-t\u00E9 !", {"\u00E9-t\u00E9"}},
      {"\\d takes other scripts' digits", "\\d+", {.regex = true}, "x\u0663\u0664 12", {"\u0663\u0664", "12"}},
      {"\\p{Greek}", "\\p{Greek}+", {.regex = true}, "abc \u03B1\u03B2\u03B3", {"\u03B1\u03B2\u03B3"}},
      {"named group with (?<", "(?<word>ab)c", {.regex = true}, "abc", {"abc"}},
      {"start of line", "^foo", {.regex = true}, "foo foo", {"foo"}},
      {"end of line", "bar$", {.regex = true}, "bar bar", {"bar"}},
      {"a line break never matches", "a\\nb", {.regex = true}, "a b", {}},
      {"empty matches dropped", "a*", {.regex = true}, "bbb", {}},
      {"regex whole word keeps ASCII \\b", "caf", {.regex = true, .whole = true}, "caf\u00E9", {"caf"}},
  };
  for (const auto& row : rows) {
    auto matcher = search_matcher(query_of(row.pattern, row.switches));
    // Stops at a pattern that fails to compile, since the matcher is dereferenced on the next
    // line.
    ASSERT_TRUE(matcher) << row.name << ": " << matcher.error().message();
    EXPECT_EQ(matched(*matcher, row.line), row.expected) << row.name;
  }
}

TEST(SearchMatcher, RefusedPatterns) {
  struct Row {
    const char* name;
    std::string pattern;
    Switches switches;
    // Compared as a prefix, because several of the refusals end in wording that comes from RE2.
    std::string message_start;
  };
  const std::string invalid = "invalid input: invalid regular expression: ";
  // An empty regex is refused even with the whole switch on, where a wrapped pattern would no
  // longer be empty. "a)|(b" is unbalanced by itself, yet putting it inside a group would balance
  // it and change its meaning, so it must be refused as written. "\C" matches a single byte in RE2
  // and could cut a UTF-8 character in two. The nested repeats ask for 100 * 100 * 100 * 100, or
  // 100 million, copies of a class.
  const Row rows[] = {
      {"empty literal", "", {}, "invalid input: search pattern is empty"},
      {"empty regex", "", {.regex = true, .whole = true}, "invalid input: search pattern is empty"},
      {"unclosed group", "(", {.regex = true}, invalid + "missing )"},
      {"look-ahead", "a(?=b)", {.regex = true}, invalid},
      {"look-behind", "(?<=a)b", {.regex = true}, invalid},
      {"negative look-behind", "(?<!a)b", {.regex = true}, invalid},
      {"back-reference", "(a)\\1", {.regex = true}, invalid + "invalid escape sequence"},
      {"\\C splits characters", "a\\Cb", {.regex = true}, invalid + "invalid escape sequence: \\C"},
      {"\\C inside a class", "[\\C]", {.regex = true}, invalid + "invalid escape sequence: \\C"},
      {"wrap cannot join two halves", "a)|(b", {.regex = true, .whole = true}, invalid},
      {"too large", "((((\\pL{100}){100}){100}){100})", {.regex = true}, invalid},
  };
  for (const auto& row : rows) {
    auto matcher = search_matcher(query_of(row.pattern, row.switches));
    ASSERT_FALSE(matcher) << row.name;
    // Each refusal is an input error, so a bad pattern is told apart from a failure of the search
    // itself.
    EXPECT_EQ(matcher.error().kind(), ErrorKind::InvalidInput) << row.name;
    EXPECT_TRUE(matcher.error().message().starts_with(row.message_start))
        << row.name << ": " << matcher.error().message();
  }
  // Quoted, the same texts are plain literals.
  for (std::string literal : {"(", "a)|(b", "a\\Cb", "(?=b)"}) {
    EXPECT_TRUE(search_matcher(query_of(literal, {.whole = true}))) << literal;
  }
}

TEST(SearchMatcher, CompiledSizeLimit) {
  // A program near the limit compiles; one well past it is refused with RE2's reason.
  auto small = search_matcher(query_of("\\pL{200}", {.regex = true}));
  EXPECT_TRUE(small);
  // Each repeat stays at RE2's maximum count of 1000, so no single one is refused for its count.
  // The four together make the program too large, which is the limit meant here.
  auto large = search_matcher(query_of("\\pL{1000}\\pL{1000}\\pL{1000}\\pL{1000}", {.regex = true}));
  ASSERT_FALSE(large);
  EXPECT_NE(large.error().message().find("pattern too large"), std::string::npos) << large.error().message();
}

// Lines and columns count from 1 and preview_start from 0. Columns, lengths and preview_start
// count UTF-16 units: U+1F600 takes two, so an "x" after it is at column 3 with preview_start 2,
// while after é it is at column 2. The preview reaches up to 60 bytes before the match and 120
// bytes after it.
TEST(SearchFileMatches, LinesColumnsAndPreviews) {
  struct Row {
    const char* name;
    std::string pattern;
    bool regex;
    std::string text;
    std::uint32_t line, column, length;
    std::string preview;
    std::uint32_t preview_start;
  };
  // "HELLO" sits at bytes 100 to 104. The preview starts at 100 - 60 = 40 and is 60 + 5 + 120 =
  // 185 bytes long, with the match at offset 60 in it.
  std::string long_line(300, 'x');
  long_line.replace(100, 5, "HELLO");
  // é takes bytes 0 and 1, so Q is at byte 61 and the cut falls on byte 1. It moves back to 0 and
  // the preview is the whole line. Sixty characters precede Q, hence column 61.
  std::string wide_line = "\u00E9" + std::string(59, 'a') + "Q";  // the 60-byte cut lands inside é
  // The match ends at byte 1, so the cut falls on byte 121. The euro sign fills bytes 120 to 122,
  // so the cut moves forward to 123 and only the "z" is left out.
  std::string tail_cut = "Q" + std::string(119, 'b') + "\u20AC" + "z";   // the 120-byte cut inside €
  const Row rows[] = {
      {"CRLF line", "a", false, "a\r\nb\r\n", 1, 1, 1, "a", 0},
      {"CRLF second line", "b", false, "a\r\nb\r\n", 2, 1, 1, "b", 0},
      {"LF line", "b", false, "a\nxb\n", 2, 2, 1, "xb", 1},
      {"lone CR stays in the line", "b", false, "a\rb\n", 1, 3, 1, "a\rb", 2},
      {"CR at the very end is text", "a", false, "x\na\r", 2, 1, 1, "a", 0},
      {"bar$ before CRLF", "bar$", true, "foo bar\r\nbar x\r\n", 1, 5, 3, "foo bar", 4},
      {"astral before the match", "x", false, "\U0001F600x", 1, 3, 1, "\U0001F600x", 2},
      {"accented before the match", "x", false, "\u00E9x", 1, 2, 1, "\u00E9x", 1},
      {"astral match length", "\U0001F600", false, "a\U0001F600", 1, 2, 2, "a\U0001F600", 1},
      {"300-character line", "HELLO", false, long_line, 1, 101, 5, long_line.substr(40, 185), 60},
      {"cut moves back to a character start", "Q", false, wide_line, 1, 61, 1, wide_line, 60},
      {"cut moves forward to a character end", "Q", false, tail_cut, 1, 1, 1, tail_cut.substr(0, 123), 0},
      {"no line after the last LF", "^$", true, "a\n\nb\n", 0, 0, 0, "", 0},
  };
  for (const auto& row : rows) {
    // The matcher is case sensitive for the whole table, so "Q" or "x" can match only the one
    // character each row placed.
    auto matcher = search_matcher(query_of(row.pattern, {.regex = row.regex, .case_sensitive = true}));
    ASSERT_TRUE(matcher) << row.name;
    auto found = search_file_matches(*matcher, row.text, 100);
    if (row.line == 0) {
      EXPECT_TRUE(found.empty()) << row.name;
      continue;
    }
    // The fields below are read from found[0], so a wrong count has to stop the test first.
    ASSERT_EQ(found.size(), 1u) << row.name;
    EXPECT_EQ(found[0].line, row.line) << row.name;
    EXPECT_EQ(found[0].column, row.column) << row.name;
    EXPECT_EQ(found[0].length, row.length) << row.name;
    EXPECT_EQ(found[0].preview, row.preview) << row.name;
    EXPECT_EQ(found[0].preview_start, row.preview_start) << row.name;
  }
}

TEST(SearchFileMatches, RoomAndSeveralMatchesPerLine) {
  auto matcher = search_matcher(query_of("ab", {}));
  ASSERT_TRUE(matcher);
  auto all = search_file_matches(*matcher, "ab ab\nxx\nAB\n", 100);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].line, 1u);
  EXPECT_EQ(all[1].line, 1u);
  EXPECT_EQ(all[1].column, 4u);
  EXPECT_EQ(all[2].line, 3u);
  EXPECT_EQ(search_file_matches(*matcher, "ab ab\nxx\nAB\n", 2).size(), 2u);
  EXPECT_TRUE(search_file_matches(*matcher, "ab", 0).empty());
  EXPECT_TRUE(search_file_matches(*matcher, "", 10).empty());
}

TEST(SearchFileMatches, BufferSpeedUpAgreesWithLineByLine) {
  // Patterns that reach across lines in the whole text must still give each line's own matches.
  const std::string text = "alpha\r\nbeta gamma\nend\r\nx\n\na$b\nlast";
  // Each pattern behaves differently on the whole text than on one line. "a\s*b" could run from
  // the end of "alpha" over the line break into "beta", and "[^x]+" could swallow several lines.
  // "\A", "\z" and "(?-m)^" would be tied to the ends of the text, although each line must count
  // as a text of its own. "\s" would match the line breaks themselves.
  for (std::string pattern : {"a\\s*b", "a$", "^\\w", "\\Aalpha", "last\\z", "(?-m)^beta", "[^x]+", "a\\n", "\\s"}) {
    auto matcher = search_matcher(query_of(pattern, {.regex = true}));
    ASSERT_TRUE(matcher) << pattern;
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> expected;
    std::size_t pos = 0;
    std::uint32_t line = 1;
    while (pos < text.size()) {  // line by line, by hand
      auto end = text.find('\n', pos);
      // The last line, "last", has no line feed and runs to the end of the text.
      if (end == std::string::npos) end = text.size();
      std::string body = text.substr(pos, end - pos);
      // A carriage return belongs to the line end only when a line feed follows it, so the last
      // line would keep one.
      if (end < text.size() && !body.empty() && body.back() == '\r') body.pop_back();
      // The body is a single line and the search numbers it 1, so the line comes from the loop's
      // own counter. Column and length carry over unchanged.
      for (const auto& m : search_file_matches(*matcher, body, 100)) expected.emplace_back(line, m.column, m.length);
      pos = end + 1;
      ++line;
    }
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> got;
    for (const auto& m : search_file_matches(*matcher, text, 100)) got.emplace_back(m.line, m.column, m.length);
    EXPECT_EQ(got, expected) << pattern;
  }
}

TEST(SearchFileMatches, LiteralWordsAgreeWithTheExpression) {
  // The same alternation in a group takes the expression's own search; both must find the same.
  const std::string text =
      "abc bc\r\nxbcx abcabc\nno\n\xff\xfe bc caf\xc3\xa9\nab\n" + std::string(5000, 'y') + " abc\ncaf\xc3\xa9";
  for (std::string words : {"abc|bc", "bc|abc", "ab|caf\xc3\xa9|zz", "abc", "x|y"}) {
    auto fast = search_matcher(query_of(words, {.regex = true, .case_sensitive = true}));
    auto plain = search_matcher(query_of("(?:" + words + ")", {.regex = true, .case_sensitive = true}));
    ASSERT_TRUE(fast && plain) << words;
    // These two checks keep the comparison meaningful: one matcher must have its word list and the
    // other must not. Otherwise the same search would be compared with itself.
    ASSERT_FALSE(fast->literal_words().empty()) << words;
    ASSERT_TRUE(plain->literal_words().empty()) << words;
    // Room for three stops the search partway, which must leave the same first three matches. The
    // larger room is above the 5002 matches of "x|y", so there nothing is cut.
    for (std::size_t room : {std::size_t{3}, std::size_t{100000}}) {
      auto got = search_file_matches(*fast, text, room);
      auto expected = search_file_matches(*plain, text, room);
      // Equal sizes are required before the loop indexes both results with one counter.
      ASSERT_EQ(got.size(), expected.size()) << words;
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(std::tie(got[i].line, got[i].column, got[i].length, got[i].preview),
                  std::tie(expected[i].line, expected[i].column, expected[i].length, expected[i].preview))
            << words << " #" << i;
      }
    }
  }
}

// The word list exists only when the pattern is a regex, case sensitive, without the whole switch,
// and made of plain non-empty words. Any other pattern still compiles and gives an empty list.
TEST(SearchMatcher, LiteralWordsOnlyForPlainCaseSensitiveAlternations) {
  struct Row {
    std::string pattern;
    Switches switches;
    // Number of words expected in the list; 0 means the pattern does not qualify.
    std::size_t words;
  };
  // Each row after the first breaks one condition. "alpha|" has an empty branch. "a\|b" holds an
  // escaped bar, so it is one literal text and not two words. The row from a to q has 17 words,
  // which is more than the list takes. In the last row the regex switch is off, so the bar is an
  // ordinary character.
  const Row rows[] = {
      {"alpha|gamma", {.regex = true, .case_sensitive = true}, 2},
      {"alpha|gamma", {.regex = true}, 0},
      {"alpha|gamma", {.regex = true, .case_sensitive = true, .whole = true}, 0},
      {"alpha|", {.regex = true, .case_sensitive = true}, 0},
      {"a.b|c", {.regex = true, .case_sensitive = true}, 0},
      {"a\\|b", {.regex = true, .case_sensitive = true}, 0},
      {"a|b|c|d|e|f|g|h|i|j|k|l|m|n|o|p|q", {.regex = true, .case_sensitive = true}, 0},
      {"alpha|gamma", {.case_sensitive = true}, 0},
  };
  for (const auto& row : rows) {
    auto matcher = search_matcher(query_of(row.pattern, row.switches));
    ASSERT_TRUE(matcher) << row.pattern;
    EXPECT_EQ(matcher->literal_words().size(), row.words) << row.pattern;
  }
}

}  // namespace
}  // namespace zuvo::search
