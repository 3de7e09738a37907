import { ChevronDown, ChevronRight } from "lucide-react";
import { useState, type KeyboardEvent, type ReactNode } from "react";

// A foldable section of the Extensions view: its title, a count and, open by default, its rows.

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
  const [open, setOpen] = useState(true);
  return (
    <section className="zv-ext-section" data-section={title}>
      <div className="zv-ext-section-head" role="button" tabIndex={0} aria-expanded={open} onClick={() => setOpen(!open)} onKeyDown={(e) => e.key === "Enter" && setOpen(!open)}>
        {open ? <ChevronDown size={14} /> : <ChevronRight size={14} />}
        <span className="zv-ext-section-title">{title}</span>
        {count !== undefined && <span className="zv-ext-count">{count}</span>}
        <span className="zv-ext-section-actions" onClick={(e) => e.stopPropagation()}>{actions}</span>
      </div>
      {open && <div role="listbox" aria-label={title} onKeyDown={moveBetweenRows}>{children}</div>}
    </section>
  );
}
