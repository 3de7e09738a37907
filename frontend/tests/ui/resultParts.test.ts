// @vitest-environment node
import { describe, expect, it } from "vitest";
import { toolResultParts, toolResultSummary } from "../../src/ui/resultParts";

describe("tool results", () => {
  it("turns content into texts, known images and folded blocks, and adds the structured content unfolded", () => {
    const parts = toolResultParts({
      content: [
        { type: "text", text: "Echo: hi" },
        { type: "image", data: "AAAA", mimeType: "image/png" },
        { type: "image", data: "AAAA", mimeType: "image/svg+xml" },
        { type: "resource_link", uri: "file:///a.txt", name: "a.txt" },
        { type: "resource_link", uri: "file:///b.txt" },
        { type: "audio", data: "x" },
        { nothing: true },
      ],
      structuredContent: { n: 1 },
    });
    expect(parts.map((p) => (p.kind === "json" ? [p.kind, p.label, p.folded] : p.kind === "image" ? [p.kind, p.src, p.alt] : [p.kind, p.text]))).toEqual([
      ["text", "Echo: hi"],
      ["image", "data:image/png;base64,AAAA", "Image from the tool"],
      ["json", "image", true],
      ["json", "Link: a.txt", true],
      ["json", "Link: file:///b.txt", true],
      ["json", "audio", true],
      ["json", "content", true],
      ["json", "Structured content", false],
    ]);
    expect(toolResultParts(null)).toEqual([]);
    expect(toolResultParts({ content: [], structuredContent: null })).toEqual([]);
  });

  it("sums a result up in one line cut to the limit", () => {
    expect(toolResultSummary({ content: [{ type: "text", text: "a\n\n b" }, { type: "image", data: "x", mimeType: "image/gif" }] })).toBe("a b [image]");
    expect(toolResultSummary({ content: [] })).toBe("(no content)");
    expect(toolResultSummary(null)).toBe("(no content)");
    const long = toolResultSummary({ content: [{ type: "text", text: "é".repeat(300) }] }, 10);
    expect(long).toBe(`${"é".repeat(9)}…`);
    expect(toolResultSummary({ content: [{ type: "text", text: "x".repeat(10) }] }, 10)).toBe("x".repeat(10));
  });
});
