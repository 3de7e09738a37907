import { Copy, Minus, PanelBottom, PanelLeft, PanelRight, LayoutTemplate, Square, X } from "lucide-react";
import { useEffect, useState, type MouseEvent } from "react";
import { togglePanel } from "../dock/dock";
import { appWindow } from "../ipc/framework";
import { openMenuAt, useContextMenu, type MenuItem } from "../ui/contextMenu";
import { ProductMark } from "../ui/ProductMark";
import { ui } from "../ui/useUi";
import { useWorkspace } from "../workspace/workspaceStore";
import { layoutMenu, menuBar } from "./menus";

function openBelow(e: MouseEvent<HTMLElement>, items: MenuItem[]): void {
  const r = e.currentTarget.getBoundingClientRect();
  openMenuAt(r.left, r.bottom, items, { anchor: e.currentTarget });
}

function MenuBar() {
  const open = useContextMenu();
  const [active, setActive] = useState<string | null>(null);
  useEffect(() => {
    if (!open) setActive(null);
  }, [open]);
  return (
    <div className="zv-menubar" role="menubar">
      {menuBar().map((m) => (
        <button
          key={m.label}
          type="button"
          role="menuitem"
          className={`zv-menubar-item${active === m.label ? " zv-open" : ""}`}
          onClick={(e) => {
            setActive(m.label);
            openBelow(e, m.items());
          }}
          onMouseEnter={(e) => {
            if (open && active && active !== m.label) {
              setActive(m.label);
              openBelow(e, m.items());
            }
          }}
        >
          {m.label}
        </button>
      ))}
    </div>
  );
}

function WindowButtons() {
  const [maximized, setMaximized] = useState(false);
  useEffect(() => {
    const read = () => void appWindow.isMaximized().then(setMaximized, () => undefined);
    read();
    window.addEventListener("resize", read);
    return () => window.removeEventListener("resize", read);
  }, []);
  return (
    <div className="zv-window-buttons">
      <button type="button" className="zv-window-btn" title="Minimize" aria-label="Minimize" onClick={() => void appWindow.minimize()}>
        <Minus size={16} />
      </button>
      <button type="button" className="zv-window-btn" title={maximized ? "Restore Down" : "Maximize"} aria-label={maximized ? "Restore Down" : "Maximize"} onClick={() => void appWindow.toggleMaximize()}>
        {maximized ? <Copy size={13} /> : <Square size={13} />}
      </button>
      <button type="button" className="zv-window-btn zv-window-close" title="Close" aria-label="Close" onClick={() => void appWindow.close()}>
        <X size={16} />
      </button>
    </div>
  );
}

export function TitleBar() {
  const name = useWorkspace((s) => s.info?.name ?? null);
  return (
    <header className="zv-titlebar" data-drag-region="" onMouseDown={(e) => e.target === e.currentTarget && void appWindow.startDragging().catch(() => undefined)}>
      <div className="zv-titlebar-left">
        <span className="zv-titlebar-mark" title="ZUVOFORGE">
          <ProductMark size={16} />
        </span>
        <MenuBar />
      </div>
      <div className="zv-titlebar-center">
        <button type="button" className="zv-command-center" onClick={() => ui.openPalette(name ? "files" : "commands")}>
          {name ?? "ZUVOFORGE"}
        </button>
      </div>
      <div className="zv-titlebar-right">
        <button type="button" className="zv-icon-btn" title="Toggle Primary Side Bar" aria-label="Toggle Primary Side Bar" onClick={() => ui.toggleSidebar()}>
          <PanelLeft size={16} />
        </button>
        <button type="button" className="zv-icon-btn" title="Toggle Panel" aria-label="Toggle Panel" onClick={() => void togglePanel()}>
          <PanelBottom size={16} />
        </button>
        <button type="button" className="zv-icon-btn" title="Toggle Secondary Side Bar" aria-label="Toggle Secondary Side Bar" onClick={() => ui.toggleRightDock()}>
          <PanelRight size={16} />
        </button>
        <button type="button" className="zv-icon-btn" title="Customize Layout" aria-label="Customize Layout" onClick={(e) => openBelow(e, layoutMenu())}>
          <LayoutTemplate size={16} />
        </button>
        <WindowButtons />
      </div>
    </header>
  );
}
