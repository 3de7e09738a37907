import type { ReactNode } from "react";
import { useWidth } from "../ui/useWidth";
import type { AddOn } from "./addOn";
import { AddOnIcon } from "./AddOnIcon";

// The head of an agent's, a language server's or the built-in themes' details: icon, name, version,
// publisher, kind, description and the buttons.

/** The details' icon: 128 pixels, 56 in a pane of 560 pixels or less. */
export function detailsIconSize(paneWidth: number | null): number {
  return paneWidth !== null && paneWidth <= 560 ? 56 : 128;
}

export function ToolHeader({ addOn, kind, disabled, figure, children }: { addOn: AddOn; kind: string; disabled: boolean; figure?: ReactNode; children: ReactNode }) {
  const [head, width] = useWidth<HTMLElement>();
  return (
    <header className="zv-ext-details-head" ref={head}>
      <AddOnIcon addOn={addOn} size={detailsIconSize(width)} dimmed={disabled} />
      <div className="zv-ext-details-title">
        <h1>{addOn.name}</h1>
        <div className="zv-ext-faint">
          {addOn.version && <>v{addOn.version} · </>}
          <span title={addOn.builtIn ? "Built into ZUVOFORGE" : addOn.path ? `Found on this machine: ${addOn.path}` : "Not found on this machine"}>{addOn.publisher}</span>
          {" · "}{kind}
          {figure}
        </div>
        <p>{addOn.description}</p>
        <div className="zv-ext-details-buttons">{children}</div>
      </div>
    </header>
  );
}
