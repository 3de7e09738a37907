import { agentCommands } from "../agents/agentCommands";
import { startSearchFromEditor } from "../search/install";
import { dockApi, dockStore, focusAdjacentGroup, hasClosedPanes, reopenClosedPane, resetDockLayout, splitActive, tidyLayout, toggleMaximize, togglePanel, togglePanelMaximized } from "../dock/dock";
import { closeActivePane, requestPaneClose } from "../dock/paneClose";
import { simulatePaneFailure } from "../dock/simulatedFailure";
import { activatePane, floatGroup } from "../dock/tabActions";
import { openTerminal } from "../terminal/openTerminal";
import { terminalCommands } from "../terminal/terminalCommands";
import { customizeActivityBar } from "./activityIcons";
import { sideViewContent } from "../ui/sideViews";
import { openAuditLog } from "../views/audit/openAuditLog";
import { openKeyboardShortcuts, openSettings, openSettingsAt } from "../settingsEditor/settingsPageStore";
import { runOverrides } from "../settings/runOverrides";
import { set, setting } from "../settings/useSettings";
import { THEMES } from "../theme/themes";
import { pickColorTheme } from "../extensions/colorThemes";
import { pickIconTheme } from "../extensions/iconThemes";
import { notify } from "../ui/notify";
import { ui, uiStore } from "../ui/useUi";
import { askAboutUnsaved, closeWorkspace, discardSavedLayout, layoutFlags, pickAndOpenFolder } from "../workspace/workspace";
import { workspaceStore } from "../workspace/workspaceStore";
import { manageTrust } from "../workspace/trust";
import { activePaneShowsFile, goToLine } from "../documents/gotoLine";
import type { CommandTarget, WorkbenchCommand } from "../commands/registry";
import { zoomIn, zoomOut, zoomReset } from "./zoom";
import { activeBrowserPane } from "../panes/browser/browserPaneOps";

// The workbench's own commands. Only commands whose views and services exist are in the table;
// the other areas register theirs as they are built.

const folderOpen = () => workspaceStore.get().info !== null;
const panesOpen = () => dockStore.get().ready && (dockApi()?.panels.length ?? 0) > 0;

/** Shows a side bar view; available once that view is built and registered. */
function showView(id: string, title: string, view: string, keybinding?: string): WorkbenchCommand {
  return { id, title, category: "View", keybinding, when: () => sideViewContent(view) !== undefined, run: () => uiStore.update({ sidebarVisible: true, sidebarView: view }) };
}

function flip(key: string): Promise<boolean> {
  return set("user", key, !setting<boolean>(key));
}

function floatPane(target?: CommandTarget): void {
  const group = (target ? dockApi()?.getPanel(target.paneId) : dockApi()?.activePanel)?.group;
  if (group) floatGroup(group);
}

function maximizePane(target?: CommandTarget): void {
  if (target) activatePane(target.paneId);
  toggleMaximize();
}

async function toggleAutoSave(): Promise<void> {
  const next = setting<string>("files.autoSave") === "off" ? "afterDelay" : "off";
  if (!(await set("user", "files.autoSave", next))) return;
  notify("info", next === "off" ? "Auto save off" : `Auto save after ${setting<number>("files.autoSaveDelay")} ms`);
}

async function setBrowserAgents(on: boolean): Promise<void> {
  if (!(await set("user", "browser.agentControl", on))) return;
  notify("info", on ? "Agents started from now on get the browser tools." : "Agents can no longer use the browser. New agents start without the browser tools.");
}

function themeCommands(): WorkbenchCommand[] {
  return THEMES.map((t) => ({ id: `workbench.action.theme.${t.id}`, title: `Color Theme: ${t.label}`, category: "Preferences", run: () => set("user", "workbench.theme", t.id) }));
}

export function builtinCommands(): WorkbenchCommand[] {
  return [
    { id: "workbench.action.showCommands", title: "Show All Commands", category: "View", keybinding: "ctrl+shift+p", run: () => ui.openPalette("commands") },
    showView("workbench.view.explorer", "Show Explorer", "explorer", "ctrl+shift+e"),
    showView("workbench.view.scm", "Show Source Control", "scm", "ctrl+shift+g"),
    showView("zuvo.view.workspaces", "Show Workspaces", "workspaces"),
    showView("zuvo.view.team", "Show Team", "team"),
    showView("zuvo.view.vantor", "Show VANTOR", "vantor"),
    showView("zuvo.view.memory", "Show Memory", "memory"),
    showView("workbench.view.extensions", "Show Extensions", "extensions", "ctrl+shift+x"),
    { ...showView("workbench.view.search", "Find in Files", "search", "ctrl+shift+f"),
      run: () => {
        uiStore.update({ sidebarVisible: true, sidebarView: "search" });
        startSearchFromEditor();
      } },
    showView("workbench.view.debug", "Show Run and Debug", "debug", "ctrl+shift+d"),
    { id: "workbench.action.toggleSidebarVisibility", title: "Toggle Primary Side Bar", category: "View", keybinding: "ctrl+b", run: () => ui.toggleSidebar() },
    { id: "zuvo.rightDock.toggle", title: "Toggle Secondary Side Bar", category: "View", keybinding: "ctrl+shift+b", run: () => ui.toggleRightDock() },
    { id: "zuvo.activityBar.customize", title: "Activity Bar: Show or Hide Icons…", category: "View", run: customizeActivityBar },
    { id: "workbench.action.zoomIn", title: "Zoom In", category: "View", keybinding: "ctrl+=", run: zoomIn },
    { id: "workbench.action.zoomOut", title: "Zoom Out", category: "View", keybinding: "ctrl+-", run: zoomOut },
    { id: "workbench.action.zoomReset", title: "Reset Zoom", category: "View", keybinding: "ctrl+0", run: zoomReset },
    { id: "workbench.action.toggleDensity", title: "Toggle Compact Density", category: "View",
      run: () => set("user", "workbench.density", setting<string>("workbench.density") === "compact" ? "default" : "compact") },
    { id: "workbench.action.togglePanel", title: "Toggle Panel", category: "View", keybinding: "ctrl+j", run: () => togglePanel(() => void openTerminal("panel")) },
    { id: "workbench.action.toggleMaximizedPanel", title: "Maximize Panel Size", category: "View", run: togglePanelMaximized },
    { id: "workbench.action.resetLayout", title: "Reset Layout", category: "View",
      run: () => {
        uiStore.update({ sidebarVisible: true, sidebarView: "explorer", sidebarWidth: 260, rightDockVisible: true, rightDockWidth: 320 });
        resetDockLayout();
      } },

    { id: "workbench.action.quickOpen", title: "Go to File…", category: "Go", keybinding: "ctrl+p", when: folderOpen, run: () => ui.openPalette("files") },
    { id: "workbench.action.gotoLine", title: "Go to Line…", category: "Go", keybinding: "ctrl+g", when: activePaneShowsFile, run: goToLine },

    { id: "workbench.action.files.openFolder", title: "Open Folder…", category: "Workspace", keybinding: "ctrl+o", run: () => pickAndOpenFolder() },
    { id: "workbench.action.closeFolder", title: "Close Folder", category: "Workspace", when: folderOpen, run: () => closeWorkspace() },
    { id: "zuvo.workspace.manageTrust", title: "Manage Trust", category: "Workspace", when: folderOpen, run: () => manageTrust() },

    ...terminalCommands().filter((c) => c.category !== "Terminal"),
    { id: "zuvo.chat.toggleFocusView", title: "Toggle Focus View", category: "Agents", run: () => flip("chat.focusView") },
    { id: "zuvo.stream.toggle", title: "Toggle Stream Mode", category: "Agents", run: () => flip("stream.hideWork") },
    { id: "zuvo.browser.open", title: "Open Browser Pane", category: "View", run: (_target, address) => void import("../panes/browser/BrowserPane").then((m) => m.openBrowser(typeof address === "string" ? address : "")) },
    { id: "zuvo.browser.sendErrors", title: "Send Errors to Agent", category: "Browser", when: () => activeBrowserPane() !== null, run: () => void activeBrowserPane()?.sendErrors(null) },
    { id: "zuvo.browser.sendScreenshot", title: "Send Screenshot to Agent", category: "Browser", when: () => activeBrowserPane() !== null, run: () => void activeBrowserPane()?.sendScreenshot(null) },
    { id: "zuvo.browser.reload", title: "Reload Preview", category: "Browser", when: () => activeBrowserPane() !== null, run: () => activeBrowserPane()?.navigate("reload") },
    { id: "zuvo.browser.back", title: "Back", category: "Browser", when: () => activeBrowserPane() !== null, run: () => activeBrowserPane()?.navigate("back") },
    { id: "zuvo.browser.forward", title: "Forward", category: "Browser", when: () => activeBrowserPane() !== null, run: () => activeBrowserPane()?.navigate("forward") },
    { id: "zuvo.browser.agentsOff", title: "Stop Agents Using the Browser", category: "Agents", when: () => setting<boolean>("browser.agentControl") === true, run: () => setBrowserAgents(false) },
    { id: "zuvo.browser.agentsOn", title: "Let Agents Use the Browser", category: "Agents", when: () => setting<boolean>("browser.agentControl") !== true, run: () => setBrowserAgents(true) },

    ...terminalCommands().filter((c) => c.category === "Terminal"),

    { id: "zuvo.pane.splitRight", title: "Split Right", category: "Pane", keybinding: "shift+alt+=", run: (t) => splitActive("right", t?.paneId) },
    { id: "zuvo.pane.splitDown", title: "Split Down", category: "Pane", keybinding: "shift+alt+-", run: (t) => splitActive("below", t?.paneId) },
    { id: "zuvo.pane.focusNext", title: "Focus Next Pane", category: "Pane", keybinding: "f6", when: panesOpen, run: () => focusAdjacentGroup(1) },
    { id: "zuvo.pane.focusPrevious", title: "Focus Previous Pane", category: "Pane", keybinding: "shift+f6", when: panesOpen, run: () => focusAdjacentGroup(-1) },
    { id: "zuvo.pane.maximize", title: "Maximize / Restore Pane", category: "Pane", keybinding: "ctrl+shift+enter", when: panesOpen, run: maximizePane },
    { id: "zuvo.pane.close", title: "Close Pane", category: "Pane", keybinding: "ctrl+shift+w", when: panesOpen, run: (t) => void (t ? requestPaneClose(t.paneId) : closeActivePane()) },
    { id: "zuvo.pane.float", title: "Float Active Pane", category: "Pane", when: panesOpen, run: floatPane },
    { id: "zuvo.pane.reopen", title: "Reopen Closed Pane", category: "Pane", keybinding: "ctrl+shift+t", when: hasClosedPanes, run: () => void reopenClosedPane() },

    { id: "zuvo.layout.tidy", title: "Tidy Layout", category: "Layout", keybinding: "ctrl+alt+t", when: panesOpen, run: tidyLayout },
    { id: "zuvo.layout.discardSaved", title: "Discard Saved Layout That Could Not Be Restored", category: "Layout", when: () => layoutFlags.restoreFailure !== null, run: () => discardSavedLayout() },

    ...agentCommands(),

    { id: "workbench.action.toggleAutoSave", title: "Toggle Auto Save", category: "File", run: toggleAutoSave },

    { id: "workbench.action.openSettings", title: "Open Settings", category: "Preferences", keybinding: "ctrl+,", run: (_t, query) => (typeof query === "string" ? openSettingsAt(query) : openSettings()) },
    { id: "workbench.action.openGlobalKeybindings", title: "Open Keyboard Shortcuts", category: "Preferences", run: openKeyboardShortcuts },
    { id: "workbench.action.openAuditLog", title: "Open Audit Log", category: "Preferences", run: openAuditLog },
    { id: "workbench.action.selectTheme", title: "Color Theme", category: "Preferences", run: () => pickColorTheme() },
    { id: "workbench.action.selectIconTheme", title: "File Icon Theme", category: "Preferences", run: () => pickIconTheme() },
    ...themeCommands(),


    { id: "workbench.action.reloadWindow", title: "Reload Window", category: "Developer", run: async () => (await askAboutUnsaved("reload")) && location.reload() },
    { id: "zuvo.developer.simulatePaneError", title: "Simulate Pane Error (checks the error view of the active pane)", category: "Developer",
      when: () => runOverrides.developer && panesOpen(),
      run: () => {
        const active = dockApi()?.activePanel;
        if (active) simulatePaneFailure(active.id);
      } },

    { id: "workbench.action.showCommandsF1", title: "Show All Commands", hidden: true, keybinding: "f1", run: () => ui.openPalette("commands") },
    { id: "zuvo.view.sessions", title: "Show Workspaces", hidden: true, run: () => uiStore.update({ sidebarVisible: true, sidebarView: "workspaces" }) },
    { id: "workbench.action.zoomInShift", title: "Zoom In", hidden: true, keybinding: "ctrl+shift+=", run: zoomIn },
    { id: "workbench.action.zoomInNumpad", title: "Zoom In", hidden: true, keybinding: "ctrl+numpad_add", run: zoomIn },
    { id: "workbench.action.zoomOutNumpad", title: "Zoom Out", hidden: true, keybinding: "ctrl+numpad_subtract", run: zoomOut },
    { id: "workbench.action.zoomResetNumpad", title: "Reset Zoom", hidden: true, keybinding: "ctrl+numpad0", run: zoomReset },
    { id: "workbench.action.closeActiveEditor", title: "Close Pane", category: "Pane", hidden: true, keybinding: "ctrl+w", when: panesOpen, run: () => void closeActivePane() },
  ];
}
