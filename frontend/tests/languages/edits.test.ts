import { describe, expect, it } from "vitest";
import { fileUri, uriPath } from "../../src/base/fileUri";
import { markdownOf } from "../../src/languages/providers";
import { protocolChanges } from "../../src/languages/monacoDocuments";
import { skippedOperationsWarning, textEditsOf } from "../../src/languages/workspaceEdit";

// File URIs both ways, workspace edits cut to the root, and hover text.

describe("file URIs", () => {
  it.each([
    ["/w/a.c", "file:///w/a.c"],
    ["/w/a b/#1?.c", "file:///w/a%20b/%231%3F.c"],
    ["/w/ü/日本.c", "file:///w/%C3%BC/%E6%97%A5%E6%9C%AC.c"],
  ])("%s round-trips", (path, uri) => {
    expect(fileUri(path)).toBe(uri);
    expect(uriPath(uri)).toBe(path);
  });

  it.each([["untitled:Untitled-1"], ["file:///w/%E0%A4%A.c"], ["https://x/y"]])("%s is no file path", (uri) => {
    expect(uriPath(uri)).toBeNull();
  });

  it("reads a server's own spelling of the same path", () => {
    expect(uriPath("file://localhost/w/a%20b.c")).toBe("/w/a b.c");
    expect(uriPath("file:///w/%c3%bc.c")).toBe("/w/ü.c");
  });
});

describe("workspace edits", () => {
  const edit = (line: number, newText: string) => ({ range: { start: { line, character: 0 }, end: { line, character: 1 } }, newText });

  it("keeps text edits inside the root and counts file operations and outside edits as skipped", () => {
    const cut = textEditsOf(
      {
        documentChanges: [
          { textDocument: { uri: "file:///w/p/a.c", version: 3 }, edits: [edit(0, "x")] },
          { kind: "create", uri: "file:///w/p/new.c" } as never,
          { textDocument: { uri: "file:///w/p/a.c", version: 3 }, edits: [edit(1, "y")] },
          { textDocument: { uri: "file:///etc/passwd" }, edits: [edit(0, "z")] },
          { kind: "rename", oldUri: "file:///w/p/a.c", newUri: "file:///w/p/b.c" } as never,
        ],
      },
      "/w/p",
    );
    expect([...cut.edits]).toEqual([["/w/p/a.c", [edit(0, "x"), edit(1, "y")]]]);
    expect(cut.skippedFileOperations).toBe(2);
    expect(cut.skippedOutside).toBe(1);
    expect(skippedOperationsWarning("clangd", 2)).toBe("clangd: 2 file create/rename/delete operation(s) were skipped.");
  });

  it("reads the older map of changes, and nothing from no edit", () => {
    expect([...textEditsOf({ changes: { "file:///w/p/b.c": [edit(2, "q")], "file:///w/pother/c.c": [edit(0, "r")] } }, "/w/p").edits.keys()]).toEqual(["/w/p/b.c"]);
    expect(textEditsOf(null, "/w/p").edits.size).toBe(0);
  });
});

describe("hover text", () => {
  it.each([
    ["a string", "plain **md**", "plain **md**"],
    ["marked code", { language: "c", value: "int x;" }, "```c\nint x;\n```"],
    ["plain text escaped", { kind: "plaintext", value: "a*b_c" }, "a\\*b\\_c"],
    ["markdown", { kind: "markdown", value: "# T" }, "# T"],
    ["a list", ["one", { language: "cpp", value: "f()" }, ""], "one\n\n```cpp\nf()\n```"],
    ["nothing", null, ""],
  ])("%s", (_name, value, expected) => {
    expect(markdownOf(value as never)).toBe(expected);
  });
});

describe("editor changes", () => {
  it("sends a line-ending change as the whole text, since its ranges do not say it", () => {
    const change = { range: { startLineNumber: 1, startColumn: 2, endLineNumber: 2, endColumn: 1 }, rangeOffset: 1, rangeLength: 1, text: "\r\n" };
    expect(protocolChanges({ changes: [change], isEolChange: true }, () => "a\r\nb")).toEqual([{ text: "a\r\nb" }]);
    expect(protocolChanges({ changes: [change], isEolChange: false }, () => "a\r\nb")).toEqual([{ range: { start: { line: 0, character: 1 }, end: { line: 1, character: 0 } }, rangeLength: 1, text: "\r\n" }]);
  });
});
