import { Bell, BellDot, Cpu, Radio, Save, ZoomIn } from "lucide-react";
import { useEffect, useRef, useState, type MouseEvent } from "react";
import { commands } from "../commands/registry";
import { useRegistryVersion } from "../commands/useRegistry";
import { zoomPercent, zoomReset } from "./zoom";
import { useStore } from "../store/store";
import { set, useSettings } from "../settings/useSettings";
import { openMenuAt, type MenuItem } from "../ui/contextMenu";
import { ui, uiStore, useUi } from "../ui/useUi";
import { sessionsStore } from "../sessions/useSessions";
import { machineLoadText, notificationLine, plural } from "../base/format";

// The status bar items of the workbench's own state: machine load, zoom, stream mode,
// auto save and notifications.

const NARROW_STATUS_PX = 1000;
const MENU_ENTRY_PX = 26;
const NEWEST_NOTIFICATIONS = 15;

function withChord(text: string, id: string): string {
  return commands.titleWithChord(text, id);
}

function openAbove(e: MouseEvent<HTMLElement>, items: MenuItem[]): void {
  const r = e.currentTarget.getBoundingClientRect();
  openMenuAt(r.left, r.top - 4 - items.length * MENU_ENTRY_PX, items, { anchor: e.currentTarget });
}

export function MachineLoadItem() {
  const stats = useStore(sessionsStore, (s) => s.stats) as Parameters<typeof machineLoadText>[0];
  const ref = useRef<HTMLSpanElement>(null);
  const [wide, setWide] = useState(true);
  useEffect(() => {
    const bar = ref.current?.parentElement;
    if (!bar) return;
    const observer = new ResizeObserver(() => setWide(bar.clientWidth >= NARROW_STATUS_PX));
    observer.observe(bar);
    return () => observer.disconnect();
  }, []);
  const text = machineLoadText(stats);
  return (
    <span ref={ref} className="zv-status-item zv-status-static zv-status-load" hidden={!wide || text === null}
      title="Machine CPU · memory in use · ZUVO's own memory (per agent: Agent Activity → Resources)">
      <Cpu size={13} /> <span className="zv-status-load-text">{text}</span>
    </span>
  );
}

export function ZoomItem() {
  useRegistryVersion();
  const level = useSettings((s) => s.effective["window.zoomLevel"] as number);
  if (!level) return null;
  const percent = zoomPercent(level);
  return (
    <button type="button" className="zv-status-item" data-status="zoom" title={withChord("Zoom: click to reset", "workbench.action.zoomReset")}
      aria-label={`Zoom ${percent} percent, reset`} onClick={() => void zoomReset()}>
      <ZoomIn size={13} /> {percent}%
    </button>
  );
}

export function StreamModeItem() {
  const on = useSettings((s) => s.effective["stream.hideWork"] === true);
  return (
    <button type="button" className={`zv-status-item${on ? " zv-status-warning" : ""}`}
      title={on ? "Stream mode is on: what agents do stays off the screen. Click to show it again" : "Stream mode is off. Click to hide what agents do while someone watches your screen"}
      aria-label={on ? "Stream mode is on, turn it off" : "Stream mode is off, turn it on"} onClick={() => void set("user", "stream.hideWork", !on)}>
      <Radio size={13} /> {on ? "Stream mode on" : "Stream mode"}
    </button>
  );
}

export function AutoSaveItem() {
  const off = useSettings((s) => s.effective["files.autoSave"] === "off");
  return (
    <button type="button" className="zv-status-item" title="Toggle Auto Save" onClick={() => void commands.runById("workbench.action.toggleAutoSave")}>
      <Save size={13} className={off ? "zv-dim" : undefined} /> {off ? "Auto Save off" : "Auto Save"}
    </button>
  );
}

export function NotificationsItem() {
  const unread = useUi((s) => s.unread);
  const title = unread > 0 ? `${plural(unread, "new notification")}` : "No new notifications";
  return (
    <button type="button" className="zv-status-item" title={title} aria-label={title}
      onClick={(e) => {
        ui.markRead();
        const newest = uiStore.get().notifications.slice(0, NEWEST_NOTIFICATIONS);
        openAbove(e, newest.length > 0 ? newest.map((n) => ({ label: notificationLine(n.at, n.message) })) : [{ label: "No notifications", disabled: true }]);
      }}>
      {unread > 0 ? <BellDot size={13} /> : <Bell size={13} />}
    </button>
  );
}
