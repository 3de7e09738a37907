import type { KeyboardEvent, ReactNode } from "react";
import { FoldSection } from "../ui/FoldSection";

// A section of the Extensions view: a fold whose rows Arrow Up and Down walk across sections.

/** Arrow Up and Down move the focus to the row above or below, across the sections of the view. */
function moveBetweenRows(e: KeyboardEvent<HTMLElement>): void {
  if (e.key !== "ArrowDown" && e.key !== "ArrowUp") return;
  const view = e.currentTarget.closest(".zv-extensions-sections") ?? e.currentTarget;
  const rows = [...view.querySelectorAll<HTMLElement>(".zv-ext-row")];
  const next = rows[rows.indexOf(document.activeElement as HTMLElement) + (e.key === "ArrowDown" ? 1 : -1)];
  if (!next) return;
  e.preventDefault();
  next.focus();
}

export function Section({ title, count, actions, children }: { title: string; count?: number; actions?: ReactNode; children: ReactNode }) {
  return (
    <FoldSection title={title} count={count} actions={actions} bodyRole="listbox" onBodyKeyDown={moveBetweenRows}>
      {children}
    </FoldSection>
  );
}
