import type { Problem } from "../documents/problems";
import type { FoundProblem } from "./problemScanner";

// The problems one run found, per file without repeats, handed to the Problems list as the lists of
// the owner "task:<key>" a short while after the last change, so a burst of output publishes once.

export const PUBLISH_DELAY_MS = 150;

export interface ProblemSink {
  set(owner: string, path: string, problems: Problem[]): void;
}

export class RunProblems {
  private readonly byPath = new Map<string, Problem[]>();
  /** Path, line, column and message of every problem kept: a repeat is dropped without a search. */
  private readonly seen = new Set<string>();
  /** Files published earlier that now have nothing: published as empty lists once. */
  private readonly emptied = new Set<string>();
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    readonly owner: string,
    private readonly sink: ProblemSink,
    private readonly counted: (count: number) => void,
  ) {}

  add(found: FoundProblem): void {
    const seen = `${found.path}\n${found.line}\n${found.column}\n${found.message}`;
    if (this.seen.has(seen)) return;
    this.seen.add(seen);
    const list = this.byPath.get(found.path) ?? [];
    const severity = found.severity === "error" || found.severity === "warning" ? found.severity : "other";
    list.push({ path: found.path, severity, message: found.message, line: found.line, column: found.column, source: found.source });
    this.byPath.set(found.path, list);
    this.emptied.delete(found.path);
    this.schedule();
  }

  /** A new cycle of a background task: what the last one found no longer holds. */
  clear(): void {
    for (const path of this.byPath.keys()) this.emptied.add(path);
    this.byPath.clear();
    this.seen.clear();
    this.schedule();
  }

  count(): number {
    let n = 0;
    for (const list of this.byPath.values()) n += list.length;
    return n;
  }

  flush(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    for (const path of this.emptied) this.sink.set(this.owner, path, []);
    this.emptied.clear();
    for (const [path, list] of this.byPath) this.sink.set(this.owner, path, list);
    this.counted(this.count());
  }

  dispose(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private schedule(): void {
    if (this.timer === null) this.timer = setTimeout(() => this.flush(), PUBLISH_DELAY_MS);
  }
}
