import { useSyncExternalStore } from "react";
import { commands } from "./registry";

/** Redraws a view whenever commands, overrides or the keyboard layout change. */
export function useRegistryVersion(): number {
  return useSyncExternalStore(
    (listener) => commands.subscribe(listener),
    () => commands.version(),
  );
}
