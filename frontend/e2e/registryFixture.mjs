// Extension packages for the fixture registry (tests/fixtures/registry): a package built from files,
// and the registry routes that publish it.
import { execFileSync } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

const ROOT = join(import.meta.dirname, "..", "..");
const ESBUILD = join(ROOT, "exthost", "node_modules", ".bin", "esbuild");

export const FIXTURE_NAMESPACE = "zuvo-fixtures";

/** Writes a package of `files` (paths under extension/) with Python's zipfile. */
export function writeVsix(path, files) {
  const script = [
    "import json, sys, zipfile",
    "out, files = sys.argv[1], json.load(sys.stdin)",
    "with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:",
    "    z.writestr('extension.vsixmanifest', '<PackageManifest/>')",
    "    for name, text in files.items():",
    "        z.writestr('extension/' + name, text)",
  ].join("\n");
  // The files go through standard input: a bundled script is larger than one argument may be.
  execFileSync("/usr/bin/python3", ["-c", script, path], { input: JSON.stringify(files) });
  return path;
}

/** The pinned peer packages of the tests (tests/peers), installed by scripts/setup. */
export const PEERS = fileURLToPath(new URL("../../tests/peers/node_modules/", import.meta.url));

/** Writes a package holding every file below `folder` under extension/, as an npm package re-rooted. */
export function writeVsixOfFolder(path, folder) {
  const script = [
    "import os, sys, zipfile",
    "out, root = sys.argv[1], sys.argv[2]",
    "with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:",
    "    z.writestr('extension.vsixmanifest', '<PackageManifest/>')",
    "    for here, _, names in os.walk(root):",
    "        for name in names:",
    "            full = os.path.join(here, name)",
    "            z.write(full, 'extension/' + os.path.relpath(full, root))",
  ].join("\n");
  execFileSync("/usr/bin/python3", ["-c", script, path, folder]);
  return path;
}

/** Packs the extension in `folder` with @vscode/vsce, as a publisher does, into `out`. */
export function vscePack(folder, out) {
  execFileSync(process.execPath, [`${PEERS}@vscode/vsce/vsce`, "package", "--no-dependencies", "--allow-missing-repository", "--skip-license", "--out", out], { cwd: folder, stdio: "pipe" });
  return out;
}

/** The routes under which the registry at `api` offers version `version` of `ns`.`name` for install. */
export function publishRoutes(api, name, vsix, displayName, { ns = FIXTURE_NAMESPACE, version = "1.0.0" } = {}) {
  const files = `${api}/${ns}/${name}/${version}/file/`;
  const record = { namespace: ns, name, version, displayName, description: "", targetPlatform: "universal", files: { download: `${files}package.vsix` } };
  return { [`/api/${ns}/${name}/linux-x64`]: [{ json: record }], [`/api/${ns}/${name}/${version}/file/package.vsix`]: [{ file: vsix }] };
}

/**
 * Packs tests/fixtures/extensions/<name> into `dir`: its main script bundled with the packages it
 * requires (as extensions ship), `vscode` left to the host.
 */
export function fixtureVsix(dir, name) {
  const folder = join(ROOT, "tests", "fixtures", "extensions", name);
  const manifest = JSON.parse(readFileSync(join(folder, "package.json"), "utf8"));
  const main = manifest.main.replace(/^\.\//, "");
  const files = {};
  for (const file of readdirSync(folder)) if (file !== main) files[file] = readFileSync(join(folder, file), "utf8");
  files[main] = execFileSync(ESBUILD, [join(folder, main), "--bundle", "--platform=node", "--format=cjs", "--external:vscode", "--log-level=error"], { encoding: "utf8", env: { ...process.env, NODE_PATH: join(ROOT, "exthost", "node_modules") } });
  return writeVsix(join(dir, `${FIXTURE_NAMESPACE}.${name}-1.0.0.vsix`), files);
}
