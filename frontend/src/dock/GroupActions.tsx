import type { DockviewGroupPanel, IHeaderActionsRenderer } from "dockview";
import { Columns2, Ellipsis, Maximize2, Minimize2, PanelBottomClose, Plus, Rows2 } from "lucide-react";
import { useEffect, useState } from "react";
import { createRoot, type Root } from "react-dom/client";
import { commands } from "../commands/registry";
import { openMenuAt } from "../ui/contextMenu";
import { PANEL_GROUP_ID, splitActive, toggleMaximize, useDock } from "./dock";
import { chordOf, groupMenu, hideThePanel, NARROW_GROUP_PX } from "./tabActions";

// The buttons on the right of a group's tab bar.

function tip(title: string, id: string): string {
  const chord = chordOf(id);
  return chord ? `${title} (${chord})` : title;
}

function Button({ title, label = title, onClick, children }: { title: string; label?: string; onClick: (e: React.MouseEvent<HTMLButtonElement>) => void; children: React.ReactNode }) {
  return (
    <button type="button" className="zv-icon-btn zv-group-action" title={title} aria-label={label} onPointerDown={(e) => e.stopPropagation()} onClick={onClick}>
      {children}
    </button>
  );
}

/** Whether the group is too narrow for its buttons; the actions draw again only when that flips, not on every resize. */
function useNarrowGroup(group: DockviewGroupPanel): boolean {
  const [narrow, setNarrow] = useState(group.api.width < NARROW_GROUP_PX);
  useEffect(() => {
    const d = group.api.onDidDimensionsChange((e) => setNarrow(e.width < NARROW_GROUP_PX));
    setNarrow(group.api.width < NARROW_GROUP_PX);
    return () => d.dispose();
  }, [group]);
  return narrow;
}

function GroupActions({ group }: { group: DockviewGroupPanel }) {
  const narrow = useNarrowGroup(group);
  // Only what the buttons show: a group's actions do not draw again when another pane opens.
  const maximized = useDock((s) => s.maximized);
  const [location, setLocation] = useState(group.api.location.type);
  useEffect(() => {
    const d = group.api.onDidLocationChange((e) => setLocation(e.location.type));
    return () => d.dispose();
  }, [group]);
  const focus = () => group.activePanel?.api.setActive();
  const menu = (e: React.MouseEvent<HTMLButtonElement>, narrow: boolean) => {
    const r = e.currentTarget.getBoundingClientRect();
    openMenuAt(r.left, r.bottom + 2, groupMenu(group, narrow), { anchor: e.currentTarget });
  };

  if (location === "floating") return null;
  if (group.id === PANEL_GROUP_ID) {
    return (
      <div className="zv-group-actions">
        <Button title={tip("New Terminal", "workbench.action.terminal.new")} label="New Terminal" onClick={() => void commands.runById("workbench.action.terminal.new")}>
          <Plus size={14} />
        </Button>
        <Button title={tip("Maximize Panel Size", "workbench.action.toggleMaximizedPanel")} label="Maximize Panel Size" onClick={() => void commands.runById("workbench.action.toggleMaximizedPanel")}>
          <Maximize2 size={14} />
        </Button>
        <Button title={tip("Hide Panel", "workbench.action.togglePanel")} label="Hide Panel" onClick={() => hideThePanel()}>
          <PanelBottomClose size={14} />
        </Button>
      </div>
    );
  }
  if (narrow) {
    return (
      <div className="zv-group-actions" data-narrow="true">
        <Button title="Split, maximize and more" label="More pane actions" onClick={(e) => menu(e, true)}>
          <Ellipsis size={14} />
        </Button>
      </div>
    );
  }
  const maxTitle = maximized ? "Restore layout" : "Maximize";
  return (
    <div className="zv-group-actions">
      <Button title={tip("Split right", "zuvo.pane.splitRight")} label="Split right" onClick={() => group.activePanel && splitActive("right", group.activePanel.id)}>
        <Columns2 size={14} />
      </Button>
      <Button title={tip("Split down", "zuvo.pane.splitDown")} label="Split down" onClick={() => group.activePanel && splitActive("below", group.activePanel.id)}>
        <Rows2 size={14} />
      </Button>
      <Button
        title={tip(maxTitle, "zuvo.pane.maximize")}
        label={maxTitle}
        onClick={() => {
          focus();
          toggleMaximize();
        }}
      >
        {maxTitle === "Maximize" ? <Maximize2 size={14} /> : <Minimize2 size={14} />}
      </Button>
      <Button title="More" onClick={(e) => menu(e, false)}>
        <Ellipsis size={14} />
      </Button>
    </div>
  );
}

export class GroupActionsRenderer implements IHeaderActionsRenderer {
  readonly element = document.createElement("div");
  private root: Root | null = null;

  constructor(private readonly group: DockviewGroupPanel) {
    this.element.className = "zv-group-actions-host";
  }

  init(): void {
    this.root = createRoot(this.element);
    this.root.render(<GroupActions group={this.group} />);
  }

  dispose(): void {
    const root = this.root;
    this.root = null;
    queueMicrotask(() => root?.unmount());
  }
}
