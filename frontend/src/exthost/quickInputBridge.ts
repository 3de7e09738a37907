import { quickInputHide, quickInputShow, quickInputUpdate, setQuickInputSink, type QuickInputEvent, type QuickInputItem } from "../services/quickInputStore";
import type { Endpoint } from "./endpoint";

// Extensions' quick picks and input boxes in the workbench's quick input. The host names items by
// their place in the list; the quick input names them by id, so an item's id is its index.

const SEPARATOR_KIND = -1;

function items(value: unknown): QuickInputItem[] {
  if (!Array.isArray(value)) return [];
  return value.map((item, index) => {
    const { kind, label, ...rest } = (item ?? {}) as Record<string, unknown> & { kind?: unknown; label?: unknown };
    return { ...rest, id: String(index), label: String(label ?? ""), ...(kind === SEPARATOR_KIND ? { separator: true } : {}) } as QuickInputItem;
  });
}

const ids = (value: unknown): string[] => (Array.isArray(value) ? value.filter((i) => Number.isInteger(i)).map(String) : []);

/** The host's fields in the quick input's words; a field the host sets to null is removed. */
export function quickInputFields(wire: Record<string, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(wire)) {
    if (key === "type") out.kind = value === "inputBox" ? "input" : "pick";
    else if (key === "items") out.items = items(value);
    else if (key === "activeItems" || key === "selectedItems") out[key] = ids(value);
    else out[key] = value === undefined ? null : value;
  }
  return out;
}

/** An event of the quick input as the host reads it: items by index. */
export function hostQuickInputEvent(event: QuickInputEvent): Record<string, unknown> {
  if (event.type === "active" || event.type === "selection") return { type: event.type, items: event.ids.map(Number).filter(Number.isInteger) };
  return { ...event };
}

export function bridgeQuickInput(rpc: Endpoint): () => void {
  const sessions = new Set<number>();
  setQuickInputSink((session, event) => {
    if (sessions.has(session)) rpc.notify("quickInput.event", session, hostQuickInputEvent(event));
    if (event.type === "hide") sessions.delete(session);
  });
  rpc.on("window.quickInput.show", (session: unknown, state: unknown) => {
    const id = Number(session);
    sessions.add(id);
    const fields = quickInputFields((state ?? {}) as Record<string, unknown>);
    for (const key of Object.keys(fields)) if (fields[key] === null) delete fields[key];
    quickInputShow(id, fields);
  });
  rpc.on("window.quickInput.update", (session: unknown, changes: unknown) => quickInputUpdate(Number(session), quickInputFields((changes ?? {}) as Record<string, unknown>)));
  rpc.on("window.quickInput.hide", (session: unknown) => {
    sessions.delete(Number(session));
    quickInputHide(Number(session));
  });
  return () => {
    for (const session of sessions) quickInputHide(session);
    sessions.clear();
  };
}
