// Extension packages for the fixture registry (tests/fixtures/registry): a package built from files,
// and the registry routes that publish it.
import { execFileSync } from "node:child_process";

export const FIXTURE_NAMESPACE = "zuvo-fixtures";

/** Writes a package of `files` (paths under extension/) with Python's zipfile. */
export function writeVsix(path, files) {
  const script = [
    "import json, sys, zipfile",
    "out, files = sys.argv[1], json.loads(sys.argv[2])",
    "with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:",
    "    z.writestr('extension.vsixmanifest', '<PackageManifest/>')",
    "    for name, text in files.items():",
    "        z.writestr('extension/' + name, text)",
  ].join("\n");
  execFileSync("/usr/bin/python3", ["-c", script, path, JSON.stringify(files)]);
  return path;
}

/** The routes under which the registry at `api` offers version 1.0.0 of `name` for install. */
export function publishRoutes(api, name, vsix, displayName) {
  const ns = FIXTURE_NAMESPACE;
  const files = `${api}/${ns}/${name}/1.0.0/file/`;
  const record = { namespace: ns, name, version: "1.0.0", displayName, description: "", targetPlatform: "universal", files: { download: `${files}package.vsix` } };
  return { [`/api/${ns}/${name}/linux-x64`]: [{ json: record }], [`/api/${ns}/${name}/1.0.0/file/package.vsix`]: [{ file: vsix }] };
}
