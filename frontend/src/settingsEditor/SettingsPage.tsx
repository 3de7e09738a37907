import { X } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { dockApi } from "../dock/dock";
import { SETTING_DEFS } from "../settings/defs";
import { uiStore } from "../ui/useUi";
import { useWorkspace } from "../workspace/workspaceStore";
import { COMMONLY_USED, foundText, matchesSearch, sections, shownSettings } from "./filter";
import { SettingRow, type Scope } from "./SettingRow";
import { closeSettings, takeSettingsRequest, useSettingsPage, type SettingsTab } from "./settingsPageStore";
import { ShortcutsTab } from "./ShortcutsTab";
import "./settings.css";

// The settings page over the pane area: workbench settings in two scopes, and key bindings.

const SECTIONS = [COMMONLY_USED, ...sections()];

/** Closes the page when the user turns to a pane or a side bar view. */
function useCloseOnElsewhere(open: boolean): void {
  useEffect(() => {
    if (!open) return;
    const dock = dockApi();
    const panesAtOpen = new Set(dock?.panels.map((p) => p.id) ?? []);
    const activeAtOpen = dock?.activePanel?.id ?? null;
    const disposers = dock
      ? [
          dock.onDidActivePanelChange((e) => e.panel && e.panel.id !== activeAtOpen && closeSettings()),
          dock.onDidAddPanel((p) => !panesAtOpen.has(p.id) && closeSettings()),
        ]
      : [];
    let last = uiStore.get();
    const off = uiStore.subscribe(() => {
      const s = uiStore.get();
      if (s.sidebarView !== last.sidebarView || (s.sidebarVisible && !last.sidebarVisible) || s.rightDockView !== last.rightDockView) closeSettings();
      last = s;
    });
    return () => {
      off();
      for (const d of disposers) d.dispose();
    };
  }, [open]);
}

export function SettingsPage() {
  const open = useSettingsPage((s) => s.open);
  const hasFolder = useWorkspace((s) => s.info !== null);
  const [scope, setScope] = useState<Scope>("user");
  const [search, setSearch] = useState("");
  const [tab, setTab] = useState<SettingsTab>("settings");
  const [section, setSection] = useState(COMMONLY_USED);
  const searchField = useRef<HTMLInputElement>(null);
  const returnFocus = useRef<Element | null>(null);
  useCloseOnElsewhere(open);

  useLayoutEffect(() => {
    if (!open) {
      (returnFocus.current as HTMLElement | null)?.focus?.();
      return;
    }
    returnFocus.current = document.activeElement;
    const request = takeSettingsRequest();
    setTab(request.tab ?? "settings");
    setSearch(request.query ?? "");
    setScope("user");
    setSection(COMMONLY_USED);
    searchField.current?.focus();
  }, [open]);

  useEffect(() => {
    if (!hasFolder && scope === "workspace") setScope("user");
  }, [hasFolder, scope]);

  if (!open) return null;
  const searching = search.trim().length > 0 && !search.startsWith("@ext:");
  const shown = shownSettings(search, section);
  const hits = (name: string) => (name === COMMONLY_USED ? shownSettings("", COMMONLY_USED) : SETTING_DEFS.filter((d) => d.section === name)).filter((d) => matchesSearch(d, search)).length;

  return (
    <div className="zv-settings-page" role="region" aria-label="Settings">
      <div className="zv-settings-top">
        <span className="zv-settings-title">Settings</span>
        <div className="zv-settings-tabs" role="tablist">
          <button type="button" role="tab" aria-selected={tab === "settings"} onClick={() => setTab("settings")}>Settings</button>
          <button type="button" role="tab" aria-selected={tab === "keys"} onClick={() => setTab("keys")}>Keyboard Shortcuts</button>
        </div>
        <button type="button" className="zv-icon-btn" title="Close Settings (Esc)" aria-label="Close Settings (Esc)" onClick={closeSettings}>
          <X size={16} />
        </button>
      </div>
      <input ref={searchField} className="zv-input zv-settings-search" value={search} placeholder={tab === "settings" ? "Search settings" : "Search commands"}
        aria-label={tab === "settings" ? "Search settings" : "Search commands"} onChange={(e) => setSearch(e.target.value)} />
      {tab === "keys" ? (
        <div className="zv-settings-scroll"><ShortcutsTab search={search} /></div>
      ) : (
        <>
          <div className="zv-settings-scopes" role="tablist">
            <button type="button" role="tab" aria-selected={scope === "user"} title="Stored in ZUVOFORGE's local database, for every folder" onClick={() => setScope("user")}>User</button>
            <button type="button" role="tab" aria-selected={scope === "workspace"} disabled={!hasFolder} title="Stored in .zuvo/settings.json inside the open folder" onClick={() => setScope("workspace")}>Workspace</button>
          </div>
          <div className="zv-settings-body">
            <nav className="zv-settings-sections">
              {SECTIONS.map((name) => {
                const count = searching ? hits(name) : null;
                return (
                  <button key={name} type="button" className={`${!searching && section === name ? "zv-selected" : ""}${count === 0 ? " zv-dim" : ""}`}
                    onClick={() => {
                      setSearch("");
                      setSection(name);
                    }}>
                    {name}{count !== null && <span className="zv-count">{count}</span>}
                  </button>
                );
              })}
            </nav>
            <div className="zv-settings-scroll">
              {searching && <div className="zv-settings-found">{foundText(shown.length)}</div>}
              {shown.map((def) => <SettingRow key={`${scope}:${def.key}`} def={def} scope={scope} />)}
            </div>
          </div>
        </>
      )}
    </div>
  );
}
