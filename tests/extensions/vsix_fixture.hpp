// Packages for the installer's tests: a VSIX of a small extension, served by the fake registry
// under a record that names its download and (optionally) its digest.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "archive/zip_builder.hpp"
#include "extensions/fake_registry.hpp"
#include "support/sha256_file.hpp"

namespace zuvo::testing {

struct FixtureExtension {
  std::string publisher;
  std::string name;
  std::string version = "1.0.0";
  nlohmann::json manifest_extra = nlohmann::json::object();
  std::vector<ZipEntry> extra_entries;
  bool publish_digest = true;
  std::string id() const { return publisher + "." + name; }
};

// Writes the package and scripts its record, package and digest routes into `routes`.
inline std::filesystem::path publish(FakeRegistry& registry, nlohmann::json& routes, const FixtureExtension& ext) {
  nlohmann::json manifest = {{"publisher", ext.publisher}, {"name", ext.name}, {"version", ext.version}};
  manifest.update(ext.manifest_extra);
  std::vector<ZipEntry> entries = {{"extension.vsixmanifest", "<PackageManifest/>"},
                                   {"extension/package.json", manifest.dump()},
                                   {"extension/README.md", "# " + ext.name}};
  entries.insert(entries.end(), ext.extra_entries.begin(), ext.extra_entries.end());
  auto file = registry.scratch() / (ext.id() + "-" + ext.version + ".vsix");
  build_zip(file, entries);
  std::string files = registry.api() + "/" + ext.publisher + "/" + ext.name + "/" + ext.version + "/file/";
  nlohmann::json record = {{"namespace", ext.publisher}, {"name", ext.name}, {"version", ext.version},
                           {"targetPlatform", "universal"}, {"files", {{"download", files + "package.vsix"}}}};
  if (ext.publish_digest) record["files"]["sha256"] = files + "package.sha256";
  std::string base = "/api/" + ext.publisher + "/" + ext.name;
  routes[base + "/linux-x64"] = {{{"json", record}}};
  routes[base + "/" + ext.version + "/file/package.vsix"] = {{{"file", file.string()}}};
  routes[base + "/" + ext.version + "/file/package.sha256"] = {
      {{"body", sha256_hex_of_file(file) + "  " + ext.id() + ".vsix\n"}}};
  return file;
}

}  // namespace zuvo::testing
