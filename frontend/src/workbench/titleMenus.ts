import { currentInstalledAgents } from "../services/installedAgents";
import { api } from "../ipc/api";
import type { RecentProject } from "../ipc/types";
import { activeEditorStore } from "../editor/activeEditor";
import type { MenuItem } from "../ui/contextMenu";
import { appWindow } from "../ipc/framework";
import { closeWorkspace, openWorkspace } from "../workspace/workspace";
import { workspaceStore } from "../workspace/workspaceStore";
import { showAbout } from "./about";
import { commandMenuEntry as cmd } from "../commands/menuEntry";

// The nine title-bar menus, built from the command registry each time one opens.

const RECENT_IN_MENU = 6;

/** An entry naming an action of the focused code editor, with a fixed shortcut text. */
function editorEntry(label: string, action: string, shortcut?: string): MenuItem {
  const editor = activeEditorStore.get().editor;
  return {
    label,
    shortcut,
    disabled: editor === null,
    run: () => {
      if (!editor) return;
      editor.focus();
      if (action === "paste") void navigator.clipboard.readText().then((text) => editor.trigger(`paste:${text}`), () => editor.trigger("paste"));
      else editor.trigger(action);
    },
  };
}

let recent: RecentProject[] = [];

/** The recent list is read when the menu bar is hovered, so the File menu opens without waiting. */
export function refreshRecent(): void {
  void api.workspace.recentList().then((list) => (recent = list), () => undefined);
}

function fileMenu(): MenuItem[] {
  const open = workspaceStore.get().info?.roots[0] ?? null;
  const recents: MenuItem[] = recent.slice(0, RECENT_IN_MENU).map((r) => ({
    label: `Open Recent: ${r.name}`,
    disabled: r.path === open,
    run: () => void openWorkspace([r.path]),
  }));
  return [
    cmd("workbench.action.files.newUntitledFile", "New File…"),
    "separator",
    { ...cmd("workbench.action.files.openFolder", "Open Folder…") },
    ...recents,
    ...(open !== null ? [{ label: "Close Folder", run: () => void closeWorkspace() }] : []),
    "separator",
    cmd("workbench.action.files.save", "Save"),
    cmd("workbench.action.files.saveAll", "Save All"),
    cmd("workbench.action.files.revert", "Revert File"),
    cmd("workbench.action.toggleAutoSave", "Auto Save"),
    "separator",
    cmd("workbench.action.openSettings", "Settings"),
    "separator",
    { label: "Exit", run: () => void appWindow.close() },
  ];
}

/** "New <name>  ·  <version>" per usable agent; the version without a trailing "(…)". */
export function agentLaunchEntries(): MenuItem[] {
  const agents = currentInstalledAgents();
  if (agents.length === 0) return [{ label: "No CLI agents detected", disabled: true }];
  return agents.map((a) => {
    const version = a.version?.replace(/\s*\([^)]*\)\s*$/, "").trim();
    return cmd(`zuvo.agent.launch.${a.id}`, version ? `New ${a.name}  ·  ${version}` : `New ${a.name}`);
  });
}

export function titleMenus(): { label: string; items: () => MenuItem[] }[] {
  return [
    { label: "File", items: fileMenu },
    {
      label: "Edit",
      items: () => [
        editorEntry("Undo", "undo", "Ctrl+Z"), editorEntry("Redo", "redo", "Ctrl+Y"), "separator",
        editorEntry("Cut", "editor.action.clipboardCutAction", "Ctrl+X"), editorEntry("Copy", "editor.action.clipboardCopyAction", "Ctrl+C"), editorEntry("Paste", "paste", "Ctrl+V"), "separator",
        editorEntry("Find", "actions.find", "Ctrl+F"), editorEntry("Replace", "editor.action.startFindReplaceAction", "Ctrl+H"), "separator",
        cmd("workbench.view.search", "Find in Files"), editorEntry("Toggle Line Comment", "editor.action.commentLine", "Ctrl+/"),
      ],
    },
    {
      label: "Selection",
      items: () => [
        editorEntry("Select All", "editor.action.selectAll", "Ctrl+A"), editorEntry("Expand Selection", "editor.action.smartSelect.expand", "Shift+Alt+Right"),
        editorEntry("Shrink Selection", "editor.action.smartSelect.shrink", "Shift+Alt+Left"), "separator",
        editorEntry("Copy Line Up", "editor.action.copyLinesUpAction", "Shift+Alt+Up"), editorEntry("Copy Line Down", "editor.action.copyLinesDownAction", "Shift+Alt+Down"),
        editorEntry("Move Line Up", "editor.action.moveLinesUpAction", "Alt+Up"), editorEntry("Move Line Down", "editor.action.moveLinesDownAction", "Alt+Down"), "separator",
        editorEntry("Add Cursor Above", "editor.action.insertCursorAbove", "Ctrl+Alt+Up"), editorEntry("Add Cursor Below", "editor.action.insertCursorBelow", "Ctrl+Alt+Down"),
        editorEntry("Add Next Occurrence", "editor.action.addSelectionToNextFindMatch", "Ctrl+D"),
      ],
    },
    {
      label: "View",
      items: () => [
        cmd("workbench.action.showCommands", "Command Palette…"), "separator",
        cmd("workbench.view.explorer", "Explorer"), cmd("workbench.view.search", "Search"), cmd("workbench.view.scm", "Source Control"),
        cmd("zuvo.view.workspaces", "Workspaces"), cmd("zuvo.view.team", "Team"), cmd("zuvo.view.memory", "Memory"), "separator",
        cmd("workbench.actions.view.problems", "Problems"), cmd("zuvo.pane.output", "Output"), cmd("zuvo.view.bookmarks", "Bookmarks"), cmd("workbench.action.openAuditLog", "Audit Log"), "separator",
        cmd("workbench.action.toggleSidebarVisibility", "Toggle Primary Side Bar"), cmd("workbench.action.togglePanel", "Toggle Panel"),
        cmd("zuvo.rightDock.toggle", "Toggle Secondary Side Bar"), cmd("workbench.action.toggleMaximizedPanel", "Maximize Panel Size"), cmd("zuvo.pane.maximize", "Maximize Editor Group"),
      ],
    },
    {
      label: "Go",
      items: () => [
        cmd("workbench.action.quickOpen", "Go to File…"), cmd("workbench.action.gotoLine", "Go to Line…"),
        editorEntry("Go to Definition", "editor.action.revealDefinition", "F12"), editorEntry("Go to References", "editor.action.goToReferences", "Shift+F12"), "separator",
        cmd("zuvo.pane.focusNext", "Next Editor Group"), cmd("zuvo.pane.focusPrevious", "Previous Editor Group"),
      ],
    },
    {
      label: "Run",
      items: () => [
        cmd("workbench.action.debug.start", "Start Debugging"), cmd("workbench.action.debug.run", "Run Without Debugging"),
        cmd("workbench.action.debug.stop", "Stop Debugging"), cmd("workbench.action.debug.restart", "Restart Debugging"), "separator",
        cmd("workbench.action.debug.configure", "Open Configurations"), cmd("debug.addConfiguration", "Add Configuration…"), "separator",
        cmd("workbench.action.debug.stepOver", "Step Over"), cmd("workbench.action.debug.stepInto", "Step Into"), cmd("workbench.action.debug.stepOut", "Step Out"),
        cmd("workbench.action.debug.continue", "Continue"), "separator",
        cmd("editor.debug.action.toggleBreakpoint", "Toggle Breakpoint"), cmd("workbench.debug.viewlet.action.addFunctionBreakpointAction", "New Function Breakpoint…"),
        cmd("workbench.debug.viewlet.action.toggleBreakpointsActivatedAction", "Toggle Activate Breakpoints"), cmd("workbench.debug.viewlet.action.removeAllBreakpoints", "Remove All Breakpoints"),
      ],
    },
    {
      label: "Agents",
      items: () => [
        ...agentLaunchEntries(), "separator",
        cmd("zuvo.agent.launch", "Launch Agents…"), cmd("zuvo.agent.swarm", "Swarm: Agents on One Objective…"), cmd("zuvo.agent.review", "Review Agent Worktrees"),
        cmd("zuvo.team.new", "New Teammate…"), "separator",
        cmd("zuvo.agent.stopActive", "Stop Active Agent"), cmd("zuvo.agent.stopAll", "Stop All Agents"),
      ],
    },
    {
      label: "Terminal",
      items: () => [
        cmd("workbench.action.terminal.new", "New Terminal"), cmd("workbench.action.createTerminalEditor", "New Terminal in Editor Area"), cmd("workbench.action.terminal.toggle", "Toggle Terminal"), "separator",
        cmd("zuvo.pane.splitRight", "Split Right"), cmd("zuvo.pane.splitDown", "Split Down"), "separator",
        cmd("workbench.action.tasks.runTask", "Run Task…"), cmd("workbench.action.tasks.build", "Run Build Task…"), cmd("workbench.action.tasks.showTasks", "Show Running Tasks…"),
        cmd("workbench.action.tasks.restartTask", "Restart Running Task…"), cmd("workbench.action.tasks.terminate", "Terminate Task…"), "separator",
        cmd("workbench.action.tasks.configureTaskRunner", "Configure Tasks…"), cmd("workbench.action.tasks.configureDefaultBuildTask", "Configure Default Build Task…"),
      ],
    },
    {
      label: "Help",
      items: () => [
        cmd("workbench.action.showCommands", "Show All Commands"), cmd("workbench.action.openGlobalKeybindings", "Keyboard Shortcuts"), cmd("workbench.action.openAuditLog", "Open Audit Log"), "separator",
        cmd("workbench.action.reloadWindow", "Reload Window"), "separator",
        { label: "About ZUVOFORGE", run: () => void showAbout() },
      ],
    },
  ];
}

/** How many menus fit in the bar, from each menu's drawn width; the rest go behind the overflow button. */
export function menusThatFit(itemWidths: number[], barWidth: number): number {
  // A little space is kept between the last menu and the column's edge.
  const room = barWidth - 8;
  let used = 0;
  for (let i = 0; i < itemWidths.length; i++) {
    used += itemWidths[i];
    const reserve = i < itemWidths.length - 1 ? 30 : 0;
    if (used + reserve > room) return i;
  }
  return itemWidths.length;
}
