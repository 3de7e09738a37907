// Reading an agent's help text: which long options it lists and, where the text names them, which
// values each accepts. Understands the layouts of the common argument libraries (commander's
// "(choices: ...)", clap's "[possible values: ...]" and "Possible values:" blocks, and plain
// "(a, b, c)" groups).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo::agents {

// Option name ("--model") to its values; none when the text names no values for it.
using HelpOptions = std::map<std::string, std::optional<std::vector<std::string>>>;

struct HelpText {
  std::string command;  // as shown in messages: "codex resume --help"
  HelpOptions options;
};

// Without terminal escape sequences (ESC, and "[" ... final byte after it).
std::string strip_terminal_escapes(std::string_view text);

// The options of one help text, read in one pass over its lines; an option listed twice takes its
// last mention.
HelpOptions read_help_options(std::string_view text);

// Adds one entry per current name with the values the description names, then empties both.
void parse_help_choices(HelpOptions& options, std::vector<std::string>& names, std::string& description);

// An ASCII letter followed by ASCII letters, digits, "-" or "_".
bool is_choice_word(std::string_view text);

}  // namespace zuvo::agents
