import { X } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { dockApi } from "../dock/dock";
import { registerPaneContent } from "../dock/paneTypes";
import { SETTING_DEFS } from "../settings/defs";
import { extensionSettingsStore, filterGroups } from "../settings/extensionSettings";
import { useStore } from "../store/store";
import { uiStore } from "../ui/useUi";
import { useWorkspace } from "../workspace/workspaceStore";
import { COMMONLY_USED, foundText, matchesSearch, sections, shownSettings } from "./filter";
import { SettingRow, type Scope } from "./SettingRow";
import { ExtensionSettingRow } from "./ExtensionSettingRow";
import { closeSettings, settingsRequest, takeSettingsRequest, useSettingsPage, type SettingsRequest, type SettingsTab } from "./settingsPageStore";
import { ShortcutsTab } from "./ShortcutsTab";
import "./settings.css";

// The settings page over the pane area: workbench settings in two scopes, and key bindings.

// The section of the extensions' own settings, after the workbench's settings of the same name when it has some.
const EXTENSIONS = "Extensions";
const SECTIONS = [...new Set([COMMONLY_USED, ...sections(), EXTENSIONS])];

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

/** The settings page over the pane area. */
export function SettingsPage() {
  const open = useSettingsPage((s) => s.open);
  const pending = useStore(settingsRequest, (s) => s);
  const returnFocus = useRef<Element | null>(null);
  // Each request taken draws the editor afresh, also one that arrives while the page is open.
  const [shown, setShown] = useState<{ request: SettingsRequest; serial: number } | null>(null);
  useCloseOnElsewhere(open);

  useLayoutEffect(() => {
    if (!open) {
      if (shown) (returnFocus.current as HTMLElement | null)?.focus?.();
      setShown(null);
      return;
    }
    if (!shown) returnFocus.current = document.activeElement;
    if (!shown || pending.query !== null || pending.tab !== null) setShown({ request: takeSettingsRequest(), serial: (shown?.serial ?? 0) + 1 });
  }, [open, pending]); // eslint-disable-line react-hooks/exhaustive-deps

  if (!open || !shown) return null;
  return <SettingsEditor key={shown.serial} request={shown.request} onClose={closeSettings} className="zv-settings-page" />;
}

/** The pane type "settings": the same editor inside a pane. */
export function SettingsPane() {
  return <SettingsEditor request={{ query: null, tab: null }} className="zv-settings-page zv-settings-in-pane" />;
}

registerPaneContent("settings", SettingsPane);

function SettingsEditor({ request, onClose, className }: { request: SettingsRequest; onClose?: () => void; className: string }) {
  const hasFolder = useWorkspace((s) => s.info !== null);
  const [scope, setScope] = useState<Scope>("user");
  const [search, setSearch] = useState(request.query ?? "");
  const [tab, setTab] = useState<SettingsTab>(request.tab ?? "settings");
  const [section, setSection] = useState(COMMONLY_USED);
  const searchField = useRef<HTMLInputElement>(null);

  useLayoutEffect(() => searchField.current?.focus(), []);

  useEffect(() => {
    if (!hasFolder && scope === "workspace") setScope("user");
  }, [hasFolder, scope]);

  const allGroups = useStore(extensionSettingsStore, (s) => s.groups) ?? [];
  const searching = search.trim().length > 0 && !search.startsWith("@ext:");
  const shown = shownSettings(search, section);
  const groups = search.trim().length > 0 ? filterGroups(allGroups, search) : section === EXTENSIONS ? allGroups : [];
  const extensionHits = groups.reduce((n, g) => n + g.settings.length, 0);
  const hits = (name: string) =>
    (name === COMMONLY_USED ? shownSettings("", COMMONLY_USED) : SETTING_DEFS.filter((d) => d.section === name)).filter((d) => matchesSearch(d, search)).length +
    (name === EXTENSIONS ? extensionHits : 0);

  return (
    <div className={className} role="region" aria-label="Settings">
      <div className="zv-settings-top">
        <span className="zv-settings-title">Settings</span>
        <div className="zv-settings-tabs" role="tablist">
          <button type="button" role="tab" aria-selected={tab === "settings"} onClick={() => setTab("settings")}>Settings</button>
          <button type="button" role="tab" aria-selected={tab === "keys"} onClick={() => setTab("keys")}>Keyboard Shortcuts</button>
        </div>
        {onClose && (
          <button type="button" className="zv-icon-btn" title="Close Settings (Esc)" aria-label="Close Settings (Esc)" onClick={onClose}>
            <X size={16} />
          </button>
        )}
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
              {searching && <div className="zv-settings-found">{foundText(shown.length + extensionHits)}</div>}
              {shown.map((def) => <SettingRow key={`${scope}:${def.key}`} def={def} scope={scope} />)}
              {groups.map((group) => (
                <section key={group.extId} className="zv-settings-group" data-extension={group.extId}>
                  <h3 className="zv-settings-group-title">{group.title}</h3>
                  {group.settings.map((setting) => <ExtensionSettingRow key={`${scope}:${setting.key}`} setting={setting} scope={scope} />)}
                </section>
              ))}
            </div>
          </div>
        </>
      )}
    </div>
  );
}
