import { CircleUser, Settings } from "lucide-react";
import { useRef, useState, type KeyboardEvent } from "react";
import { openContextMenu, openMenuAt, type MenuItem } from "../ui/contextMenu";
import { ui, useUi } from "../ui/useUi";
import { availableActivityEntries, showAllActivityIcons, toggleActivityIcon, useHiddenActivityIcons } from "./activityIcons";
import { currentInstalledAgents } from "../services/installedAgents";
import { useSessions } from "../sessions/useSessions";
import { accountsMenu } from "./agentMenus";
import { githubAccountEntries } from "../scm/githubAccount";
import { manageMenu } from "./menus";
import { PluginActivityButtons } from "../plugins/PluginViews";
import { ExtensionActivityButtons } from "../exthost/ExtensionContainers";

/** A badge's text: the count, "99+" above 99, nothing for none. */
export function badgeText(count: number): string | null {
  return count <= 0 ? null : count > 99 ? "99+" : String(count);
}

export function ActivityBar() {
  const view = useUi((s) => (s.sidebarVisible ? s.sidebarView : null));
  const hidden = useHiddenActivityIcons();
  const [focusIndex, setFocusIndex] = useState(0);
  const buttons = useRef<(HTMLButtonElement | null)[]>([]);
  const running = useSessions((s) => s.sessions.filter((session) => session.running).length);
  const badges: Record<string, string | null> = { workspaces: badgeText(running) };

  const entries = availableActivityEntries();
  const shown = entries.filter((e) => !hidden.includes(e.id));
  // Hiding icons must not leave the bar without a button in the tab order.
  const focusAt = Math.max(0, Math.min(focusIndex, shown.length - 1));
  const menu = (): MenuItem[] => {
    const items: MenuItem[] = entries.map((e) => ({
      label: e.label,
      checked: !hidden.includes(e.id),
      run: () => toggleActivityIcon(e.id),
    }));
    if (shown.length < entries.length) items.push("separator", { label: "Show All Icons", run: showAllActivityIcons });
    return items;
  };
  const onKey = (e: KeyboardEvent) => {
    const last = shown.length - 1;
    const next = e.key === "ArrowDown" ? Math.min(last, focusAt + 1) : e.key === "ArrowUp" ? Math.max(0, focusAt - 1) : e.key === "Home" ? 0 : e.key === "End" ? last : null;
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
              tabIndex={i === focusAt ? 0 : -1}
              onClick={() => ui.showSidebarView(entry.id)}
            >
              <Icon size={20} strokeWidth={1.6} />
              {badges[entry.id] && <span className="zv-activity-badge">{badges[entry.id]}</span>}
            </button>
          );
        })}
        <PluginActivityButtons />
        <ExtensionActivityButtons />
      </div>
      <div className="zv-activitybar-spacer" />
      <div className="zv-activitybar-box">
        <button type="button" className="zv-activity-btn" title="Accounts" aria-label="Accounts" tabIndex={-1}
          onClick={(e) => {
            const r = e.currentTarget.getBoundingClientRect();
            openMenuAt(r.right, r.top, accountsMenu(currentInstalledAgents(), githubAccountEntries()), { anchor: e.currentTarget });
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
