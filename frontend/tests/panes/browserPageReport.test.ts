import { describe, expect, it } from "vitest";
import {
  AGENT_BUDGET,
  agentMessage,
  applyPreviewEvent,
  emptyReport,
  formatConsole,
  reportSummary,
  reportTotal,
  toProblem,
  type PageReport,
} from "../../src/panes/browser/pageReport";

const s = (value: string) => ({ type: "string", value });
const n = (value: number) => ({ type: "number", value, description: String(value) });
const consoleError = (text: string, url = "http://a/app.js") => ({
  method: "Runtime.consoleAPICalled",
  params: { type: "error", args: [s(text)], stackTrace: { callFrames: [{ url, lineNumber: 9, columnNumber: 2, functionName: "" }] } },
});

describe("formatConsole", () => {
  it.each([
    ["directives", [s("%s failed: %d"), s("load"), n(4.7)], "load failed: 4"],
    ["percent and style", [s("100%% %cdone"), s("color: red")], "100% done"],
    ["missing argument stays", [s("%s and %s"), s("one")], "one and %s"],
    ["rest joined", [s("a"), n(1), { type: "boolean", value: true }, { type: "undefined" }], "a 1 true undefined"],
    ["NaN for %i", [s("%i"), s("x")], "NaN"],
    ["null and error", [{ type: "object", subtype: "null", value: null }, { type: "object", subtype: "error", description: "Error: bad\n    at x" }], "null Error: bad"],
    [
      "object preview",
      [{ type: "object", description: "Object", preview: { properties: [{ name: "a", type: "number", value: "1" }, { name: "b", type: "string", value: "x" }] } }],
      '{a: 1, b: "x"}',
    ],
    ["array preview with overflow", [{ type: "object", subtype: "array", description: "Array(9)", preview: { overflow: true, properties: [{ name: "0", type: "number", value: "1" }] } }], "[1, …]"],
    ["empty object", [{ type: "object", description: "Object", preview: { properties: [] } }], "{}"],
    ["function", [{ type: "function", description: "function f() {\n  return 1;\n}" }], "function f() {"],
    ["unserializable", [{ type: "number", unserializableValue: "-Infinity" }], "-Infinity"],
  ])("%s", (_name, args, text) => {
    expect(formatConsole(args)).toBe(text);
  });
});

describe("toProblem", () => {
  it.each([
    ["console warning", "Runtime.consoleAPICalled", { type: "warning", args: [s("w")] }, { kind: "warning", message: "w", source: null }],
    ["empty console error", "Runtime.consoleAPICalled", { type: "error", args: [] }, { kind: "error", message: "(empty message)" }],
    ["assert", "Runtime.consoleAPICalled", { type: "assert", args: [s("x > 1")] }, { kind: "error", message: "Assertion failed: x > 1" }],
    ["log is none", "Runtime.consoleAPICalled", { type: "log", args: [s("hi")] }, null],
    [
      "exception located by the stack",
      "Runtime.exceptionThrown",
      {
        exceptionDetails: {
          text: "Uncaught",
          exception: { type: "object", subtype: "error", description: "Error: thrown\n    at f" },
          stackTrace: { callFrames: [{ url: "http://a/x.js", lineNumber: 0, columnNumber: 4, functionName: "f" }, { url: "http://a/y.js", lineNumber: 2, columnNumber: 0, functionName: "g" }, { url: "", lineNumber: 1 }] },
        },
      },
      { kind: "exception", message: "Error: thrown", source: { url: "http://a/x.js", line: 1, column: 5 }, stack: ["g (http://a/y.js:3:1)"] },
    ],
    ["rejection from its text", "Runtime.exceptionThrown", { exceptionDetails: { text: "Uncaught (in promise): nope", url: "http://a/", lineNumber: 3 } }, { kind: "rejection", message: "nope", source: { url: "http://a/", line: 4, column: 1 } }],
    ["browser log", "Log.entryAdded", { entry: { level: "error", source: "security", text: "Refused", url: "http://a/" } }, { kind: "error", message: "Refused", source: null }],
    ["network log is none", "Log.entryAdded", { entry: { level: "error", source: "network", text: "404" } }, null],
    ["failed status", "zuvo.requestFailed", { method: "POST", url: "http://a/x", status: 500, statusText: "Internal Server Error", time: 5 }, { kind: "network", message: "POST http://a/x → 500 Internal Server Error", time: 5 }],
    [
      "failed loading with notes",
      "zuvo.requestFailed",
      { url: "http://b/", errorText: "net::ERR_FAILED", corsError: "MissingAllowOriginHeader", blockedReason: "mixed-content", initiator: { url: "http://a/p.js", lineNumber: 1, columnNumber: 1 } },
      { kind: "network", message: "GET http://b/ → net::ERR_FAILED, CORS: MissingAllowOriginHeader, blocked: mixed-content", source: { url: "http://a/p.js", line: 2, column: 2 } },
    ],
    ["long message cut", "Runtime.consoleAPICalled", { type: "error", args: [s("x".repeat(1200))] }, { message: `${"x".repeat(999)}…` }],
  ])("%s", (_name, method, params, expected) => {
    const problem = toProblem(method, params, 1234);
    if (expected === null) expect(problem).toBeNull();
    else expect(problem).toMatchObject(expected);
  });
});

const apply = (report: PageReport, event: { method: string; params: unknown; session?: string }) => applyPreviewEvent(report, { pane: "p", ...event });

describe("applyPreviewEvent", () => {
  it("merges repeats, caps the list and counts what it drops", () => {
    let r = apply(emptyReport(), { method: "zuvo.attached", params: null, session: "p" });
    for (let i = 0; i < 500; i++) r = apply(r, consoleError("same"));
    expect(r.entries).toHaveLength(1);
    expect(r.entries[0].count).toBe(500);
    // The same message from another place is another problem.
    r = apply(r, consoleError("same", "http://a/other.js"));
    expect(r.entries).toHaveLength(2);
    for (let i = 0; i < 250; i++) r = apply(r, consoleError(`e${i}`));
    expect(r.entries).toHaveLength(200);
    expect(r.omitted).toBe(500 + 1 + 50);
    expect(r.entries[0].message).toBe("e50");
    expect(reportTotal(r)).toBe(200 + 551);
  });

  it("starts over on a new document or a new session, not on the same session", () => {
    let r = apply(emptyReport(), { method: "zuvo.attached", params: null, session: "p" });
    expect(r.observed).toBe(true);
    r = apply(r, consoleError("a"));
    r = apply(r, { method: "zuvo.dropped", params: { count: 3 } });
    expect(r.omitted).toBe(3);
    r = apply(r, { method: "zuvo.attached", params: null, session: "p" });
    expect(r.entries).toHaveLength(1);
    r = apply(r, { method: "zuvo.attached", params: null, session: "q" });
    expect(r).toMatchObject({ entries: [], omitted: 0, session: "q", loads: 2 });
    r = apply(r, consoleError("b"));
    r = apply(r, { method: "zuvo.document", params: { url: "http://a/next" } });
    expect(r).toMatchObject({ entries: [], url: "http://a/next", loads: 3 });
  });
});

describe("reportSummary", () => {
  const report = (kinds: string[], omitted = 0): PageReport => {
    let r = emptyReport();
    for (const [i, kind] of kinds.entries()) {
      const params =
        kind === "network" ? { url: `http://a/${i}`, status: 404 } : { type: kind === "warning" ? "warning" : "error", args: [s(`m${i}`)] };
      r = apply(r, { method: kind === "network" ? "zuvo.requestFailed" : "Runtime.consoleAPICalled", params });
    }
    return { ...r, omitted: r.omitted + omitted };
  };
  it.each([
    [[], 0, "no errors"],
    [["error"], 0, "1 error"],
    [["error", "error", "warning", "network"], 0, "2 errors, 1 warning, 1 failed request"],
    [["network", "network"], 0, "2 failed requests"],
    [[], 4, "4 more left out"],
    [["warning", "warning"], 1, "2 warnings, 1 more left out"],
  ])("%j with %i left out", (kinds, omitted, text) => {
    expect(reportSummary(report(kinds as string[], omitted))).toBe(text);
  });
});

describe("agentMessage", () => {
  it("writes the head, numbered blocks and the closing", () => {
    let r = apply(emptyReport(), { method: "zuvo.document", params: { url: "http://localhost:5173/" } });
    r = apply(r, consoleError("boom"));
    r = apply(r, consoleError("boom"));
    r = apply(r, { method: "zuvo.requestFailed", params: { url: "http://localhost:5173/api", status: 404, statusText: "Not Found", initiator: { url: "http://localhost:5173/app.js", lineNumber: 0 } } });
    const text = agentMessage(r, "http://ignored/", { width: 640, height: 400 }, true);
    const lines = text.split("\n");
    expect(lines[0]).toBe(
      "[Browser preview] http://localhost:5173/ reports 2 errors, 1 failed request. ZUVOFORGE read them from the page's DevTools; the image is a screenshot of the page as the preview shows it (640×400).",
    );
    expect(lines[1]).toBe("");
    expect(lines[2]).toBe("1. Console error (×2): boom");
    expect(lines[3]).toBe("   at http://a/app.js:10:3");
    expect(lines[4]).toMatch(/^ {3}\(\d\d:\d\d:\d\d\)$/);
    expect(lines[5]).toBe("2. Failed request: GET http://localhost:5173/api → 404 Not Found");
    expect(lines[6]).toBe("   requested at http://localhost:5173/app.js:1:1");
    expect(lines.at(-1)).toBe("Fix the code so the page runs without these errors. The preview reloads by itself when your turn ends.");
    expect(agentMessage(r, "x", null, false)).toContain("reports 2 errors, 1 failed request. ZUVOFORGE read them from the page's DevTools.\n");
  });

  it("stays within 8,000 characters and says how many entries it left out", () => {
    let r = emptyReport();
    for (let i = 0; i < 150; i++) r = apply(r, consoleError(`failure number ${i} `.padEnd(120, "x")));
    const text = agentMessage(r, "http://a/", null, false);
    expect(text.length).toBeLessThanOrEqual(AGENT_BUDGET);
    const listed = text.split("\n").filter((l) => /^\d+\. /.test(l)).length;
    expect(listed).toBeGreaterThan(10);
    expect(listed).toBeLessThan(150);
    expect(text).toContain(`…and ${150 - listed} more entries not included here.`);
    let one = emptyReport();
    one = apply(one, consoleError("x".repeat(900)));
    for (let i = 0; i < 8; i++) one = apply(one, consoleError(`${i}`.repeat(900)));
    const short = agentMessage(one, "http://a/", null, false);
    expect(short.length).toBeLessThanOrEqual(AGENT_BUDGET);
  });
});
