import { Bot, ChevronDown, Copy, Minus, MoreHorizontal, PanelBottom, PanelLeft, PanelRight, LayoutTemplate, Square, SquareTerminal, X } from "lucide-react";
import { DictationPill } from "../voice/DictationPill";
import { DebugToolbar } from "../debug/DebugToolbar";
import { useEffect, useRef, useState, type MouseEvent } from "react";
import { visibleText } from "../base/visibleText";
import { commands } from "../commands/registry";
import { useRegistryVersion } from "../commands/useRegistry";
import { menusThatFit, refreshRecent } from "./titleMenus";
import { useInstalledAgents } from "../services/installedAgents";
import { appWindow } from "../ipc/framework";
import { openMenuAt, useContextMenu, type MenuItem } from "../ui/contextMenu";
import { errorMessage } from "../ipc/errors";
import { notify } from "../ui/notify";
import { ProductMark } from "../ui/ProductMark";
import { ui } from "../ui/useUi";
import { useWorkspace } from "../workspace/workspaceStore";
import { newAgentMenu } from "./agentMenus";
import { layoutMenu, menuBar } from "./menus";

function openBelow(e: MouseEvent<HTMLElement>, items: MenuItem[]): void {
  const r = e.currentTarget.getBoundingClientRect();
  openMenuAt(r.left, r.bottom, items, { anchor: e.currentTarget });
}

function MenuBar() {
  const open = useContextMenu();
  const [active, setActive] = useState<string | null>(null);
  const bar = useRef<HTMLDivElement>(null);
  const [fit, setFit] = useState(Number.MAX_SAFE_INTEGER);
  const menus = menuBar();
  useEffect(() => {
    if (!open) setActive(null);
  }, [open]);
  // The recent list changes when a folder opens or closes; read it then, not only on hover, so a
  // click that comes before the hover's answer still finds it.
  const folder = useWorkspace((s) => s.info?.roots[0] ?? null);
  useEffect(refreshRecent, [folder]);
  // Every menu is drawn at first (the title bar's column clips what does not fit); the overflow is
  // worked out when the observer first reports the bar's size, from the widths the menus were laid
  // out with, so the first frame waits neither for a forced layout nor for text measured apart.
  // Hidden menus keep the width they last had on screen.
  const widths = useRef<number[] | null>(null);
  useEffect(() => {
    const host = bar.current?.parentElement;
    if (!host) return;
    const observer = new ResizeObserver(() => {
      const drawn = bar.current?.querySelectorAll<HTMLElement>(":scope > .zv-menubar-item:not(.zv-menubar-more)") ?? [];
      if (widths.current === null && drawn.length !== menus.length) return;
      widths.current ??= [];
      drawn.forEach((item, i) => (widths.current![i] = item.getBoundingClientRect().width));
      // The room is what the title bar's left column leaves from the menu bar's own left edge on.
      const room = host.getBoundingClientRect().right - (bar.current?.getBoundingClientRect().left ?? 0);
      setFit(menusThatFit(widths.current, room));
    });
    observer.observe(host);
    return () => observer.disconnect();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  const shown = menus.slice(0, fit);
  const rest = menus.slice(fit);
  return (
    <div ref={bar} className="zv-menubar" role="menubar" onMouseEnter={refreshRecent}>
      {shown.map((m) => (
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
      {rest.length > 0 && (
        <button type="button" role="menuitem" className="zv-menubar-item zv-menubar-more" title={shown.length === 0 ? "Application Menu" : "More"} aria-label={shown.length === 0 ? "Application Menu" : "More"}
          onClick={(e) => openBelow(e, rest.map((m) => ({ label: m.label, submenu: m.items() })))}>
          <MoreHorizontal size={16} />
        </button>
      )}
    </div>
  );
}

function CommandCenter({ name }: { name: string | null }) {
  const version = useRegistryVersion();
  const quickOpen = commands.effectiveChord("workbench.action.quickOpen");
  const showAll = commands.effectiveChord("workbench.action.showCommands");
  const title = name
    ? `Search files by name (${quickOpen ? commands.chordLabel(quickOpen) : "Ctrl+P"}), > for commands`
    : commands.titleWithChord("Show All Commands", "workbench.action.showCommands");
  return (
    <button type="button" className="zv-command-center" data-version={version} title={title} aria-label={title} data-chord={showAll ?? undefined} onClick={() => ui.openPalette(name ? "files" : "commands")}>
      {name === null ? "ZUVOFORGE" : visibleText(name)}
    </button>
  );
}

function NewAgentButton() {
  const { detected, installed } = useInstalledAgents();
  return (
    <button type="button" className="zv-new-agent" title="New Agent" aria-label="New Agent" aria-haspopup="menu" onClick={(e) => openBelow(e, newAgentMenu(detected === null ? null : installed))}>
      <Bot size={15} />
      <span>New Agent</span>
      <ChevronDown size={13} />
    </button>
  );
}

/** A title bar button that runs a command; its tooltip carries the command's shortcut. */
function CommandButton({ id, label, Icon }: { id: string; label: string; Icon: typeof Bot }) {
  useRegistryVersion();
  return (
    <button type="button" className="zv-icon-btn" title={commands.titleWithChord(label, id)} aria-label={label} onClick={() => void commands.runById(id).catch((error: unknown) => notify("error", errorMessage(error)))}>
      <Icon size={16} />
    </button>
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
        <CommandCenter name={name} />
        <NewAgentButton />
        <DictationPill />
        <DebugToolbar />
      </div>
      <div className="zv-titlebar-right">
        <CommandButton id="workbench.action.createTerminalEditor" label="New Terminal in Editor Area" Icon={SquareTerminal} />
        <span className="zv-titlebar-separator" role="separator" />
        <CommandButton id="workbench.action.toggleSidebarVisibility" label="Toggle Primary Side Bar" Icon={PanelLeft} />
        {/* The command opens a terminal in the panel when the panel is empty. */}
        <CommandButton id="workbench.action.togglePanel" label="Toggle Panel" Icon={PanelBottom} />
        <CommandButton id="zuvo.rightDock.toggle" label="Toggle Secondary Side Bar" Icon={PanelRight} />
        <button type="button" className="zv-icon-btn" title="Customize Layout" aria-label="Customize Layout" onClick={(e) => openBelow(e, layoutMenu())}>
          <LayoutTemplate size={16} />
        </button>
        <WindowButtons />
      </div>
    </header>
  );
}
