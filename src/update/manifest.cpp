/*
 * Turns the manifest's JSON text into one Release, or into the first error met. The version is
 * settled before the download entry is chosen, so a manifest lacking both reports the version. The
 * url and the signature are then read from that one entry and are not mixed between levels.
 */
#include "update/manifest.hpp"

#include <nlohmann/json.hpp>

#include "common/json_depth.hpp"

namespace zuvo::update {

namespace {

// A value of another type counts as absent: with a numeric "version" and "name" set to "1.4.0",
// the name is used.
std::optional<std::string> text_field(const nlohmann::json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

bool blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos;
}

std::string field_missing(std::string_view field) {
  return "the `" + std::string(field) + "` field was not set on the updater response";
}

}  // namespace

std::expected<Release, std::string> parse_manifest(std::string_view text) {
  auto parsed = json_parse_bounded(text);
  if (!parsed) {
    if (parsed.error() == JsonRefusal::TooDeep) return std::unexpected(json_too_deep("The update manifest").detail());
    return std::unexpected("Could not fetch a valid release JSON from the remote");
  }
  const auto& manifest = *parsed;
  if (!manifest.is_object()) return std::unexpected("Could not fetch a valid release JSON from the remote");

  Release release;
  auto version = text_field(manifest, "version");
  if (!version) version = text_field(manifest, "name");
  if (!version) return std::unexpected(field_missing("version"));
  release.version = *version;
  // Blank notes leave the field unset; other notes keep their surrounding white space.
  if (auto notes = text_field(manifest, "notes"); notes && !blank(*notes)) release.notes = std::move(notes);

  // Points into `parsed` without a copy. A `platforms` that is absent or not an object leaves it
  // at the top level.
  const nlohmann::json* entry = &manifest;
  if (auto platforms = manifest.find("platforms"); platforms != manifest.end() && platforms->is_object()) {
    auto own = platforms->find(kPlatform);
    // Once there is a `platforms` object, a missing entry is an error even when a top-level url
    // exists.
    if (own == platforms->end() || !own->is_object()) {
      return std::unexpected("the platform `" + std::string(kPlatform) +
                             "` was not found on the response `platforms` object");
    }
    entry = &*own;
  }
  auto url = text_field(*entry, "url");
  if (!url) return std::unexpected(field_missing("url"));
  auto signature = text_field(*entry, "signature");
  if (!signature) return std::unexpected(field_missing("signature"));
  release.url = std::move(*url);
  release.signature = std::move(*signature);
  return release;
}

}  // namespace zuvo::update
