import { useEffect, useState } from "react";
import type { PaneProps } from "../dock/paneTypes";
import { setDisabled, useExtensions } from "../settings/prefs";
import { serverAddOn } from "./addOn";
import { ToolHeader } from "./ToolHeader";
import { addOnMenu, installTool } from "./addOnMenu";
import { openMenuAt } from "../ui/contextMenu";
import { canRestart, capabilityLabels, loadLanguageServers, restartServer, showServerOutput, useLanguageServerAddOns, type LiveServer } from "./languageServers";

// The details pane of a language server: what it does, its state in this session, and the features
// it announced when it started.

const ABOUT =
  "ZUVOFORGE starts this language server when a file of its language is opened in a trusted folder, and stops it when the folder closes. It drives completion, hover, diagnostics, go to definition, references, rename, formatting and code actions in the editor, as far as the server offers them.";

export function serverStatusText(live: LiveServer | undefined, disabledInView: boolean): string {
  if (disabledInView) return "Disabled in Extensions";
  if (!live) return "Starts when a folder is open and a file of its language is opened";
  switch (live.state) {
    case "idle": return "Not started yet: it starts when a file of its language is opened";
    case "starting": return "Starting…";
    case "running": return "Running";
    case "stopped": return "Stopped";
    case "failed": return `Failed: ${live.message || "no reason given"}`;
    case "missing": return "Not found on this machine";
    case "disabled": return live.message ?? "Disabled";
  }
}

export function ServerDetailsPane({ params }: PaneProps) {
  const id = typeof params.id === "string" ? params.id : "";
  const server = useLanguageServerAddOns((s) => s.list.find((l) => `lsp:${l.id}` === id));
  const live = useLanguageServerAddOns((s) => (server ? s.live[server.id] : undefined));
  const disabled = useExtensions((s) => s.disabled.includes(id));
  const [tab, setTab] = useState<"details" | "features">("details");
  const listed = useLanguageServerAddOns((s) => s.list.length > 0);
  useEffect(() => {
    if (!listed) void loadLanguageServers();
  }, [listed]);
  if (!server) return <div className="zv-ext-empty">{listed ? `ZUVOFORGE has no extension “${id}”.` : "Loading…"}</div>;
  const addOn = serverAddOn(server, live);
  const announced = live?.state === "running" || live?.state === "stopped" ? capabilityLabels(live.capabilities) : null;
  return (
    <div className="zv-ext-details">
      <ToolHeader addOn={addOn} kind="Language server" disabled={disabled}
        figure={addOn.startupMs !== null && <> · <span title="From start to the server's initialize reply, in this session">{addOn.startupMs}ms</span></>}>
        {addOn.installed ? (
          <>
            <button type="button" className="zv-btn" onClick={() => void setDisabled(id, !disabled)}>{disabled ? "Enable" : "Disable"}</button>
            <button type="button" className="zv-btn" disabled={!canRestart(live, disabled)} onClick={() => restartServer(server.id)}>Restart Server</button>
            <button type="button" className="zv-btn" disabled={!live?.hasOutput} onClick={() => showServerOutput(server.id)}>Show Output</button>
          </>
        ) : (
          <button type="button" className="zv-btn zv-btn-primary" onClick={() => void installTool(addOn)}>Install</button>
        )}
        <button type="button" className="zv-btn" title="More actions" onClick={(e) => { const r = e.currentTarget.getBoundingClientRect(); openMenuAt(r.left, r.bottom, addOnMenu(addOn, disabled)); }}>…</button>
      </ToolHeader>
      {disabled && <div className="zv-ext-support">Disabled: not started for its files.</div>}
      <div className="zv-ext-details-body">
        <div className="zv-ext-details-main">
          <div className="zv-ext-tabs" role="tablist">
            {(["details", "features"] as const).map((key) => (
              <button key={key} type="button" role="tab" aria-selected={tab === key} className={tab === key ? "zv-ext-tab zv-ext-tab-on" : "zv-ext-tab"} onClick={() => setTab(key)}>{key === "details" ? "Details" : "Features"}</button>
            ))}
          </div>
          {tab === "details" ? (
            <div className="zv-ext-readme">
              <p>{ABOUT}</p>
              {!addOn.installed && <p>Not found on this machine. Install: {addOn.installHint ?? "no install instructions"}</p>}
            </div>
          ) : announced === null ? (
            <div className="zv-ext-empty">The server lists its features when it starts; open a file of its language in a trusted folder.</div>
          ) : (
            <div className="zv-ext-readme">
              <p>What the server announced when it started in this session:</p>
              <ul className="zv-ext-deps">{announced.map((name) => <li key={name}>{name}</li>)}</ul>
            </div>
          )}
        </div>
        <aside className="zv-ext-details-side">
          <h4>Installation</h4>
          <dl>
            <dt>Identifier</dt><dd>{server.id}</dd>
            <dt>Version</dt><dd>{addOn.version ?? "—"}</dd>
            <dt>Location</dt><dd>{addOn.path ?? "Not found on this machine"}</dd>
            {server.installHint && <><dt>Install</dt><dd>{server.installHint}</dd></>}
            {addOn.installed && <><dt>Status</dt><dd>{serverStatusText(live, disabled)}</dd></>}
            {live?.serverInfo && <><dt>Server reports</dt><dd>{[live.serverInfo.name, live.serverInfo.version].filter(Boolean).join(" ")}</dd></>}
            <dt>Languages</dt><dd>{server.languages.join(", ")}</dd>
          </dl>
          <h4>Categories</h4>
          <div className="zv-ext-chips"><span className="zv-ext-chip">Programming Languages</span></div>
        </aside>
      </div>
    </div>
  );
}
