import type { DockviewGroupPanel } from "dockview";
import { commands } from "../../commands/registry";
import type { MenuItem } from "../../ui/contextMenu";
import { dockApi, hidePanel, splitActive, toggleMaximize } from "../dock";
import { closeGroup, requestPaneClose } from "../paneClose";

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

function activate(paneId: string): void {
  dockApi()?.getPanel(paneId)?.api.setActive();
}

export function tabMenu(paneId: string): MenuItem[] {
  const panel = dockApi()?.getPanel(paneId);
  return [
    { label: "Close", shortcut: chordOf("zuvo.pane.close"), run: () => void requestPaneClose(paneId) },
    { label: "Split Right", shortcut: chordOf("zuvo.pane.splitRight"), run: () => splitActive("right", paneId) },
    { label: "Split Down", shortcut: chordOf("zuvo.pane.splitDown"), run: () => splitActive("below", paneId) },
    { label: "Float", disabled: !panel || panel.group.api.location.type === "floating", run: () => panel && floatGroup(panel.group) },
    {
      label: isMaximized() ? "Restore Layout" : "Maximize",
      shortcut: chordOf("zuvo.pane.maximize"),
      run: () => {
        activate(paneId);
        toggleMaximize();
      },
    },
  ];
}

export function groupMenu(group: DockviewGroupPanel, narrow: boolean): MenuItem[] {
  const focus = () => group.activePanel?.api.setActive();
  const items: MenuItem[] = [];
  if (narrow) {
    items.push(
      { label: "Split Right", shortcut: chordOf("zuvo.pane.splitRight"), run: () => group.activePanel && splitActive("right", group.activePanel.id) },
      { label: "Split Down", shortcut: chordOf("zuvo.pane.splitDown"), run: () => group.activePanel && splitActive("below", group.activePanel.id) },
      {
        label: isMaximized() ? "Restore Layout" : "Maximize",
        shortcut: chordOf("zuvo.pane.maximize"),
        run: () => {
          focus();
          toggleMaximize();
        },
      },
      "separator",
    );
  }
  items.push({ label: "Float This Group", run: () => floatGroup(group) }, { label: "Close Group", danger: true, run: () => void closeGroup(group) });
  return items;
}

export function hideThePanel(): void {
  hidePanel();
}
