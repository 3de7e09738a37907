// @vitest-environment node
import { describe, expect, it } from "vitest";
import { parseInline, parseMarkdown } from "../../src/chat/markdown";

describe("parseMarkdown", () => {
  it("splits the blocks agents write", () => {
    const text = "# Title\n\nFirst line\nsecond line\n\n- one\n- two\n1. a\n2) b\n\n```ts\nconst x = 1;\n\nlet y;\n```\n> quoted\n> more\n---\nend";
    expect(parseMarkdown(text)).toEqual([
      { t: "h", level: 1, children: [{ t: "text", text: "Title" }] },
      { t: "p", children: [{ t: "text", text: "First line\nsecond line" }] },
      { t: "list", ordered: false, items: [[{ t: "text", text: "one" }], [{ t: "text", text: "two" }]] },
      { t: "list", ordered: true, items: [[{ t: "text", text: "a" }], [{ t: "text", text: "b" }]] },
      { t: "code", lang: "ts", text: "const x = 1;\n\nlet y;" },
      { t: "quote", children: [{ t: "text", text: "quoted\nmore" }] },
      { t: "rule" },
      { t: "p", children: [{ t: "text", text: "end" }] },
    ]);
  });

  it("keeps an unclosed fence open to the end, as a streaming reply has it", () => {
    expect(parseMarkdown("```\nline 1\nline 2")).toEqual([{ t: "code", lang: "", text: "line 1\nline 2" }]);
  });

  it("leaves markup in the text as text", () => {
    const hostile = '<img src=x onerror="alert(1)"> and <script>alert(2)</script>';
    expect(parseMarkdown(hostile)).toEqual([{ t: "p", children: [{ t: "text", text: hostile }] }]);
  });
});

describe("parseInline", () => {
  const cases: [string, unknown][] = [
    ["`a*b*`", [{ t: "code", text: "a*b*" }]],
    ["`` `x` ``", [{ t: "code", text: "`x`" }]],
    ["**bold** and *it*", [{ t: "strong", children: [{ t: "text", text: "bold" }] }, { t: "text", text: " and " }, { t: "em", children: [{ t: "text", text: "it" }] }]],
    ["snake_case_name", [{ t: "text", text: "snake_case_name" }]],
    ["~~gone~~", [{ t: "strike", children: [{ t: "text", text: "gone" }] }]],
    ["a * b", [{ t: "text", text: "a * b" }]],
    ["[docs](https://x.org/a \"T\")", [{ t: "link", href: "https://x.org/a", children: [{ t: "text", text: "docs" }] }]],
    ["[bad](javascript:alert(1))", [{ t: "text", text: "bad" }, { t: "text", text: ")" }]],
    ["see https://x.org/p.", [{ t: "text", text: "see " }, { t: "link", href: "https://x.org/p", children: [{ t: "text", text: "https://x.org/p" }] }, { t: "text", text: "." }]],
  ];
  it.each(cases)("%s", (source, expected) => {
    expect(parseInline(source)).toEqual(expected);
  });
});
