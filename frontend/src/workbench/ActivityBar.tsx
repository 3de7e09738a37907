import { Blocks, Brain, Bug, CircleUser, Files, GitBranch, Layers, Rocket, Search, Settings, Users } from "lucide-react";
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { getPref, setPref } from "../settings/prefs";
import { openContextMenu, openMenuAt, type MenuItem } from "../ui/contextMenu";
import { ui, useUi } from "../ui/useUi";
import { manageMenu } from "./menus";

export const ACTIVITY_ENTRIES = [
  { id: "explorer", label: "Explorer", command: "workbench.view.explorer", needsFolder: true, icon: Files },
  { id: "search", label: "Search", command: "workbench.view.search", needsFolder: true, icon: Search },
  { id: "scm", label: "Source Control", command: "workbench.view.scm", needsFolder: true, icon: GitBranch },
  { id: "debug", label: "Run and Debug", command: "workbench.view.debug", needsFolder: true, icon: Bug },
  { id: "workspaces", label: "Workspaces", command: "zuvo.view.workspaces", needsFolder: false, icon: Layers },
  { id: "team", label: "Team", command: "zuvo.view.team", needsFolder: false, icon: Users },
  { id: "vantor", label: "VANTOR", command: "zuvo.view.vantor", needsFolder: true, icon: Rocket },
  { id: "memory", label: "Memory", command: "zuvo.view.memory", needsFolder: false, icon: Brain },
  { id: "extensions", label: "Extensions", command: "workbench.view.extensions", needsFolder: false, icon: Blocks },
] as const;

const HIDDEN_PREF = "activityBar.hidden";

export function ActivityBar() {
  const view = useUi((s) => (s.sidebarVisible ? s.sidebarView : null));
  const [hidden, setHidden] = useState<string[]>([]);
  const [focusIndex, setFocusIndex] = useState(0);
  const buttons = useRef<(HTMLButtonElement | null)[]>([]);

  useEffect(() => {
    void getPref<unknown>(HIDDEN_PREF).then(
      (v) => Array.isArray(v) && setHidden(v.filter((x): x is string => typeof x === "string")),
      () => undefined,
    );
  }, []);

  const shown = ACTIVITY_ENTRIES.filter((e) => !hidden.includes(e.id));
  const storeHidden = (next: string[]) => {
    setHidden(next);
    void setPref(HIDDEN_PREF, next).catch(() => undefined);
  };
  const menu = (): MenuItem[] => {
    const items: MenuItem[] = ACTIVITY_ENTRIES.map((e) => ({
      label: e.label,
      checked: !hidden.includes(e.id),
      run: () => storeHidden(hidden.includes(e.id) ? hidden.filter((h) => h !== e.id) : [...hidden, e.id]),
    }));
    if (hidden.length > 0) items.push("separator", { label: "Show All Icons", run: () => storeHidden([]) });
    return items;
  };
  const onKey = (e: KeyboardEvent) => {
    const last = shown.length - 1;
    const next = e.key === "ArrowDown" ? Math.min(last, focusIndex + 1) : e.key === "ArrowUp" ? Math.max(0, focusIndex - 1) : e.key === "Home" ? 0 : e.key === "End" ? last : null;
    if (next === null) return;
    e.preventDefault();
    setFocusIndex(next);
    buttons.current[next]?.focus();
  };

  return (
    <nav className="zv-activitybar" aria-label="Activity Bar" onContextMenu={(e) => openContextMenu(e, menu())} onKeyDown={onKey}>
      <div className="zv-activitybar-box">
        {shown.map((entry, i) => {
          const Icon = entry.icon;
          return (
            <button
              key={entry.id}
              ref={(el) => {
                buttons.current[i] = el;
              }}
              type="button"
              className="zv-activity-btn"
              title={entry.label}
              aria-label={entry.label}
              aria-pressed={view === entry.id}
              tabIndex={i === focusIndex ? 0 : -1}
              onClick={() => ui.showSidebarView(entry.id)}
            >
              <Icon size={20} strokeWidth={1.6} />
            </button>
          );
        })}
      </div>
      <div className="zv-activitybar-spacer" />
      <div className="zv-activitybar-box">
        <button type="button" className="zv-activity-btn" title="Accounts" aria-label="Accounts" tabIndex={-1}
          onClick={(e) => {
            const r = e.currentTarget.getBoundingClientRect();
            openMenuAt(r.right, r.top, [{ label: "No accounts: ZUVOFORGE needs none here", disabled: true }], { anchor: e.currentTarget });
          }}>
          <CircleUser size={20} strokeWidth={1.6} />
        </button>
        <button type="button" className="zv-activity-btn" title="Manage" aria-label="Manage" tabIndex={-1}
          onClick={(e) => {
            const r = e.currentTarget.getBoundingClientRect();
            openMenuAt(r.right, r.top, manageMenu(), { anchor: e.currentTarget });
          }}>
          <Settings size={20} strokeWidth={1.6} />
        </button>
      </div>
    </nav>
  );
}
