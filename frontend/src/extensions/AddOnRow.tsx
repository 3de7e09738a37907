import { BadgeCheck, Check, Star } from "lucide-react";
import type { KeyboardEvent, MouseEvent } from "react";
import { useExtensions } from "../settings/prefs";
import { openContextMenu, openMenuAt } from "../ui/contextMenu";
import type { AddOn } from "./addOn";
import { addOnMenu, installTool } from "./addOnMenu";
import { AddOnIcon } from "./AddOnIcon";
import { supportOf } from "./features";
import { downloadsText, ratingTitle } from "./format";
import { openAddOnDetails } from "./openDetails";
import { install, installedExtension, useVsix, type BusyMark } from "../services/extensions/vsixStore";
import { RuntimeMark } from "./HostStatusMark";

// One row of the Extensions view: icon, name and figures, the description, and the footer with the
// publisher and the one action that fits.

const BUSY_TEXT: Record<BusyMark, string> = { installing: "Installing…", updating: "Updating…", uninstalling: "Uninstalling…" };

function publisherTitle(addOn: AddOn): string {
  if (addOn.market?.verified) return `${addOn.publisher}: verified publisher on Open VSX`;
  if (addOn.builtIn) return "Built into ZUVOFORGE";
  if (addOn.kind === "agent" || addOn.kind === "language") return addOn.path ? `Found on this machine: ${addOn.path}` : "Not found on this machine";
  return addOn.publisher;
}

function Footer({ addOn, disabled }: { addOn: AddOn; disabled: boolean }) {
  const key = (addOn.extId ?? "").toLowerCase();
  const busy = useVsix((s) => (addOn.extId ? s.busy[key] : undefined));
  const update = useVsix((s) => (addOn.extId ? s.updates.find((u) => u.id.toLowerCase() === key) : undefined));
  const checked = addOn.market?.verified || addOn.installed || addOn.builtIn;
  const stop = (e: MouseEvent) => e.stopPropagation();
  let action = null;
  if (busy) action = <span className="zv-ext-busy">{BUSY_TEXT[busy]}</span>;
  else if (addOn.kind === "extension" && !addOn.installed && addOn.market) {
    const market = addOn.market;
    action = <button type="button" className="zv-btn zv-ext-install" title={`Install ${market.id} ${market.version} from Open VSX`} onClick={(e) => { stop(e); void install(market.id); }}>Install</button>;
  } else if (addOn.kind === "extension" && addOn.installed) {
    action = (
      <>
        {update && <button type="button" className="zv-btn" title={`Update ${update.current} → ${update.latest}`} onClick={(e) => { stop(e); void install(update.id); }}>Update</button>}
        <button type="button" className="zv-btn" onClick={(e) => { stop(e); const r = e.currentTarget.getBoundingClientRect(); openMenuAt(r.left, r.bottom, addOnMenu(addOn, disabled)); }}>Manage</button>
      </>
    );
  } else if (!addOn.installed && (addOn.kind === "agent" || addOn.kind === "language")) {
    action = <button type="button" className="zv-btn" title={addOn.installCommand ? `Runs ${addOn.installCommand} in a terminal` : addOn.installHint ?? ""} onClick={(e) => { stop(e); void installTool(addOn); }}>Install</button>;
  }
  return (
    <div className="zv-ext-row-foot">
      <span className="zv-ext-publisher" title={publisherTitle(addOn)}>
        {checked && (addOn.market?.verified ? <BadgeCheck size={12} className="zv-ext-verified" /> : <Check size={12} />)} {addOn.publisher}
      </span>
      <span className="zv-ext-actions">{action}</span>
    </div>
  );
}

export function AddOnRow({ addOn, note, selected, onSelect }: { addOn: AddOn; note?: string; selected?: boolean; onSelect?: (addOn: AddOn) => void }) {
  const disabled = useExtensions((s) => s.disabled.includes(addOn.id));
  const installed = addOn.extId ? installedExtension(addOn.extId) : undefined;
  const unsupported = installed !== undefined && supportOf(installed.manifest) === "none";
  const market = addOn.installed ? undefined : addOn.market;
  const open = () => {
    onSelect?.(addOn);
    openAddOnDetails(addOn);
  };
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === "Enter" && e.target === e.currentTarget) open();
  };
  return (
    <div
      className={`zv-ext-row${selected ? " zv-ext-selected" : ""}`}
      role="option"
      aria-selected={selected ?? false}
      tabIndex={0}
      data-addon={addOn.id}
      title={note ?? (!addOn.installed && addOn.kind !== "extension" ? addOn.installHint ?? undefined : undefined)}
      onClick={open}
      onKeyDown={onKeyDown}
      onContextMenu={(e) => openContextMenu(e, addOnMenu(addOn, disabled))}
    >
      <AddOnIcon addOn={addOn} size={42} dimmed={disabled} />
      <div className="zv-ext-row-main">
        <div className="zv-ext-row-head">
          <span className="zv-ext-name">{addOn.name}</span>
          {addOn.installed && addOn.version && <span className="zv-ext-faint">{addOn.version}</span>}
          {disabled && <span className="zv-ext-faint">Disabled</span>}
          {addOn.extId && addOn.installed && !disabled && <RuntimeMark extId={addOn.extId} />}
          {addOn.kind === "language" && addOn.startupMs !== null && (
            <span className="zv-ext-faint zv-ext-figure" title={`Language server started in ${addOn.startupMs} ms in this session`}>{addOn.startupMs}ms</span>
          )}
          {unsupported && <span className="zv-ext-mark" title="Installed; what it contributes is not in ZUVOFORGE yet">○</span>}
          {market && <span className="zv-ext-faint zv-ext-figure" title={`${market.downloads} downloads on Open VSX`}>{downloadsText(market.downloads)}</span>}
          {market && market.rating !== null && (
            <span className="zv-ext-faint zv-ext-figure zv-ext-rating" title={ratingTitle(market.rating, market.reviewCount)}>
              <Star size={11} /> {market.rating.toFixed(1)}
            </span>
          )}
        </div>
        <div className="zv-ext-row-text">{note ?? addOn.description}</div>
        <Footer addOn={addOn} disabled={disabled} />
      </div>
    </div>
  );
}
