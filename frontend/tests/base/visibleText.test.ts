// @vitest-environment node
import { describe, expect, it } from "vitest";
import { visibleText } from "../../src/base/visibleText";

// Control characters and bidirectional marks in shown names appear as escapes; all else is kept.
describe("visibleText", () => {
  it("shows control and bidirectional formatting characters as escapes", () => {
    const cases: [string, string][] = [
      ["evil\u202Etxt.exe", "evil\\u202Etxt.exe"],
      ["a\u2066b\u2069c\u200Fd\u061C", "a\\u2066b\\u2069c\\u200Fd\\u061C"],
      ["title\u001b]0;x\u0007", "title\\u001B]0;x\\u0007"],
      ["tab\there\nline\u007f\u0085", "tab\\u0009here\\u000Aline\\u007F\\u0085"],
      ["naïve café 日本語 🙂.md", "naïve café 日本語 🙂.md"],
      ["", ""],
    ];
    for (const [name, shown] of cases) expect(visibleText(name), JSON.stringify(name)).toBe(shown);
  });
});
