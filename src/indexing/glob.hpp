// Shell-style globs over '/'-separated relative paths, compiled to a small matcher: '*' and '?'
// never cross a '/', "**" as a whole component crosses any number of them, "[...]" classes,
// "{a,b}" alternatives and backslash escapes. Matching is case-sensitive and allocation-free for
// ordinary patterns.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo::indexing {

class Glob {
 public:
  // The compiler's error text on failure, such as "unclosed character class; missing ']'".
  static std::expected<Glob, std::string> compile(std::string_view pattern);

  bool matches(std::string_view path) const;
  const std::string& pattern() const { return pattern_; }

  enum class Op : std::uint8_t { Char, Any, Star, Class, AnyLoop, Split, Match };
  struct Inst {
    Op op;
    std::uint32_t value;  // the code point of Char; the class of Class; the jump target of Split
  };
  struct Range {
    std::uint32_t first, last;
  };
  struct CharClass {
    bool negated = false;
    std::vector<Range> ranges;
    bool contains(std::uint32_t cp) const;
  };
  // One alternative of the pattern with its "{a,b}" groups expanded.
  struct Program {
    std::vector<Inst> insts;
  };

 private:
  // Shapes that need no matcher at all; the remaining ones run the program.
  enum class Shape : std::uint8_t { Program, Everything, Literal, BasenameLiteral, BasenameSuffix, BasenamePrefix };

  bool run(const Program& program, std::string_view text) const;

  std::string pattern_;
  Shape shape_ = Shape::Program;
  std::string literal_;
  bool basename_only_ = false;  // the pattern began with "**/" and has no other '/'
  std::vector<Program> programs_;
  std::vector<CharClass> classes_;
};

// Decodes one code point at `pos` and advances it; a byte that does not start valid UTF-8 becomes a
// value above the Unicode range so that it still compares equal only to itself.
std::uint32_t next_code_point(std::string_view text, std::size_t& pos);

}  // namespace zuvo::indexing
