#include "memory/preamble.hpp"

#include <algorithm>
#include <tuple>

#include "common/utf8.hpp"
#include "memory/memory_store.hpp"
#include "memory/redaction.hpp"

namespace zuvo::memory {

namespace {

constexpr std::string_view kHeader =
    "Memory from ZUVOFORGE, kept by the user for this work. Verified entries were confirmed by the user or by "
    "ZUVOFORGE's own checks. Unverified entries are what an agent reported earlier and nobody checked: confirm "
    "them before you rely on them.";
constexpr std::uint32_t kReserve = 120;

std::string_view section_title(MemoryKind kind) {
  switch (kind) {
    case MemoryKind::Verified: return "\n\nVerified:";
    case MemoryKind::Note: return "\n\nNotes:";
    case MemoryKind::Guess: return "\n\nUnverified (reported by an agent, not checked):";
  }
  return "";
}

std::string_view scope_label(MemoryScope scope) {
  switch (scope) {
    case MemoryScope::Workspace: return "folder";
    case MemoryScope::Agent: return "teammate";
    case MemoryScope::Mission: return "mission";
  }
  return "";
}

// The entry's text is redacted again on its way to an agent: an entry stored before a redaction
// rule was added may hold what that rule now finds. The rule changes nothing it already redacted.
std::string entry_line(const MemoryEntry& entry) {
  std::string line = "\n- [" + std::string(scope_label(entry.scope)) + "] ";
  for (char c : redact_secrets(entry.text).text) {
    line += c;
    if (c == '\n') line += "  ";
  }
  return line;
}

std::string overflow_note(std::uint32_t n) {
  bool one = n == 1;
  return "\n\n(" + std::to_string(n) + " more entr" + (one ? "y" : "ies") + " did not fit and " +
         (one ? "was" : "were") + " left out.)";
}

}  // namespace

void to_json(nlohmann::ordered_json& out, const MemoryPreamble& preamble) {
  out = nlohmann::ordered_json::object();
  out["text"] = preamble.text ? nlohmann::ordered_json(*preamble.text) : nullptr;
  out["ids"] = preamble.ids;
  out["leftOut"] = preamble.left_out;
}

Result<MemoryPreamble> memory_preamble(db::Connection& connection, const std::optional<std::string>& folder,
                                       std::optional<std::int64_t> profile_id,
                                       const std::optional<std::string>& mission_id, std::uint32_t budget) {
  std::vector<MemoryEntry> entries;
  auto gather = [&](MemoryScope scope, const std::string& scope_id) -> Status {
    auto found = memory_entries_of_scope(connection, scope, scope_id);
    if (!found) return fail(std::move(found.error()));
    for (auto& entry : *found) {
      if (!entry.disabled) entries.push_back(std::move(entry));
    }
    return {};
  };
  if (folder) {
    if (auto read = gather(MemoryScope::Workspace, *folder); !read) return fail(std::move(read.error()));
  }
  if (profile_id) {
    if (auto read = gather(MemoryScope::Agent, std::to_string(*profile_id)); !read) return fail(std::move(read.error()));
  }
  if (mission_id) {
    if (auto read = gather(MemoryScope::Mission, *mission_id); !read) return fail(std::move(read.error()));
  }
  std::ranges::sort(entries, {}, [](const MemoryEntry& entry) { return std::tuple(entry.kind, entry.scope, entry.id); });

  MemoryPreamble preamble;
  std::string text(kHeader);
  std::size_t used = utf8_char_count(text);
  const std::size_t limit = budget < kReserve ? 0 : budget - kReserve;
  std::optional<MemoryKind> section;
  for (const auto& entry : entries) {
    std::string_view title = section != entry.kind ? section_title(entry.kind) : std::string_view();
    auto line = entry_line(entry);
    std::size_t added = utf8_char_count(title) + utf8_char_count(line);
    if (used + added > limit) {
      ++preamble.left_out;
      continue;
    }
    text += title;
    text += line;
    used += added;
    section = entry.kind;
    preamble.ids.push_back(entry.id);
  }
  if (preamble.ids.empty()) return preamble;
  if (preamble.left_out > 0) text += overflow_note(preamble.left_out);
  preamble.text = std::move(text);
  return preamble;
}

}  // namespace zuvo::memory
