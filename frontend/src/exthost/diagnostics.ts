import { clearOwnerProblems, ownerProblems, setOwnerProblems, type Problem, type Severity } from "../documents/problems";
import { uriPath } from "../base/fileUri";
import type { Endpoint } from "./endpoint";

// Extensions' diagnostics in the Problems list, one owner per collection, including files no
// editor has open; the open editors get them as markers through `markers`.

export interface WireMarker {
  startLineNumber: number;
  startColumn: number;
  endLineNumber: number;
  endColumn: number;
  severity: number;
  message: string;
  source?: string;
  code?: string | { value: string; target: string };
  tags?: number[];
}

export type MarkerSink = (owner: string, path: string, markers: WireMarker[]) => void;

/** The editor's marker severities: 8 error, 4 warning, 2 information, 1 hint. */
export function severityOf(marker: WireMarker): Severity {
  return marker.severity >= 8 ? "error" : marker.severity >= 4 ? "warning" : "other";
}

export const problemOwner = (owner: string) => `exthost:${owner}`;

export function toProblems(path: string, markers: readonly WireMarker[], fallbackSource: string): Problem[] {
  return markers.map((m) => ({
    path,
    severity: severityOf(m),
    message: String(m.message ?? ""),
    line: Math.max(1, Number(m.startLineNumber) || 1),
    column: Math.max(1, Number(m.startColumn) || 1),
    source: m.source ?? fallbackSource,
  }));
}

export function bridgeDiagnostics(rpc: Endpoint, markers: MarkerSink): () => void {
  const owners = new Set<string>();
  rpc.on("diagnostics.change", (owner: unknown, entries: unknown) => {
    if (typeof owner !== "string" || !Array.isArray(entries)) return;
    owners.add(owner);
    for (const entry of entries) {
      if (!Array.isArray(entry) || typeof entry[0] !== "string") continue;
      const path = uriPath(entry[0]);
      if (path === null) continue;
      const list: WireMarker[] = Array.isArray(entry[1]) ? entry[1] : [];
      setOwnerProblems(problemOwner(owner), path, toProblems(path, list, owner.replace(/#\d+$/, "")));
      markers(problemOwner(owner), path, list);
    }
  });
  const clear = (owner: string) => {
    for (const path of ownerProblems(problemOwner(owner)).keys()) markers(problemOwner(owner), path, []);
    clearOwnerProblems(problemOwner(owner));
    owners.delete(owner);
  };
  rpc.on("diagnostics.clear", (owner: unknown) => {
    if (typeof owner === "string") clear(owner);
  });
  return () => {
    for (const owner of [...owners]) clear(owner);
  };
}
