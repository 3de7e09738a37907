import { once } from "../base/once";
import { registerSideView } from "../ui/sideViews";
import { MemoryActions, MemoryView } from "./MemoryView";

// Wires the Memory side view into the workbench.

export const installMemoryView = once((): void => {
  registerSideView("memory", MemoryView, MemoryActions);
});
