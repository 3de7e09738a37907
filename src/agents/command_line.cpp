/*
 * Builds an agent's argument list in one pass: texts are cleaned first, then model, name, effort
 * and mode options are appended, and the start or resume part comes last. A new start ends with
 * its message, while a resume may put words in front of the options already collected. Every
 * refusal travels back as a failed Result, so a caller gets either a complete list or none at all.
 * The finished list is weighed as a whole, because limits on single texts don't bound their sum.
 */
#include "agents/command_line.hpp"

#include <algorithm>

#include "agents/conversation_id.hpp"
#include "chat_files/model_name.hpp"
#include "common/text.hpp"
#include "common/unicode_text.hpp"
#include "common/utf8.hpp"
#include "db/settings_keys.hpp"

namespace zuvo::agents {

namespace {

CommandError refuse(std::string text) { return CommandError::invalid_input(std::move(text)); }

std::string named(const AgentCatalogueEntry& entry, std::string_view rest) {
  return std::string(entry.name) + std::string(rest);
}

std::string flag_value(std::string_view flag, std::string_view value) {
  std::string out(flag);
  out += '=';
  out += value;
  return out;
}

// Takes in the C0 range except tab and LF, then DEL and the C1 range (127 to 159). CR counts as
// disallowed, so line ends have to be converted before this test.
bool disallowed_control(char32_t c) { return (c < 32 && c != '\t' && c != '\n') || (c >= 127 && c <= 159); }

void prepend(std::vector<std::string>& args, std::vector<std::string> front) {
  args.insert(args.begin(), std::make_move_iterator(front.begin()), std::make_move_iterator(front.end()));
}

// Also tells the two resume styles apart: an option such as "--x" is joined to its value with "=",
// a bare word stands as an argument of its own.
bool is_flag(std::string_view text) { return !text.empty() && text.front() == '-'; }

// What a resume or a copy adds to the options built so far.
Status add_resume_args(const AgentCatalogueEntry& entry, const AgentCommandOptions& options,
                       const std::optional<std::string>& brief, std::vector<std::string>& args) {
  // On a resume the brief travels only through its own flag; an agent without one gets no brief
  // here, and the caller raises no error for it.
  if (brief && entry.brief_flag) args.push_back(flag_value(*entry.brief_flag, *brief));
  if (entry.resume_by_id_flag && options.conversation_id) {
    auto flag = *entry.resume_by_id_flag;
    if (is_flag(flag)) {
      args.push_back(flag_value(flag, *options.conversation_id));
      if (options.fork && entry.fork_flag) {
        args.emplace_back(*entry.fork_flag);
        if (entry.session_id_flag && options.fork_session_id) {
          args.push_back(flag_value(*entry.session_id_flag, *options.fork_session_id));
        }
      }
    } else {
      // A bare word must precede the options: with "--m=a" already collected, word "w" and id U,
      // the list becomes "w", U, "--m=a".
      prepend(args, {std::string(flag), *options.conversation_id});
    }
    return {};
  }
  // Reached only when no conversation id is given, since the caller has already refused an id for
  // an agent that cannot resume by id.
  if (!entry.resume_last_args) return fail(refuse(named(entry, " has no documented resume flag")));
  std::vector<std::string> last(entry.resume_last_args->begin(), entry.resume_last_args->end());
  if (!last.empty() && !is_flag(last.front())) {
    prepend(args, std::move(last));
  } else {
    args.insert(args.end(), last.begin(), last.end());
  }
  return {};
}

}  // namespace

Result<std::optional<std::string>> clean_launch_text(std::string_view label, const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::u32string chars;
  auto decoded = to_u32(*text);
  chars.reserve(decoded.size());
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    // CR LF and a lone CR both become one LF: "a\r\nb\rc" turns into "a\nb\nc". Skipping the LF
    // after a CR keeps a single line end from becoming two.
    if (decoded[i] == '\r') {
      chars.push_back('\n');
      if (i + 1 < decoded.size() && decoded[i + 1] == '\n') ++i;
    } else {
      chars.push_back(decoded[i]);
    }
  }
  auto trimmed = trim(chars);
  if (trimmed.empty()) return std::nullopt;
  // The limit counts code points after trimming, not bytes, so surrounding white space never
  // causes a refusal.
  if (trimmed.size() > kLaunchTextMaxChars) {
    return fail(refuse(std::string(label) + " is longer than " + std::to_string(kLaunchTextMaxChars) + " characters"));
  }
  if (std::any_of(trimmed.begin(), trimmed.end(), disallowed_control)) {
    return fail(refuse(std::string(label) + " contains control characters"));
  }
  return to_utf8(trimmed);
}

std::string prompt_argument(std::string_view message) {
  auto chars = to_u32(message);
  // An empty message also counts as one word, because none_of is true for an empty range. So "fix"
  // becomes " fix" and "-v now" becomes " -v now", while "fix it" stays as it is.
  bool one_word = std::none_of(chars.begin(), chars.end(), is_white_space);
  if (is_flag(message) || one_word) return " " + std::string(message);
  return std::string(message);
}

std::size_t command_line_weight(const std::vector<std::string>& args) {
  std::size_t weight = 0;
  for (const auto& arg : args) {
    // A code point above U+FFFF needs a surrogate pair and counts twice: "ab" weighs 2 + 3 = 5,
    // and a single emoji such as U+1F600 also weighs 2 + 3 = 5.
    for (char32_t c : code_points(arg)) weight += c > 0xFFFF ? 2 : 1;
    weight += 3;
  }
  return weight;
}

Result<std::vector<std::string>> agent_command_args(const AgentCatalogueEntry& entry,
                                                    const AgentCommandOptions& options) {
  auto brief = clean_launch_text("The brief", options.brief);
  if (!brief) return fail(brief.error());
  auto task = clean_launch_text("The task", options.task);
  if (!task) return fail(task.error());
  auto name = clean_launch_text("The name", options.name);
  if (!name) return fail(name.error());

  std::vector<std::string> args;
  if (options.model) {
    auto model = trimmed_text(*options.model);
    // A blank model counts as not set, so it is not refused even when the agent has no model flag.
    if (!model.empty()) {
      if (!chat_files::valid_model_name(model)) return fail(refuse("not a model name: " + quoted_text(model)));
      if (!entry.model_flag) return fail(refuse(named(entry, " has no documented model flag")));
      args.push_back(flag_value(*entry.model_flag, model));
    }
  }
  // A name is dropped quietly when the agent has no flag for it, unlike model, effort and mode,
  // which are refused.
  if (entry.name_flag && *name) args.push_back(flag_value(*entry.name_flag, **name));
  if (options.effort) {
    if (!entry.effort_prefix) return fail(refuse(named(entry, " has no reasoning-effort setting ZUVO can pass")));
    // Nothing is put between prefix and value, so the catalogue's prefix must end with whatever
    // separator the agent expects.
    args.push_back(std::string(*entry.effort_prefix) + std::string(entry.efforts[index_of(*options.effort)]));
  }
  if (options.mode) {
    if (!entry.mode_args) return fail(refuse(named(entry, " has no permission modes ZUVO can set")));
    const auto& mode_args = (*entry.mode_args)[index_of(*options.mode)];
    args.insert(args.end(), mode_args.begin(), mode_args.end());
  }
  // Both ids are checked on new starts as well as resumes, before either can become part of an
  // argument.
  for (const auto* id : {&options.conversation_id, &options.fork_session_id}) {
    if (*id && !is_conversation_id(**id)) return fail(refuse("not a conversation id: " + quoted_text(**id)));
  }

  if (options.fork && !options.resume) return fail(refuse("only a resumed conversation can be copied"));
  if (!options.resume) {
    std::optional<std::string> message;
    if (*brief && entry.brief_flag) {
      args.push_back(flag_value(*entry.brief_flag, **brief));
      message = *task;
    } else if (*brief) {
      // Without a brief flag the brief leads the first message: "Be short" and "Fix it" become one
      // text with an empty line between them.
      message = *task ? **brief + "\n\n" + **task : **brief;
    } else {
      message = *task;
    }
    // Added before the message, so that a positional prompt stays the last argument.
    if (entry.session_id_flag && options.conversation_id) {
      args.push_back(flag_value(*entry.session_id_flag, *options.conversation_id));
    }
    if (message) {
      switch (entry.prompt_mode) {
        case PromptMode::Positional: args.push_back(prompt_argument(*message)); break;
        // Needs no leading space, since the text follows "=" in the same argument. A catalogue row
        // with this mode must have prompt_flag set, because it is dereferenced unchecked.
        case PromptMode::Flag: args.push_back(flag_value(*entry.prompt_flag, *message)); break;
        // Refused only when there is a message; a start without brief and task still succeeds for
        // such an agent.
        case PromptMode::None:
          return fail(refuse(named(entry,
                                   " has no documented way to start an interactive session with a first message; "
                                   "launch it without a brief or task")));
      }
    }
  } else {
    if (options.fork) {
      if (!entry.resume_by_id_flag || !entry.fork_flag) {
        return fail(refuse(named(entry, " cannot copy a conversation from ZUVO")));
      }
      if (!options.conversation_id) return fail(refuse("a copy needs the conversation's id, and ZUVO does not know it"));
    } else if (options.conversation_id && !entry.resume_by_id_flag) {
      return fail(refuse(named(entry, " cannot resume a conversation by id from ZUVO")));
    }
    if (auto added = add_resume_args(entry, options, *brief, args); !added) return fail(added.error());
    if (*task) return fail(refuse(named(entry, " cannot take a task when resuming a conversation")));
  }

  // Kept from the platform where one command line holds at most 32767 UTF-16 units: it bounds
  // what a launch hands an agent the same everywhere.
  if (command_line_weight(args) > kCommandLineMaxWeight) {
    // Two texts of 12000 characters up to U+FFFF weigh about 24000 and fit in 30000, but the same
    // number above U+FFFF weighs about 48000 and ends here.
    return fail(refuse("the brief and task together are too long for a command line"));
  }
  return args;
}

}  // namespace zuvo::agents
