/*
 * Compiles a glob and matches paths against it. Parser turns the pattern into one token list per
 * alternative; Glob::compile then picks a plain string comparison where the tokens allow it, and
 * otherwise has compile_program turn each list into instructions. Glob::matches does the
 * comparison or hands each program to run, which follows all possible positions at once instead of
 * backtracking. Pattern and path are both decoded by next_code_point, so they agree on what counts
 * as one character.
 */
#include "indexing/glob.hpp"

#include <array>
#include <memory>

#include <fmt/format.h>

#include "common/utf8.hpp"

namespace zuvo::indexing {

// Needs pos below text.size(), since it reads text[pos] unchecked. The stray-byte base is one past
// the last code point, 0x10FFFF, so byte 0xFF becomes 0x1100FF and equals no real character. A
// stray byte advances pos by one, which lets decoding pick up again right after it.
std::uint32_t next_code_point(std::string_view text, std::size_t& pos) {
  constexpr std::uint32_t kStrayByte = 0x110000;
  if (static_cast<unsigned char>(text[pos]) < 0x80) return static_cast<unsigned char>(text[pos++]);
  auto decoded = decode_utf8_at(text, pos);
  std::uint32_t cp = decoded.valid ? decoded.code : kStrayByte + static_cast<unsigned char>(text[pos]);
  pos += decoded.valid ? decoded.length : 1;
  return cp;
}

bool Glob::CharClass::contains(std::uint32_t cp) const {
  bool found = false;
  for (const auto& range : ranges) {
    if (cp >= range.first && cp <= range.last) {
      found = true;
      break;
    }
  }
  // Comparing with negated flips the answer: for "[!a]" and 'b', found is false and negated true,
  // so the class contains 'b'. The '/' is kept out by run, not here.
  return found != negated;
}

namespace {

enum class TokenKind : std::uint8_t { Literal, Any, Star, Class, Everything, RecursivePrefix, RecursiveMid, RecursiveSuffix };

struct Token {
  TokenKind kind;
  std::uint32_t value = 0;  // code point of a literal, index of a class
  std::string bytes;        // a literal's own bytes
};

using Tokens = std::vector<Token>;

// Reads the pattern left to right through the shared position pos_. Class tokens hold indexes into
// the caller's vector, so that vector must stay with the programs built from the tokens.
class Parser {
 public:
  Parser(std::string_view pattern, std::vector<Glob::CharClass>& classes) : text_(pattern), classes_(classes) {}

  // The pattern as the list of its alternatives (one unless it holds "{a,b}").
  std::expected<std::vector<Tokens>, std::string> parse() {
    // Starts with one empty alternative, so an empty pattern gives one empty token list, not an
    // empty result.
    std::vector<Tokens> done{Tokens{}};
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '{') {
        ++pos_;
        auto group = parse_group();
        if (!group) return std::unexpected(group.error());
        std::vector<Tokens> expanded;
        // Checked before the lists are built, so the product stays bounded: ten groups of two give
        // 1024 and pass, an eleventh would give 2048 and fails.
        if (done.size() * group->size() > 1024) return std::unexpected("too many alternatives");
        // Joins each list so far with each alternative of the group: "{a,b}x{c,d}" gives axc, axd,
        // bxc and bxd.
        for (const auto& head : done) {
          for (const auto& tail : *group) {
            Tokens joined = head;
            joined.insert(joined.end(), tail.begin(), tail.end());
            expanded.push_back(std::move(joined));
          }
        }
        done = std::move(expanded);
        continue;
      }
      for (auto& tokens : done) {
        // The same piece is parsed once per alternative, because the meaning of "**" depends on
        // the tokens before it. The position goes back for each list but the last. A class read
        // here is therefore stored once per alternative.
        std::size_t saved = pos_;
        if (auto status = parse_one(tokens, done.size() == 1); !status) return std::unexpected(status.error());
        if (&tokens != &done.back()) pos_ = saved;
      }
    }
    return done;
  }

 private:
  // Starts just after the '{' and consumes the closing '}'. A comma opens a new, empty
  // alternative, so "{a,}" gives "a" and the empty text.
  std::expected<std::vector<Tokens>, std::string> parse_group() {
    std::vector<Tokens> alternatives{Tokens{}};
    while (true) {
      if (pos_ >= text_.size()) return std::unexpected("unclosed alternate group; missing '}'");
      char c = text_[pos_];
      if (c == '{') return std::unexpected("nested alternate groups are not allowed");
      if (c == '}') {
        ++pos_;
        return alternatives;
      }
      if (c == ',') {
        ++pos_;
        alternatives.emplace_back();
        continue;
      }
      if (auto status = parse_one(alternatives.back(), false); !status) return std::unexpected(status.error());
    }
  }

  std::expected<void, std::string> parse_one(Tokens& tokens, bool top_level) {
    char c = text_[pos_];
    if (c == '\\') {
      if (pos_ + 1 >= text_.size()) return std::unexpected("dangling '\\'");
      // Whatever follows the backslash becomes a literal, so "\*" matches a star.
      ++pos_;
      push_literal(tokens);
      return {};
    }
    if (c == '?') {
      ++pos_;
      tokens.push_back({TokenKind::Any});
      return {};
    }
    if (c == '[') return parse_class(tokens);
    if (c == '*') {
      parse_stars(tokens, top_level);
      return {};
    }
    // Outside a group, ',' and '}' have no special meaning and end up here as literals.
    push_literal(tokens);
    return {};
  }

  void push_literal(Tokens& tokens) {
    std::size_t start = pos_;
    std::uint32_t cp = next_code_point(text_, pos_);
    tokens.push_back({TokenKind::Literal, cp, std::string(text_.substr(start, pos_ - start))});
  }

  static bool is_slash(const Token& token) { return token.kind == TokenKind::Literal && token.value == '/'; }

  void parse_stars(Tokens& tokens, bool top_level) {
    std::size_t count = 0;
    while (pos_ < text_.size() && text_[pos_] == '*') ++pos_, ++count;
    // Two or more stars count alike, so "***" reads as "**".
    if (count < 2) {
      tokens.push_back({TokenKind::Star});
      return;
    }
    bool at_end = pos_ == text_.size();
    bool before_slash = !at_end && text_[pos_] == '/';
    bool at_start = top_level && tokens.empty();
    bool after_slash = !tokens.empty() && is_slash(tokens.back());
    if (at_start && at_end) {
      tokens.push_back({TokenKind::Everything});
    } else if (at_start && before_slash) {
      ++pos_;
      tokens.push_back({TokenKind::RecursivePrefix});
    } else if (after_slash && at_end) {
      // Replaces the '/' literal already pushed, because the recursive kinds emit that slash
      // themselves; keeping both would demand two slashes.
      tokens.back() = {TokenKind::RecursiveSuffix};
    } else if (after_slash && before_slash) {
      ++pos_;
      tokens.back() = {TokenKind::RecursiveMid};
    } else {
      // A "**" that is not a whole component, as in "a**b", acts as a single star and stays within
      // one name.
      tokens.push_back({TokenKind::Star});
    }
  }

  std::expected<void, std::string> parse_class(Tokens& tokens) {
    ++pos_;  // '['
    Glob::CharClass chars;
    if (pos_ < text_.size() && (text_[pos_] == '!' || text_[pos_] == '^')) {
      chars.negated = true;
      ++pos_;
    }
    // A ']' in first place, also after '!' or '^', is a member and not the end: "[]a]" matches ']'
    // or 'a'.
    bool first = true;
    while (true) {
      if (pos_ >= text_.size()) return std::unexpected("unclosed character class; missing ']'");
      if (text_[pos_] == ']' && !first) {
        ++pos_;
        break;
      }
      first = false;
      std::size_t start = pos_;
      std::uint32_t low = next_code_point(text_, pos_);
      std::uint32_t high = low;
      // A '-' just before the closing ']' is a plain member, so "[a-]" holds 'a' and '-', while
      // "[a-c]" is a range.
      if (pos_ + 1 < text_.size() && text_[pos_] == '-' && text_[pos_ + 1] != ']') {
        ++pos_;
        std::size_t end_start = pos_;
        high = next_code_point(text_, pos_);
        if (high < low) {
          return std::unexpected(fmt::format("invalid range; '{}' > '{}'", text_.substr(start, 1),
                                             text_.substr(end_start, pos_ - end_start)));
        }
      }
      chars.ranges.push_back({low, high});
    }
    classes_.push_back(std::move(chars));
    tokens.push_back({TokenKind::Class, static_cast<std::uint32_t>(classes_.size() - 1)});
    return {};
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::vector<Glob::CharClass>& classes_;
};

// Lays the tokens out as instructions in which a position leads to the next one, and Split also
// leads to the position in its value.
Glob::Program compile_program(const Tokens& tokens) {
  using Op = Glob::Op;
  Glob::Program program;
  auto& out = program.insts;
  auto here = [&] { return static_cast<std::uint32_t>(out.size()); };
  for (const auto& token : tokens) {
    switch (token.kind) {
      case TokenKind::Literal: out.push_back({Op::Char, token.value}); break;
      case TokenKind::Any: out.push_back({Op::Any, 0}); break;
      case TokenKind::Star: out.push_back({Op::Star, 0}); break;
      case TokenKind::Class: out.push_back({Op::Class, token.value}); break;
      case TokenKind::Everything: out.push_back({Op::AnyLoop, 0}); break;
      case TokenKind::RecursivePrefix:  // "" or "anything/"
        out.push_back({Op::Split, here() + 3});
        out.push_back({Op::AnyLoop, 0});
        out.push_back({Op::Char, '/'});
        break;
      case TokenKind::RecursiveMid:  // "/" or "/anything/"
        out.push_back({Op::Char, '/'});
        out.push_back({Op::Split, here() + 3});
        out.push_back({Op::AnyLoop, 0});
        out.push_back({Op::Char, '/'});
        break;
      case TokenKind::RecursiveSuffix:  // "/anything"
        out.push_back({Op::Char, '/'});
        out.push_back({Op::AnyLoop, 0});
        break;
    }
  }
  // Match must stay the last instruction, because run takes the final position as the sign of
  // success.
  out.push_back({Op::Match, 0});
  return program;
}

bool all_literal(Tokens::const_iterator begin, Tokens::const_iterator end, bool allow_slash) {
  for (auto it = begin; it != end; ++it) {
    if (it->kind != TokenKind::Literal || (!allow_slash && it->value == '/')) return false;
  }
  return true;
}

// Joins the original bytes and not the decoded values, so the result can be compared with a path
// directly, stray bytes included.
std::string literal_text(Tokens::const_iterator begin, Tokens::const_iterator end) {
  std::string text;
  for (auto it = begin; it != end; ++it) text += it->bytes;
  return text;
}

// Bit sets of program positions; small programs stay on the stack.
class StateSet {
 public:
  // One bit per position, rounded up to whole words: 65 states take 2 words. The eight inline
  // words cover 512 states; a larger program allocates.
  explicit StateSet(std::size_t states) : words_((states + 63) / 64) {
    if (words_ > inline_.size()) heap_ = std::make_unique<std::uint64_t[]>(words_);
    clear();
  }
  std::uint64_t* data() { return heap_ ? heap_.get() : inline_.data(); }
  void clear() { std::fill_n(data(), words_, 0); }
  bool test(std::uint32_t i) { return (data()[i / 64] >> (i % 64)) & 1; }
  void set(std::uint32_t i) { data()[i / 64] |= std::uint64_t{1} << (i % 64); }
  bool empty() {
    for (std::size_t i = 0; i < words_; ++i) {
      if (data()[i]) return false;
    }
    return true;
  }
  // Leaves words_ alone, so both sets must be made for the same number of states.
  void swap(StateSet& other) {
    std::swap(inline_, other.inline_);
    std::swap(heap_, other.heap_);
  }

 private:
  std::size_t words_;
  std::array<std::uint64_t, 8> inline_{};
  std::unique_ptr<std::uint64_t[]> heap_;
};

// Adds a position and each one reachable from it without consuming a character: a star or loop may
// match nothing, so the position after it is added too. The test at the top ends the recursion at
// positions already in the set.
void add_state(const Glob::Program& program, StateSet& set, std::uint32_t pc) {
  if (set.test(pc)) return;
  set.set(pc);
  const auto& inst = program.insts[pc];
  switch (inst.op) {
    case Glob::Op::Star:
    case Glob::Op::AnyLoop: add_state(program, set, pc + 1); break;
    case Glob::Op::Split:
      add_state(program, set, pc + 1);
      add_state(program, set, inst.value);
      break;
    default: break;
  }
}

}  // namespace

std::expected<Glob, std::string> Glob::compile(std::string_view pattern) {
  Glob glob;
  glob.pattern_ = std::string(pattern);
  Parser parser(pattern, glob.classes_);
  auto alternatives = parser.parse();
  if (!alternatives) return std::unexpected(alternatives.error());

  // Shortcuts apply to a single alternative; a pattern that expands to several runs one program
  // for each.
  if (alternatives->size() == 1) {
    const Tokens& tokens = alternatives->front();
    if (tokens.size() == 1 && tokens[0].kind == TokenKind::Everything) {
      glob.shape_ = Shape::Everything;
      return glob;
    }
    if (all_literal(tokens.begin(), tokens.end(), true)) {
      glob.shape_ = Shape::Literal;
      glob.literal_ = literal_text(tokens.begin(), tokens.end());
      return glob;
    }
    if (!tokens.empty() && tokens[0].kind == TokenKind::RecursivePrefix) {
      // Neither '*', '?' nor a class matches '/', so with no slash and no "**" after the prefix,
      // the rest can only match the last component, and matches can drop the folders.
      bool rest_is_one_name = true;
      for (auto it = tokens.begin() + 1; it != tokens.end(); ++it) {
        bool recursive = it->kind == TokenKind::Everything || it->kind == TokenKind::RecursivePrefix ||
                         it->kind == TokenKind::RecursiveMid || it->kind == TokenKind::RecursiveSuffix;
        if (recursive || (it->kind == TokenKind::Literal && it->value == '/')) rest_is_one_name = false;
      }
      if (rest_is_one_name) {
        glob.basename_only_ = true;
        auto begin = tokens.begin() + 1;
        auto end = tokens.end();
        if (all_literal(begin, end, false)) {
          glob.shape_ = Shape::BasenameLiteral;
          glob.literal_ = literal_text(begin, end);
          return glob;
        }
        if (begin != end && begin->kind == TokenKind::Star && all_literal(begin + 1, end, false)) {
          glob.shape_ = Shape::BasenameSuffix;
          glob.literal_ = literal_text(begin + 1, end);
          return glob;
        }
        if (begin != end && (end - 1)->kind == TokenKind::Star && all_literal(begin, end - 1, false)) {
          glob.shape_ = Shape::BasenamePrefix;
          glob.literal_ = literal_text(begin, end - 1);
          return glob;
        }
        glob.programs_.push_back(compile_program(Tokens(begin, end)));
        return glob;
      }
    }
  }
  for (const auto& tokens : *alternatives) glob.programs_.push_back(compile_program(tokens));
  return glob;
}

bool Glob::matches(std::string_view path) const {
  std::string_view text = path;
  if (basename_only_) {
    auto slash = path.rfind('/');
    if (slash != std::string_view::npos) text = path.substr(slash + 1);
  }
  switch (shape_) {
    case Shape::Everything: return true;
    case Shape::Literal:
    case Shape::BasenameLiteral: return text == literal_;
    case Shape::BasenameSuffix: return text.ends_with(literal_);
    case Shape::BasenamePrefix: return text.starts_with(literal_);
    case Shape::Program: break;
  }
  for (const auto& program : programs_) {
    if (run(program, text)) return true;
  }
  return false;
}

// Keeps the set of positions the text so far can have reached and moves it on one character at a
// time, so the work is bounded by text length times program size. For "*.c" on "a.c" the positions
// are 0 star, 1 '.', 2 'c', 3 Match: the set goes {0,1}, {0,1}, {0,1,2}, {0,1,3}, and 3 at the end
// means a match.
bool Glob::run(const Program& program, std::string_view text) const {
  const std::size_t states = program.insts.size();
  StateSet current(states);
  StateSet next(states);
  add_state(program, current, 0);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::uint32_t cp = next_code_point(text, pos);
    next.clear();
    for (std::uint32_t pc = 0; pc < states; ++pc) {
      if (!current.test(pc)) continue;
      const auto& inst = program.insts[pc];
      switch (inst.op) {
        case Op::Char:
          if (cp == inst.value) add_state(program, next, pc + 1);
          break;
        case Op::Any:
          if (cp != '/') add_state(program, next, pc + 1);
          break;
        case Op::Star:
          // Stays on the star; add_state then brings in the position after it again, so the star
          // can end at any character.
          if (cp != '/') add_state(program, next, pc);
          break;
        case Op::Class:
          if (cp != '/' && classes_[inst.value].contains(cp)) add_state(program, next, pc + 1);
          break;
        case Op::AnyLoop: add_state(program, next, pc); break;
        // Neither consumes a character. Match is dropped if text remains, so a program has to
        // cover the whole text and not just its beginning.
        case Op::Split:
        case Op::Match: break;
      }
    }
    current.swap(next);
    if (current.empty()) return false;
  }
  return current.test(static_cast<std::uint32_t>(states - 1));
}

}  // namespace zuvo::indexing
