import type { DockviewGroupPanel } from "dockview";
import { commandMenuEntry } from "../commands/menuEntry";
import { commands } from "../commands/registry";
import type { MenuItem } from "../ui/contextMenu";
import { typingField } from "../ui/lateKeys";
import { dockApi, hidePanel } from "./dock";
import { closeGroup } from "./paneClose";

// The actions of tabs and group headers: what the buttons and menus run.

const FLOAT_SIZE = { width: 720, height: 460 };
/** Group headers narrower than this show only the menu button. */
export const NARROW_GROUP_PX = 320;

export function chordOf(id: string): string | undefined {
  const chord = commands.effectiveChord(id);
  return chord ? commands.chordLabel(chord) : undefined;
}

export function floatGroup(group: DockviewGroupPanel): void {
  const dock = dockApi();
  if (!dock || group.api.location.type === "floating") return;
  dock.addFloatingGroup(group, { ...FLOAT_SIZE });
}

export function isMaximized(): boolean {
  return dockApi()?.hasMaximizedGroup() ?? false;
}

/** Makes a pane the active one, as the pane commands act on the active pane. */
export function activatePane(paneId: string): void {
  dockApi()?.getPanel(paneId)?.api.setActive();
}

/**
 * Whether a pane may move the keyboard into itself without the user asking: only while it is the
 * active pane and the user is not typing into a field outside it, so an agent that finishes a turn
 * elsewhere does not pull the caret away from what the user is typing. `paneRoot` is the pane's content.
 */
export function mayTakeKeyboard(paneId: string, paneRoot: Element | null): boolean {
  const panel = dockApi()?.getPanel(paneId);
  if (panel && !panel.api.isActive) return false;
  const focused = document.activeElement;
  if (focused === null || typingField(focused) === null) return true;
  return paneRoot?.contains(focused) ?? false;
}

// The menus run the pane commands through the registry, so a command's `when` holds here too.
export function tabMenu(paneId: string): MenuItem[] {
  const panel = dockApi()?.getPanel(paneId);
  const target = { paneId };
  const float = commandMenuEntry("zuvo.pane.float", "Float", target);
  return [
    commandMenuEntry("zuvo.pane.close", "Close", target),
    commandMenuEntry("zuvo.pane.splitRight", "Split Right", target),
    commandMenuEntry("zuvo.pane.splitDown", "Split Down", target),
    { ...float, disabled: float.disabled || !panel || panel.group.api.location.type === "floating" },
    commandMenuEntry("zuvo.pane.maximize", isMaximized() ? "Restore Layout" : "Maximize", target),
  ];
}

export function groupMenu(group: DockviewGroupPanel, narrow: boolean): MenuItem[] {
  const items: MenuItem[] = [];
  if (narrow) {
    const active = group.activePanel;
    const entry = (id: string, label: string) => {
      const item = commandMenuEntry(id, label, active ? { paneId: active.id } : undefined);
      return active ? item : { ...item, disabled: true };
    };
    items.push(
      entry("zuvo.pane.splitRight", "Split Right"),
      entry("zuvo.pane.splitDown", "Split Down"),
      entry("zuvo.pane.maximize", isMaximized() ? "Restore Layout" : "Maximize"),
      "separator",
    );
  }
  items.push({ label: "Float This Group", run: () => floatGroup(group) }, { label: "Close Group", danger: true, run: () => void closeGroup(group) });
  return items;
}

export function hideThePanel(): void {
  hidePanel();
}
