// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { McpTool, ToolRule } from "../../src/ipc/mcpTypes";
import { hintList, patternMatches, removalMessage, rulesOfServer, summaryLine, toolTitle, verdictText } from "../../src/mcp/mcpText";

const tool = (server: string, name: string): McpTool => ({
  server, name, fullName: `mcp__${server}__${name}`, title: null, description: null, inputSchema: null, annotations: null,
  verdict: { decision: "ask", rule: null },
});

describe("tool server texts", () => {
  it("writes the summary line of both transports, quoting arguments with white space", () => {
    const cases: [Parameters<typeof summaryLine>[0], string][] = [
      [{ transport: "http", url: "https://x.test/mcp", command: null, args: [] }, "https://x.test/mcp"],
      [{ transport: "stdio", url: null, command: "npx", args: ["-y", "server files", "/tmp/a\tb"] }, 'npx -y "server files" "/tmp/a\tb"'],
      [{ transport: "stdio", url: null, command: "node", args: [] }, "node"],
    ];
    for (const [server, line] of cases) expect(summaryLine(server)).toBe(line);
  });

  it("matches wildcard patterns against the whole name, every other character literally", () => {
    const cases: [string, string, boolean][] = [
      ["mcp__files__read", "mcp__files__read", true],
      ["mcp__files__read", "mcp__files__read_all", false],
      ["mcp__files__*", "mcp__files__read", true],
      ["mcp__files__*", "mcp__filesx__read", false],
      ["*", "anything", true],
      ["mcp__*__echo", "mcp__a__b__echo", true],
      ["mcp__*__echo", "mcp__a__echoes", false],
      ["a**b", "ab", true],
      ["a**b", "axyb", true],
      ["a*b*a", "aba", true],
      ["a*b*a", "aab", false],
      ["a*a", "a", false],
      ["a*b*a", "abba", true],
      ["mcp__f.s__*", "mcp__fxs__read", false],
      ["mcp__[a]__*", "mcp__[a]__t", true],
    ];
    for (const [pattern, name, matches] of cases) expect(patternMatches(pattern, name), `${pattern} ~ ${name}`).toBe(matches);
  });

  it("shows as chips the rules of this server, of its tools, and the wildcards covering all of it", () => {
    const rules: ToolRule[] = [
      { pattern: "mcp__files__*", decision: "deny" },
      { pattern: "mcp__files__read", decision: "allow" },
      { pattern: "mcp__*__read", decision: "ask" },
      { pattern: "*", decision: "allow" },
      { pattern: "mcp__other__*", decision: "deny" },
      { pattern: "mcp__*__write", decision: "deny" },
    ];
    const chips = rulesOfServer(rules, "files", [tool("files", "read")]).map((r) => r.pattern);
    expect(chips).toEqual(["mcp__files__*", "mcp__files__read", "mcp__*__read", "*"]);
  });

  it("words the verdict, the hints, the title and the removal question", () => {
    expect(verdictText({ decision: "deny", rule: "mcp__files__*" })).toBe("Deny (rule mcp__files__*)");
    expect(verdictText({ decision: "ask", rule: null })).toBe("Ask (no rule)");
    expect(hintList({ readOnlyHint: true, destructiveHint: true, openWorldHint: true })).toEqual(["read-only", "destructive", "reaches outside this machine"]);
    expect(hintList(null)).toEqual([]);
    expect(toolTitle({ name: "echo", title: null, annotations: { title: "Echo" } })).toEqual({ text: "Echo", titled: true });
    expect(toolTitle({ name: "echo", title: null, annotations: null })).toEqual({ text: "echo", titled: false });
    expect(removalMessage({ envNames: [], headerNames: [] })).toBe(
      "The server stops and its configuration is removed and the permission rules for its tools. Nothing it installed is touched.",
    );
    expect(removalMessage({ envNames: ["A"], headerNames: ["Authorization"] })).toBe(
      "The server stops and its configuration is removed, with the 2 values stored for it in the system keyring and the permission rules for its tools. Nothing it installed is touched.",
    );
  });
});
