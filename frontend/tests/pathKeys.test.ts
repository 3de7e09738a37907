import { describe, expect, it } from "vitest";
import { baseName, isInside, parentPath, pathKey, rebasePath, relativePath } from "../src/base/pathKeys";
import { validateNewName, splitTyped } from "../src/explorer/validateName";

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

describe("new names", () => {
  it("fail on the first rule that applies", () => {
    const existing = ["README.md", "src"];
    const cases: [string, string | null, string | null][] = [
      ["   ", null, "A name is required."],
      ["a:b", null, 'Names cannot contain < > : " / \\ | ? *'],
      ["a\u0001", null, 'Names cannot contain < > : " / \\ | ? *'],
      ["notes.", null, "Names cannot end with a dot or space."],
      ["COM1.txt", null, "That name is reserved on Windows."],
      ["readme.md", null, '"readme.md" already exists here.'],
      ["README.md", "Readme.md", null],
      ["new.ts", null, null],
    ];
    for (const [name, current, message] of cases) expect(validateNewName(existing, name, current), name).toBe(message);
  });

  it("split a typed path into folders and a name", () => {
    expect(splitTyped(" src/util\\new.ts ")).toEqual({ folders: ["src", "util"], name: "new.ts" });
  });
});
