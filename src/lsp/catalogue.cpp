/*
 * Keeps the known language servers in constant tables and turns a discovered one into JSON. The
 * entries refer to the argument, language and program arrays above them through spans, so those
 * arrays need static storage. Discovery walks the table, copies an entry into a record and adds
 * the program it found.
 */
#include "lsp/catalogue.hpp"

#include "workspace/paths.hpp"

namespace zuvo::lsp {

namespace {

constexpr std::string_view kStdio[] = {"--stdio"};
constexpr std::span<const std::string_view> kNoArgs;

constexpr std::string_view kTypescriptLanguages[] = {"typescript", "javascript"};
constexpr std::string_view kRustLanguages[] = {"rust"};
constexpr std::string_view kPythonLanguages[] = {"python"};
constexpr std::string_view kGoLanguages[] = {"go"};
constexpr std::string_view kCppLanguages[] = {"c", "cpp"};

constexpr ServerCandidate kTypescriptPrograms[] = {{"typescript-language-server", kStdio}};
constexpr ServerCandidate kRustPrograms[] = {{"rust-analyzer", kNoArgs}};
// Each program carries its own arguments, so a fallback may be started differently: pylsp gets
// none, the other two get --stdio.
constexpr ServerCandidate kPythonPrograms[] = {
    {"pyright-langserver", kStdio}, {"basedpyright-langserver", kStdio}, {"pylsp", kNoArgs}};
constexpr ServerCandidate kGoPrograms[] = {{"gopls", kNoArgs}};
constexpr ServerCandidate kCppPrograms[] = {{"clangd", kNoArgs}};

constexpr CatalogueEntry kCatalogue[] = {
    {"typescript", "TypeScript / JavaScript", kTypescriptLanguages, kTypescriptPrograms,
     "npm install -g typescript-language-server typescript", true},
    {"rust", "Rust (rust-analyzer)", kRustLanguages, kRustPrograms, "rustup component add rust-analyzer", false},
    {"python", "Python", kPythonLanguages, kPythonPrograms,
     "npm install -g pyright   (or: sudo apt install python3-pylsp)", true},
    {"go", "Go (gopls)", kGoLanguages, kGoPrograms,
     "sudo apt install gopls   (or: go install golang.org/x/tools/gopls@latest)", false},
    {"cpp", "C / C++ (clangd)", kCppLanguages, kCppPrograms, "sudo apt install clangd", false},
};

}  // namespace

std::span<const CatalogueEntry> catalogue() { return kCatalogue; }

// The pointer refers to the constant table, so it stays valid and must not be freed; an unknown id
// gives null.
const CatalogueEntry* catalogue_entry(std::string_view id) {
  for (const auto& entry : kCatalogue) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

void to_json(nlohmann::ordered_json& out, const LspServer& server) {
  out = nlohmann::ordered_json::object();
  out["id"] = server.id;
  out["name"] = server.name;
  out["languages"] = server.languages;
  // Null when no program was found; the key stays, and the install hint is sent either way.
  out["command"] = server.command ? nlohmann::ordered_json(workspace::path_text(*server.command)) : nullptr;
  out["args"] = server.args;
  out["installHint"] = server.install_hint;
}

}  // namespace zuvo::lsp
