import type { ExtensionStatus } from "../services/extensions/hostState";
import { hasCode, type ExtensionDescription } from "./host";

// What a change of the enabled extensions asks of the host. A removed extension that never ran is
// taken out of the host ("extensions.remove"), so it cannot activate later; one that is active or
// activating can only leave by a restart.

export type ListStep =
  | { kind: "start"; reason: string }
  | { kind: "restart"; reason: string }
  | { kind: "remove"; ids: string[] }
  | { kind: "add"; added: ExtensionDescription[] };

const key = (id: string) => id.toLowerCase();

export function planListChange(
  before: readonly ExtensionDescription[],
  after: readonly ExtensionDescription[],
  running: boolean,
  statuses: Readonly<Record<string, ExtensionStatus>>,
): ListStep[] {
  const had = new Set(before.map((e) => key(e.id)));
  const has = new Set(after.map((e) => key(e.id)));
  const added = after.filter((e) => !had.has(key(e.id)));
  const removed = before.filter((e) => !has.has(key(e.id)));
  if (!running) return added.some(hasCode) ? [{ kind: "start", reason: "an extension was installed" }] : [];
  const ran = (e: ExtensionDescription) => ["active", "activating"].includes(statuses[key(e.id)]?.state ?? "");
  if (removed.some(ran)) return [{ kind: "restart", reason: "an extension was disabled or removed" }];
  const steps: ListStep[] = [];
  if (removed.length > 0) steps.push({ kind: "remove", ids: removed.map((e) => e.id) });
  if (added.length > 0) steps.push({ kind: "add", added });
  return steps;
}
