#include "git/untrusted.hpp"

#include <algorithm>

namespace zuvo::git {

namespace {

struct ConfigEntry {
  std::string_view key;
  std::string_view value;
};

// Each NUL-ended entry is the key, then a line feed and the value when it has one.
template <typename Visit>
void for_each_entry(std::string_view entries, Visit visit) {
  while (!entries.empty()) {
    auto end = entries.find('\0');
    auto entry = entries.substr(0, end);
    entries = end == std::string_view::npos ? std::string_view() : entries.substr(end + 1);
    auto newline = entry.find('\n');
    visit(ConfigEntry{entry.substr(0, newline),
                      newline == std::string_view::npos ? std::string_view() : entry.substr(newline + 1)});
  }
}

}  // namespace

std::vector<std::string> config_subsections(std::string_view config_entries, std::string_view section) {
  std::vector<std::string> names;
  for_each_entry(config_entries, [&](const ConfigEntry& entry) {
    auto key = entry.key;
    // git prints section and variable in lower case; the subsection as written.
    if (key.size() <= section.size() || !key.starts_with(section) || key[section.size()] != '.') return;
    key.remove_prefix(section.size() + 1);
    // The subsection may hold dots and "="; the variable is what follows the last dot.
    auto dot = key.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return;
    std::string name(key.substr(0, dot));
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  });
  return names;
}

std::optional<std::string> config_value(std::string_view config_entries, std::string_view key) {
  std::optional<std::string> value;
  for_each_entry(config_entries, [&](const ConfigEntry& entry) {
    if (entry.key == key) value = std::string(entry.value);
  });
  return value;
}

// Every key git documents as running a program, and how an untrusted run keeps it from running:
//   core.fsmonitor, core.hooksPath            overridden (false, /dev/null)
//   core.sshCommand, core.askPass             overridden (false, empty: no askpass at all)
//   core.editor, sequence.editor, core.pager  overridden (":" and "cat"; git's output is a pipe, so
//                                             no pager and no pager.<cmd> starts anyway)
//   credential.helper (and per-address ones)  overridden (empty clears the list)
//   gpg.program, gpg.<fmt>.program,           overridden (false), and every signing and signature
//   gpg.ssh.defaultKeyCommand                 check switched off
//   filter.<f>.clean/smudge/process           overridden (empty, not required) for each <f> named
//   merge.<m>.driver                          overridden for each <m> named: git's own text merge
//   protocol.<name>.allow (ext:: included)    overridden (never), with protocol.allow=never: no
//                                             transport runs, so remote.<r>.uploadpack/receivepack
//                                             (also reset), remote.<r>.vcs helpers, core.gitProxy
//                                             and core.alternateRefsCommand never start
//   diff.external, diff.<d>.command           callers pass --no-ext-diff to every patch they ask for
//   diff.<d>.textconv                         callers pass --no-textconv (blobs are never converted)
//   uploadpack.packObjectsHook                git reads it only from the user's and system's files
//   core.worktree                             checked by the runner: a work tree elsewhere is refused
std::vector<ConfigOverride> untrusted_overrides(std::string_view config_entries) {
  std::vector<ConfigOverride> overrides = {
      {"core.fsmonitor", "false"},
      {"core.hooksPath", "/dev/null"},
      {"core.sshCommand", "false"},
      {"core.askPass", ""},
      {"core.editor", ":"},
      {"sequence.editor", ":"},
      {"core.pager", "cat"},
      {"credential.helper", ""},
      {"gpg.program", "false"},
      {"gpg.openpgp.program", "false"},
      {"gpg.x509.program", "false"},
      {"gpg.ssh.program", "false"},
      {"gpg.ssh.defaultKeyCommand", "false"},
      {"commit.gpgSign", "false"},
      {"tag.gpgSign", "false"},
      {"merge.verifySignatures", "false"},
      {"log.showSignature", "false"},
      {"protocol.allow", "never"},
      {"protocol.ext.allow", "never"},
      {"protocol.file.allow", "never"},
  };
  for (const auto& name : config_subsections(config_entries, "filter")) {
    for (std::string_view variable : {"clean", "smudge", "process"}) {
      overrides.push_back({"filter." + name + "." + std::string(variable), ""});
    }
    overrides.push_back({"filter." + name + ".required", "false"});
  }
  // A merge driver cannot be unset, only replaced: git's own three-way merge stands in for it.
  for (const auto& name : config_subsections(config_entries, "merge")) {
    overrides.push_back({"merge." + name + ".driver", "git merge-file --marker-size=%L %A %O %B"});
  }
  for (const auto& name : config_subsections(config_entries, "protocol")) {
    overrides.push_back({"protocol." + name + ".allow", "never"});
  }
  for (const auto& name : config_subsections(config_entries, "remote")) {
    overrides.push_back({"remote." + name + ".uploadpack", "git-upload-pack"});
    overrides.push_back({"remote." + name + ".receivepack", "git-receive-pack"});
  }
  return overrides;
}

}  // namespace zuvo::git
