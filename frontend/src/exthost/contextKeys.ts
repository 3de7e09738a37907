import { createStore } from "../store/store";
import { compileWhen, type When } from "./whenClause";

// Context keys that extensions set with `setContext`, and "when" clauses evaluated against them;
// keys starting with "config." read the settings through `configValue`.

export const contextKeysStore = createStore<{ keys: Readonly<Record<string, unknown>>; version: number }>({ keys: {}, version: 0 });

let configValue: (key: string) => unknown = () => undefined;

export function setConfigLookup(lookup: (key: string) => unknown): void {
  configValue = lookup;
}

/** A null or undefined value removes the key. */
export function setContextKey(key: string, value: unknown): void {
  contextKeysStore.set((s) => {
    const keys = { ...s.keys };
    if (value === null || value === undefined) delete keys[key];
    else keys[key] = value;
    return { keys, version: s.version + 1 };
  });
}

export function clearContextKeys(): void {
  contextKeysStore.set((s) => ({ keys: {}, version: s.version + 1 }));
}

export function contextValue(key: string, extra: Readonly<Record<string, unknown>> = {}): unknown {
  if (Object.hasOwn(extra, key)) return extra[key];
  if (key.startsWith("config.")) return configValue(key.slice("config.".length));
  return contextKeysStore.get().keys[key];
}

const compiled = new Map<string, When>();

export function whenHolds(clause: string | undefined | null, extra: Readonly<Record<string, unknown>> = {}): boolean {
  const text = clause ?? "";
  let when = compiled.get(text);
  if (!when) compiled.set(text, (when = compileWhen(text)));
  return when((key) => contextValue(key, extra));
}
