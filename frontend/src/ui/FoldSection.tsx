import { ChevronDown, ChevronRight } from "lucide-react";
import { useState, type KeyboardEvent, type ReactNode } from "react";
import "./foldSection.css";

// A foldable section of a side bar view: a chevron, the title, an optional detail and count, and
// buttons at the right of the head that do not fold it. Open by default unless the caller says.

export interface FoldSectionProps {
  /** Names the section for `data-section` and, unless `label` is given, for its list's label. */
  id?: string;
  title: string;
  detail?: string;
  count?: number | string;
  actions?: ReactNode;
  defaultOpen?: boolean;
  /** Given with `onToggle`, the caller keeps the open state (to open the section from outside). */
  open?: boolean;
  onToggle?(open: boolean): void;
  /** The body's role, such as "listbox", and its key handler. */
  bodyRole?: string;
  onBodyKeyDown?(e: KeyboardEvent<HTMLElement>): void;
  className?: string;
  children: ReactNode;
}

export function FoldSection(props: FoldSectionProps) {
  const [ownOpen, setOwnOpen] = useState(props.defaultOpen ?? true);
  const open = props.open ?? ownOpen;
  const toggle = () => {
    setOwnOpen(!open);
    props.onToggle?.(!open);
  };
  return (
    <section className={props.className ? `zv-fold-section ${props.className}` : "zv-fold-section"} data-section={props.id ?? props.title}>
      <div className="zv-fold-headrow">
        <button type="button" className="zv-fold-head zv-section-title" aria-expanded={open} onClick={toggle}>
          {open ? <ChevronDown size={14} /> : <ChevronRight size={14} />}
          <span className="zv-fold-title">{props.title}</span>
          {props.detail && <span className="zv-fold-detail">{props.detail}</span>}
          {props.count !== undefined && <span className="zv-count zv-fold-count">{props.count}</span>}
        </button>
        {props.actions && <span className="zv-fold-actions">{props.actions}</span>}
      </div>
      {open && (
        <div className="zv-fold-body" role={props.bodyRole} aria-label={props.bodyRole ? props.title : undefined} onKeyDown={props.onBodyKeyDown}>
          {props.children}
        </div>
      )}
    </section>
  );
}
