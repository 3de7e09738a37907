import { plural } from "../base/format";
import type { Decision, McpServer, McpTool, Outcome, ServerStatus, ToolAnnotations, ToolRule } from "../ipc/mcpTypes";

// The words and small derivations of the tool server views.

export const STATUS_LABELS: Record<ServerStatus, string> = { stopped: "Stopped", starting: "Starting…", running: "Running", failed: "Failed" };
export const STATUS_DOTS: Record<ServerStatus, string> = { stopped: "grey", starting: "amber", running: "green", failed: "red" };
export const DECISION_LABELS: Record<Decision, string> = { allow: "Allow", ask: "Ask", deny: "Deny" };
export const OUTCOME_LABELS: Record<Outcome, string> = {
  allowed: "Allowed by a rule",
  approved: "Approved by you",
  denied: "Denied by a rule",
  refused: "Refused",
  failed: "Failed",
};

/** What "Windows Credential Manager" means on this system. */
export const KEYRING = "the system keyring";

export function statusLabel(server: Pick<McpServer, "status" | "enabled">): string {
  return server.enabled ? STATUS_LABELS[server.status] : "Disabled";
}

export function isActive(server: Pick<McpServer, "status">): boolean {
  return server.status === "running" || server.status === "starting";
}

export function toolCountText(n: number): string {
  return plural(n, "tool");
}

/** For http the url; for stdio the command and its arguments, those with white space quoted. */
export function summaryLine(server: Pick<McpServer, "transport" | "url" | "command" | "args">): string {
  if (server.transport === "http") return server.url ?? "";
  const args = server.args.map((a) => (/\s/.test(a) ? `"${a}"` : a));
  return [server.command ?? "", ...args].join(" ");
}

export function fullToolName(serverId: string, tool: string): string {
  return `mcp__${serverId}__${tool}`;
}

/** "*" stands for any run of characters, every other character for itself, over the whole name. */
export function patternMatches(pattern: string, name: string): boolean {
  const segments = pattern.split("*");
  if (segments.length === 1) return pattern === name;
  const first = segments[0];
  const last = segments[segments.length - 1];
  if (!name.startsWith(first) || name.length < first.length + last.length || !name.endsWith(last)) return false;
  let at = first.length;
  const end = name.length - last.length;
  for (const middle of segments.slice(1, -1)) {
    const found = name.indexOf(middle, at);
    if (found < 0 || found + middle.length > end) return false;
    at = found + middle.length;
  }
  return true;
}

/** The rules a server's chips show: its own prefix, any of its tools, or wildcards covering all of them. */
export function rulesOfServer(rules: readonly ToolRule[], serverId: string, tools: readonly McpTool[]): ToolRule[] {
  const prefix = `mcp__${serverId}__`;
  return rules.filter(
    (r) =>
      r.pattern.startsWith(prefix) ||
      tools.some((t) => patternMatches(r.pattern, t.fullName)) ||
      patternMatches(r.pattern, `${prefix}x`),
  );
}

/** The claims a tool makes about itself, as the dialog words them. */
export function hintList(annotations: ToolAnnotations | null | undefined): string[] {
  const list: string[] = [];
  if (annotations?.readOnlyHint) list.push("read-only");
  if (annotations?.destructiveHint) list.push("destructive");
  if (annotations?.openWorldHint) list.push("reaches outside this machine");
  return list;
}

export function toolTitle(tool: Pick<McpTool, "title" | "annotations" | "name">): { text: string; titled: boolean } {
  const title = tool.title || tool.annotations?.title || null;
  return title ? { text: title, titled: true } : { text: tool.name, titled: false };
}

export function verdictText(verdict: McpTool["verdict"]): string {
  return verdict.rule !== null ? `${DECISION_LABELS[verdict.decision]} (rule ${verdict.rule})` : "Ask (no rule)";
}

export function removalMessage(server: Pick<McpServer, "envNames" | "headerNames">): string {
  const stored = server.envNames.length + server.headerNames.length;
  const values = stored === 0 ? "" : `, with the ${plural(stored, "value")} stored for it in ${KEYRING}`;
  return `The server stops and its configuration is removed${values} and the permission rules for its tools. Nothing it installed is touched.`;
}
