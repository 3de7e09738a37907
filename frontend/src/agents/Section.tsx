import { ChevronDown, ChevronRight } from "lucide-react";
import { useState, type ReactNode } from "react";

// A foldable section of a side bar view, with a count in its head.

export function Section({ title, count, defaultOpen = true, children }: { title: string; count?: number; defaultOpen?: boolean; children: ReactNode }) {
  const [open, setOpen] = useState(defaultOpen);
  return (
    <section className="zv-fold-section" data-section={title}>
      <button type="button" className="zv-fold-head zv-section-title" aria-expanded={open} onClick={() => setOpen(!open)}>
        {open ? <ChevronDown size={14} /> : <ChevronRight size={14} />}
        <span className="zv-fold-title">{title}</span>
        {count !== undefined && <span className="zv-count">{count}</span>}
      </button>
      {open && <div className="zv-fold-body">{children}</div>}
    </section>
  );
}
