import type { ReactNode } from "react";
import type { AddOn } from "./addOn";
import { AddOnIcon } from "./AddOnIcon";

// The head of an agent's, a language server's or the built-in themes' details: icon, name, version,
// publisher, kind, description and the buttons.

export function ToolHeader({ addOn, kind, disabled, figure, children }: { addOn: AddOn; kind: string; disabled: boolean; figure?: ReactNode; children: ReactNode }) {
  return (
    <header className="zv-ext-details-head">
      <AddOnIcon addOn={addOn} size={128} dimmed={disabled} />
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
