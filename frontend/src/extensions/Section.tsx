import { ChevronDown, ChevronRight } from "lucide-react";
import { useState, type ReactNode } from "react";

// A foldable section of the Extensions view: its title, a count and, open by default, its rows.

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
      {open && <div role="listbox" aria-label={title}>{children}</div>}
    </section>
  );
}
