// @vitest-environment node
import { describe, expect, it } from "vitest";
import { validateNewName, splitTyped } from "../../src/explorer/validateName";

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
