import { describe, expect, it } from "vitest";
import { fileMatches } from "../../src/base/glob";
import { openByDefault, openChoices, setFileOpener } from "../../src/documents/fileOpeners";
import { customEditorChoices } from "../../src/exthost/customEditors";

// Which custom editors a file is offered, by the editors' file name patterns and priorities.

describe("file name patterns", () => {
  it.each([
    ["*.fruit", "/w/basket.fruit", true],
    ["*.fruit", "/w/basket.FRUIT", true],
    ["*.fruit", "/w/basket.fruit.bak", false],
    ["*.{png,jpg}", "/w/a.jpg", true],
    ["*.{png,jpg}", "/w/a.gif", false],
    ["data?.csv", "/w/data1.csv", true],
    ["data?.csv", "/w/data12.csv", false],
    ["[ab].txt", "/w/b.txt", true],
    ["[!ab].txt", "/w/b.txt", false],
    ["**/config/*.json", "/w/x/config/a.json", true],
    ["config/*.json", "/w/x/config/a.json", true],
    ["config/*.json", "/w/x/config/deep/a.json", false],
    ["a.b", "/w/aXb", false],
    ["(x)+", "/w/(x)+", true],
  ])("%s against %s is %s", (pattern, path, expected) => {
    expect(fileMatches(pattern, path)).toBe(expected);
  });
});

const extensions = [
  {
    id: "pub.fruit",
    manifest: {
      contributes: {
        customEditors: [
          { viewType: "fruit.editor", displayName: "Fruit Editor", selector: [{ filenamePattern: "*.fruit" }] },
          { viewType: "fruit.preview", displayName: "Fruit Preview", selector: [{ filenamePattern: "*.fruit" }], priority: "option" },
          { viewType: "fruit.broken", selector: "*.fruit" },
          { displayName: "No type", selector: [{ filenamePattern: "*" }] },
        ],
      },
    },
  },
  { id: "pub.other", manifest: { contributes: { customEditors: [{ viewType: "fruit.editor", selector: [{ filenamePattern: "*" }] }, { viewType: "any.hex", selector: [{ filenamePattern: "*.bin" }, { filenamePattern: "*.fruit" }] }] } } },
  { id: "pub.none", manifest: null },
];

describe("custom editors", () => {
  it("offers each matching editor once, the first to declare a type winning, default unless its priority is option", () => {
    expect(customEditorChoices(extensions, "/w/basket.fruit")).toEqual([
      { id: "fruit.editor", label: "Fruit Editor", isDefault: true, extensionId: "pub.fruit" },
      { id: "fruit.preview", label: "Fruit Preview", isDefault: false, extensionId: "pub.fruit" },
      { id: "any.hex", label: "any.hex", isDefault: true, extensionId: "pub.other" },
    ]);
    expect(customEditorChoices(extensions, "/w/notes.txt")).toEqual([{ id: "fruit.editor", label: "fruit.editor", isDefault: true, extensionId: "pub.other" }]);
  });

  it("a file opens through the opener only when a default choice exists", () => {
    const opened: string[] = [];
    const remove = setFileOpener({ choices: (path) => customEditorChoices(extensions.slice(0, 1), path), open: (id, path) => void opened.push(`${id} ${path}`) });
    expect(openByDefault("/w/a.fruit")).toBe(true);
    expect(openByDefault("/w/a.txt")).toBe(false);
    expect(opened).toEqual(["fruit.editor /w/a.fruit"]);
    remove();
    expect(openChoices("/w/a.fruit")).toEqual([]);
    expect(openByDefault("/w/a.fruit")).toBe(false);
  });
});
