import { test } from "node:test";
import assert from "node:assert/strict";
import { Uri, fileUri, globMatches } from "./support/fakeFrontEnd.mjs";

test("file URIs keep POSIX paths byte-exact through text and back", () => {
  const paths = ["/home/a/b.txt", "/tmp/with space/x#1?.md", "/data/100%/ü ✓.ts", "/Case/Sensitive", "/a/b:c/d", "/x/(it's)!*"];
  for (const path of paths) {
    const uri = Uri.file(path);
    assert.equal(uri.fsPath, path, path);
    assert.equal(Uri.parse(uri.toString()).fsPath, path, `${path} through its text`);
    assert.equal(uri.toString(), fileUri(path), `${path} as the workbench writes it`);
  }
  assert.notEqual(Uri.file("/Case").toString(), Uri.file("/case").toString());
});

test("URIs of other schemes keep their parts", () => {
  const cases = [
    ["http://h.localhost:4321/a/b%20c.png?x=1#top", { scheme: "http", authority: "h.localhost:4321", path: "/a/b c.png", query: "x=1", fragment: "top" }],
    ["untitled:Untitled-1", { scheme: "untitled", authority: "", path: "Untitled-1", query: "", fragment: "" }],
    ["mem:/x/y", { scheme: "mem", authority: "", path: "/x/y", query: "", fragment: "" }],
  ];
  for (const [text, parts] of cases) {
    const uri = Uri.parse(text);
    assert.deepEqual({ scheme: uri.scheme, authority: uri.authority, path: uri.path, query: uri.query, fragment: uri.fragment }, parts, text);
    assert.equal(Uri.parse(uri.toString()).toString(), uri.toString(), `${text} is stable`);
  }
  assert.equal(Uri.parse("http://h.localhost:4321/x").toString(), "http://h.localhost:4321/x");
  assert.equal(Uri.joinPath(Uri.file("/ext/dir"), "media", "../icons", "a.png").fsPath, "/ext/dir/icons/a.png");
});

test("glob patterns match relative paths byte-exact", () => {
  const cases = [
    ["**/*.ts", "src/a.ts", true],
    ["**/*.ts", "a.ts", true],
    ["**/*.ts", "src/a.tsx", false],
    ["*.ts", "src/a.ts", false],
    ["src/**", "src/deep/x", true],
    ["**/marker.{cfg,ini}", "a/b/marker.ini", true],
    ["**/marker.{cfg,ini}", "a/b/marker.txt", false],
    ["file?.md", "file1.md", true],
    ["file?.md", "file/.md", false],
    ["[ab].txt", "b.txt", true],
    ["[!ab].txt", "b.txt", false],
    ["**/*.TS", "src/a.ts", false],
    ["a.b", "axb", false],
  ];
  for (const [glob, path, expected] of cases) assert.equal(globMatches(glob, path), expected, `${glob} against ${path}`);
});
