import type { Problem } from "../documents/problems";
import type { Diagnostic } from "./protocol";

// A server's diagnostics as editor markers (one-based lines and columns) and as Problems rows.

export type MarkerSeverity = "error" | "warning" | "info" | "hint";

export interface Marker {
  severity: MarkerSeverity;
  message: string;
  source: string;
  code: string | undefined;
  startLine: number;
  startColumn: number;
  endLine: number;
  endColumn: number;
  tags: ("unnecessary" | "deprecated")[];
}

const SEVERITIES: Record<number, MarkerSeverity> = { 1: "error", 2: "warning", 3: "info", 4: "hint" };

export function markerOf(diagnostic: Diagnostic, serverName: string): Marker {
  const { start, end } = diagnostic.range;
  return {
    severity: SEVERITIES[diagnostic.severity ?? 1] ?? "error",
    message: diagnostic.message,
    source: diagnostic.source ?? serverName,
    code: diagnostic.code === undefined || diagnostic.code === null ? undefined : String(diagnostic.code),
    startLine: start.line + 1,
    startColumn: start.character + 1,
    endLine: end.line + 1,
    endColumn: end.character + 1,
    tags: (diagnostic.tags ?? []).map((tag) => (tag === 1 ? "unnecessary" : "deprecated")),
  };
}

export function problemOf(path: string, marker: Marker): Problem {
  return {
    path,
    severity: marker.severity === "error" ? "error" : marker.severity === "warning" ? "warning" : "other",
    message: marker.message,
    line: marker.startLine,
    column: marker.startColumn,
    source: marker.source,
  };
}

/** Back from a marker to the diagnostic a code-action request carries. */
export function diagnosticOf(marker: Marker): Diagnostic {
  const severity = Object.entries(SEVERITIES).find(([, s]) => s === marker.severity)?.[0];
  return {
    range: { start: { line: marker.startLine - 1, character: marker.startColumn - 1 }, end: { line: marker.endLine - 1, character: marker.endColumn - 1 } },
    severity: Number(severity ?? 1),
    message: marker.message,
    source: marker.source,
    ...(marker.code === undefined ? {} : { code: marker.code }),
  };
}
