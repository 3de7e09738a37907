// @vitest-environment node
import { describe, expect, it } from "vitest";
import { speakableText } from "../../src/voice/speakable";

describe("speakableText", () => {
  it.each([
    ["a fenced block with its language", "Before\n```ts\nconst a = 1;\n```\nAfter", "Before\n(ts code block)\nAfter"],
    ["a fence without a language", "Look:\n```\nrm -rf build\n```", "Look:\n(code block)"],
    ["an unclosed fence runs to the end", "Run\n```sh\nmake\nmake test", "Run\n(sh code block)"],
    ["images, links and inline code", "See ![the chart](a.png) and [the docs](https://x.org), call `run()`.", "See the chart and the docs, call run()."],
    ["headings, quotes, tasks and bullets", "## Findings\n> quoted\n- [x] done\n* item\n+ other", "Findings\nquoted\ndone\nitem\nother"],
    ["tables", "| file | lines |\n|---|:---:|\n| a.ts | 12 |", "file, lines\na.ts, 12"],
    ["horizontal rules and blank lines", "One\n\n---\n\n\nTwo", "One\nTwo"],
    ["bold and italic", "This is **very** _good_ and *fine*, snake_case_name stays", "This is very good and fine, snake_case_name stays"],
    ["spaces collapse", "  too   many \t spaces  ", "too many spaces"],
  ])("%s", (_case, markdown, spoken) => expect(speakableText(markdown)).toBe(spoken));

  it("cuts a long answer at the last space before 6000 characters when it lies beyond 4800", () => {
    const words = "word ".repeat(1300);
    const spoken = speakableText(words);
    expect(spoken.endsWith("… (the rest is in the conversation)")).toBe(true);
    expect(spoken.length).toBeLessThanOrEqual(6000 + 35);
    expect(spoken.slice(0, -35).endsWith("word")).toBe(true);
  });

  it("cuts at 6000 when no space lies beyond 4800", () => {
    const spoken = speakableText("x".repeat(7000));
    expect(spoken).toBe("x".repeat(6000) + "… (the rest is in the conversation)");
  });
});
