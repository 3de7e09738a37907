import { lazy, Suspense, type ComponentType } from "react";
import { PaneLoading } from "../ui/PaneLoading";
import type { PaneProps } from "./paneTypes";

/** Pane content that loads as a chunk of its own the first time a pane of its type shows. */
export function lazyPane(load: () => Promise<{ default: ComponentType<PaneProps> }>): ComponentType<PaneProps> {
  const Lazy = lazy(load);
  return function LazyPane(props: PaneProps) {
    return (
      <Suspense fallback={<PaneLoading />}>
        <Lazy {...props} />
      </Suspense>
    );
  };
}
