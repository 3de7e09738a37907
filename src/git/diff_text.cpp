#include "git/diff_text.hpp"

#include <vector>

#include "common/try.hpp"
#include "common/unicode_text.hpp"
#include "common/utf8.hpp"
#include "git/untrusted.hpp"

namespace zuvo::git {

void to_json(nlohmann::ordered_json& out, const DiffText& diff) {
  out = nlohmann::ordered_json::object();
  out["text"] = diff.text;
  out["truncated"] = diff.truncated;
  out["files"] = diff.files;
}

DiffText truncate_diff(std::string text, std::size_t limit) {
  constexpr std::string_view kHeader = "diff --git ";
  DiffText diff;
  for (std::size_t line = 0; line < text.size();) {
    if (std::string_view(text).substr(line).starts_with(kHeader)) ++diff.files;
    auto end = text.find('\n', line);
    if (end == std::string::npos) break;
    line = end + 1;
  }
  if (text.size() <= limit) {
    diff.text = std::move(text);
    return diff;
  }
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  auto line_end = cut == 0 ? std::string::npos : text.rfind('\n', cut - 1);
  text.resize(line_end == std::string::npos ? cut : line_end + 1);
  diff.text = std::move(text);
  diff.truncated = true;
  return diff;
}

Result<DiffText> git_diff_read(const std::filesystem::path& root, bool staged, RepoTrust trust) {
  std::vector<std::string> args = {"diff", "--no-color", std::string(kNoExtDiff)};
  if (trust == RepoTrust::Untrusted) args.emplace_back(kNoTextconv);
  if (staged) args.emplace_back("--staged");
  auto output = TRY(run_git(root, args, trust));
  // No fallback text here: git's standard error, trimmed, even when empty.
  if (output.status != 0) return fail(CommandError::git(trimmed_text(output.stderr_bytes)));
  return truncate_diff(repair_utf8(output.stdout_bytes), kDiffTextLimit);
}

}  // namespace zuvo::git
