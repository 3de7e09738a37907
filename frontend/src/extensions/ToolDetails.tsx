import { Check, Minus } from "lucide-react";
import { useState } from "react";
import { quickLaunch } from "../services/agentLauncher";
import type { PaneProps } from "../dock/paneTypes";
import { setDisabled, useExtensions } from "../settings/prefs";
import { set as setSetting, useSettings } from "../settings/useSettings";
import { useSessions } from "../sessions/useSessions";
import { THEMES } from "../theme/themes";
import { agentAddOn, THEME_ADD_ON, type AddOn } from "./addOn";
import { agentFeatures, CHAT_AGENTS, flagsCheckedText, signInText } from "./agentFeatures";
import { ToolHeader } from "./ToolHeader";
import { installTool } from "./addOnMenu";

// The details pane of an agent or of the built-in themes.

function agentText(addOn: AddOn): string {
  const where = CHAT_AGENTS.has(addOn.agentId ?? "") ? ", in its own terminal interface or in the chat view" : ", in its own terminal interface";
  return `${addOn.name} runs in ZUVOFORGE's agent panes${where}. Start one from the New Agent menu in the title bar, the launcher (Ctrl+Shift+A) or the command palette (“New ${addOn.name} Agent”). Teammates in the Team view can use it as their engine.`;
}

function ThemeList() {
  const theme = useSettings((s) => s.effective["workbench.theme"]);
  const extensionTheme = useSettings((s) => s.effective["workbench.colorTheme"]);
  return (
    <ul className="zv-ext-deps">
      {THEMES.map((t) => (
        <li key={t.id}>
          {t.label}{" "}
          {extensionTheme === "" && theme === t.id ? (
            <span className="zv-ext-faint">Current</span>
          ) : (
            <button type="button" className="zv-btn" onClick={() => { void setSetting("user", "workbench.colorTheme", ""); void setSetting("user", "workbench.theme", t.id); }}>Set Color Theme</button>
          )}
        </li>
      ))}
    </ul>
  );
}

export function ToolDetailsPane({ params }: PaneProps) {
  const id = typeof params.id === "string" ? params.id : "";
  const agents = useSessions((s) => s.agents);
  const detecting = useSessions((s) => s.detecting);
  const disabled = useExtensions((s) => s.disabled.includes(id));
  const [tab, setTab] = useState<"details" | "features">("details");
  const agent = agents?.find((a) => `agent:${a.id}` === id);
  const addOn = id === THEME_ADD_ON.id ? THEME_ADD_ON : agent ? agentAddOn(agent) : null;
  if (!addOn) return <div className="zv-ext-empty">{detecting || agents === null ? "Detecting…" : `ZUVOFORGE has no extension “${id}”.`}</div>;
  const isAgent = addOn.kind === "agent";
  return (
    <div className="zv-ext-details">
      <ToolHeader addOn={addOn} kind={isAgent ? "Agent" : "Color themes"} disabled={disabled}>
        {isAgent && addOn.installed && <button type="button" className="zv-btn" onClick={() => void setDisabled(id, !disabled)}>{disabled ? "Enable" : "Disable"}</button>}
        {isAgent && addOn.installed && agent && <button type="button" className="zv-btn" disabled={disabled} onClick={() => void quickLaunch(agent)}>New Agent</button>}
        {isAgent && !addOn.installed && <button type="button" className="zv-btn zv-btn-primary" onClick={() => void installTool(addOn)}>Install</button>}
      </ToolHeader>
      {disabled && <div className="zv-ext-support">Disabled: not offered for new sessions; running sessions keep running.</div>}
      <div className="zv-ext-details-body">
        <div className="zv-ext-details-main">
          {isAgent && (
            <div className="zv-ext-tabs" role="tablist">
              {(["details", "features"] as const).map((key) => (
                <button key={key} type="button" role="tab" aria-selected={tab === key} className={tab === key ? "zv-ext-tab zv-ext-tab-on" : "zv-ext-tab"} onClick={() => setTab(key)}>{key === "details" ? "Details" : "Features"}</button>
              ))}
            </div>
          )}
          <div className="zv-ext-readme">
            {isAgent && tab === "features" ? (
              agent?.path ? (
                <ul className="zv-ext-checklist">
                  {agentFeatures(agent).map((f) => <li key={f.text} className={f.checked ? "zv-ext-checked" : "zv-ext-unchecked"}>{f.checked ? <Check size={13} /> : <Minus size={13} />} {f.text}</li>)}
                </ul>
              ) : <p>Not detected.</p>
            ) : isAgent ? (
              <>
                <p>{agentText(addOn)}</p>
                <p>The composer under the pane types your messages into it when its prompt is on screen, queues them while it works, and sets its mode, effort and model with its own command-line flags.</p>
                {!addOn.installed && <p>Not found on this machine. Install: {addOn.installHint ?? "no install instructions"}</p>}
              </>
            ) : (
              <>
                <p>The color themes for the workbench, the editor and the terminals. Pick one here, in Settings, or with “Color Theme” in the command palette.</p>
                <ThemeList />
              </>
            )}
          </div>
        </div>
        <aside className="zv-ext-details-side">
          <h4>Installation</h4>
          <dl>
            <dt>Identifier</dt><dd>{isAgent ? agent?.id : addOn.id}</dd>
            <dt>Version</dt><dd>{addOn.version ?? "—"}</dd>
            {isAgent && <><dt>Location</dt><dd>{addOn.path ?? "Not found on this machine"}</dd></>}
            {addOn.installHint && <><dt>Install</dt><dd>{addOn.installHint}</dd></>}
            {agent && <><dt>Sign-in</dt><dd>{signInText(agent)}</dd></>}
            {agent && flagsCheckedText(agent) && <><dt>Flags checked</dt><dd>{flagsCheckedText(agent)}</dd></>}
          </dl>
          <h4>Categories</h4>
          <div className="zv-ext-chips"><span className="zv-ext-chip">{isAgent ? "AI Agents" : "Themes"}</span></div>
        </aside>
      </div>
    </div>
  );
}
