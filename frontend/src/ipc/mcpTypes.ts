// The records the tool server commands answer and the events they publish.

export type ServerStatus = "stopped" | "starting" | "running" | "failed";
export type Decision = "allow" | "ask" | "deny";
// "failed" is the view's own: a call that threw never ran, so it is not shown as approved.
export type Outcome = "allowed" | "approved" | "denied" | "refused" | "failed";
export type Transport = "stdio" | "http";

/** What a server's record and the form's input for it share. */
interface ServerFields {
  name: string;
  transport: Transport;
  command: string | null;
  args: string[];
  cwd: string | null;
  url: string | null;
  timeoutMs: number;
}

export interface McpServer extends ServerFields {
  id: string;
  envNames: string[];
  headerNames: string[];
  enabled: boolean;
  status: ServerStatus;
  error: string | null;
  info: { version?: string | null; name?: string | null } | null;
  toolCount: number;
}

export interface ToolAnnotations {
  title?: string | null;
  readOnlyHint?: boolean | null;
  destructiveHint?: boolean | null;
  idempotentHint?: boolean | null;
  openWorldHint?: boolean | null;
}

export interface Verdict {
  decision: Decision;
  rule: string | null;
}

export interface McpTool {
  server: string;
  name: string;
  fullName: string;
  title: string | null;
  description: string | null;
  inputSchema: Record<string, unknown> | null;
  annotations: ToolAnnotations | null;
  verdict: Verdict;
}

export interface ToolRule {
  pattern: string;
  decision: Decision;
}

export interface ApprovalRequest {
  id: number;
  server: string;
  serverName: string;
  tool: string;
  fullName: string;
  title: string | null;
  description: string | null;
  annotations: ToolAnnotations | null;
  arguments: string;
  /** Set when `arguments` holds only the first part; `argumentsWhole` then has all of it. */
  argumentsCut?: boolean;
  argumentsBytes?: number;
  argumentsWhole?: string | null;
  requestedBy: string;
}

export interface ToolResult {
  content?: unknown[] | null;
  structuredContent?: unknown;
  isError?: boolean | null;
}

export interface CallOutcome {
  fullName: string;
  verdict: Verdict | null;
  outcome: Outcome;
  result: ToolResult | null;
  error: string | null;
  durationMs: number | null;
}

export interface SecretEntry {
  name: string;
  /** null keeps the stored value. */
  value: string | null;
}

export interface ServerInput extends ServerFields {
  id: string | null;
  env: SecretEntry[];
  headers: SecretEntry[];
  enabled: null;
}
