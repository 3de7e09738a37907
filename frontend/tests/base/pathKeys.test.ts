// @vitest-environment node
import { describe, expect, it } from "vitest";
import { baseName, isInside, parentPath, pathKey, rebasePath, relativePath } from "../../src/base/pathKeys";

describe("path keys", () => {
  it("drop trailing separators only, byte for byte, never folding case", () => {
    const cases: [string, string][] = [
      ["/w/src/", "/w/src"],
      ["/w/src///", "/w/src"],
      ["/", "/"],
      ["//", "/"],
      ["/W/Src", "/W/Src"],
      ["/w/a\\b", "/w/a\\b"],
      ["/w/ä/", "/w/ä"],
    ];
    for (const [path, key] of cases) expect(pathKey(path), path).toBe(key);
    expect(pathKey("/w/Readme.md")).not.toBe(pathKey("/w/README.md"));
  });

  it("decide what lies inside a folder by whole segments", () => {
    const cases: [string, string, boolean][] = [
      ["/w/src", "/w/src/", true],
      ["/w/src/a.ts", "/w/src", true],
      ["/w/srcx/a.ts", "/w/src", false],
      ["/w/SRC/a.ts", "/w/src", false],
      ["/w", "/w/src", false],
      ["/anything", "/", true],
    ];
    for (const [path, folder, inside] of cases) expect(isInside(path, folder), `${path} in ${folder}`).toBe(inside);
  });

  it("move paths with their folder and name their parts", () => {
    expect(rebasePath("/w/a/b/c.ts", "/w/a", "/w/z")).toBe("/w/z/b/c.ts");
    expect(rebasePath("/w/a/", "/w/a", "/w/z")).toBe("/w/z");
    expect(relativePath("/w/a/b", "/w/")).toBe("a/b");
    expect(relativePath("/w", "/w")).toBe("");
    expect(relativePath("/x/a", "/w")).toBeNull();
    expect(parentPath("/w/a/")).toBe("/w");
    expect(parentPath("/w")).toBe("/");
    expect(baseName("/w/a.txt/")).toBe("a.txt");
  });
});
