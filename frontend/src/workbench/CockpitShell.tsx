import { lazy, Suspense, useEffect, useLayoutEffect, useState } from "react";
import { Canvas } from "../dock/Canvas";
import { visibleText } from "../base/visibleText";
import { exposeComponentLoaders } from "../components/loaders";
import { dockApi, dockStore, useDock } from "../dock/dock";
import { listenEffect } from "../ipc/events";
import { appWindow } from "../ipc/framework";
import { LatestValue } from "../ipc/latestValue";
import { loadDisabled } from "../settings/prefs";
import { loadWorkspace, settingsStore, useSettings } from "../settings/useSettings";
import { applyColorTheme } from "../theme/applyTheme";
import { setThemeAttribute } from "../theme/themes";
import { notify } from "../ui/notify";
import { ui, uiStore } from "../ui/useUi";
import { openWorkspace, saveSession } from "../workspace/workspace";
import { trustLoader } from "../workspace/trust";
import { firstRoot, useWorkspace, workspaceStore } from "../workspace/workspaceStore";
import { ActivityBar } from "./ActivityBar";
import { loadHiddenActivityIcons } from "./activityIcons";
import { PrimarySideBar, SecondarySideBar } from "./SideBars";
import { StatusBar } from "./StatusBar";
import { TitleBar } from "./TitleBar";
import { startSessionServices } from "../sessions/install";
import { installQuitFlow } from "./quitFlow";
import { installKeyHandler, installWorkbenchCommands } from "./installCommands";
import { showZoom } from "./zoom";
import { Palette } from "../palette/Palette";
import { QuickInput } from "../palette/QuickInput";
import { SettingsPage } from "../settingsEditor/SettingsPage";
import "./shell.css";
import { markStartupAfterPaint } from "../base/startupMarks";
import { installDocumentViews } from "../documents/install";
import { installExplorerViews } from "../explorer/install";
import { installToolPanes } from "../panes/install";
import { installTerminalViews } from "../terminal/install";
import { installChatView } from "../chatView/install";
import { installAgentViews } from "../agents/installAgentViews";
import { installMemoryView } from "../memory/installMemoryView";
import { installMissionViews } from "../missions/installMissionViews";
import { installSourceControl } from "../scm/install";
import { installSearchViews } from "../search/install";
import { installDictation } from "../voice/install";
import { Dashboard } from "../agents/Dashboard";
import { LauncherHost } from "../agents/LauncherDialog";
import { installToolServers } from "../mcp/install";
import { installExtensions } from "./extensionsSections";
import { startExtensionContributions } from "../extensions/install";
import { startToolServers } from "../mcp/mcpStore";
import { ApprovalDialog } from "../mcp/ApprovalDialog";
import { startAgentBrowser } from "../panes/browser/agentBrowserStore";
import { installPlugins, startPlugins } from "../plugins/install";
import { installLanguageServers } from "../languages/install";
import { installExtensionHost } from "../exthost/install";
import { once } from "../base/once";

/**
 * Registers every view, pane, command and listener of the workbench; start-up runs it once the
 * module is in, before the first render. It runs as a function rather than at the module's top
 * level: a request made from a module's top level has the whole chunk on its stack, and a page
 * driven over DevTools reparses the chunk to name where each such request came from.
 */
export const installWorkbench = once((): void => {
  installDocumentViews();
  installToolPanes();
  installExplorerViews();
  installTerminalViews();
  installChatView();
  installAgentViews();
  installMemoryView();
  installMissionViews();
  installSourceControl();
  installSearchViews();
  installDictation();
  installToolServers();
  installExtensions();
  installPlugins();
  installWorkbenchCommands();
});

const TrustBanner = lazy(() => import("../workspace/TrustBanner"));

const SAVE_DELAY_MS = 800;

function useWiring(initialPath: string | null): void {
  const ready = useDock((s) => s.ready);
  const theme = useSettings((s) => s.effective["workbench.theme"] as string);
  const density = useSettings((s) => s.effective["workbench.density"] as string);
  const zoom = useSettings((s) => s.effective["window.zoomLevel"] as number);

  // 1. The folder to start with opens once the canvas exists.
  useEffect(() => {
    if (ready && initialPath !== null) void openWorkspace([initialPath], { atStart: true });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ready]);

  // 3. The window width decides the narrow mode.
  useEffect(() => {
    const report = () => ui.setWindowWidth(window.innerWidth);
    report();
    window.addEventListener("resize", report);
    return () => window.removeEventListener("resize", report);
  }, []);

  // 6-8. Theme, zoom and density.
  useEffect(() => {
    setThemeAttribute(theme);
  }, [theme]);
  useEffect(() => {
    showZoom(zoom);
  }, [zoom]);
  useEffect(() => {
    document.documentElement.setAttribute("data-density", density);
  }, [density]);
  useEffect(() => {
    exposeComponentLoaders();
    void loadDisabled();
    void loadHiddenActivityIcons();
    applyColorTheme(null);
  }, []);

  useEffect(() => installKeyHandler(), []);

  // 10, 18. Sessions, statistics, agent tracking, the close and quit flow, handed-over paths.
  // These open panes when the back end asks, so they start once the pane canvas exists.
  useEffect(() => (ready ? startSessionServices() : undefined), [ready]);
  useEffect(() => (ready ? installQuitFlow() : undefined), [ready]);
  useEffect(() => (ready ? startToolServers() : undefined), [ready]);
  useEffect(() => (ready ? startAgentBrowser() : undefined), [ready]);
  useEffect(() => (ready ? startPlugins() : undefined), [ready]);
  useEffect(() => (ready ? startExtensionContributions() : undefined), [ready]);
  useEffect(() => (ready ? installLanguageServers() : undefined), [ready]);
  useEffect(() => (ready ? installExtensionHost() : undefined), [ready]);

  // 15-16, 18. Broadcast events.
  useEffect(() => listenEffect<string>("app-warning", (text) => notify("warning", String(text))), []);
  useEffect(
    () =>
      listenEffect<{ paths?: string[]; overflow?: boolean }>("fs-changed", (payload) => {
        const file = settingsStore.get().workspaceSettingsPath;
        if (file && (payload?.overflow || payload?.paths?.includes(file))) void loadWorkspace(firstRoot(), trustLoader);
      }),
    [],
  );

  // 20. Window title. It follows the dock through a subscription: drawing the shell again on every
  // change of the dock would draw the whole workbench for each pane that opens.
  const folder = useWorkspace((s) => s.info?.name ?? null);
  const [windowTitle] = useState(() => new LatestValue<string>((title) => appWindow.setTitle(title)));
  useEffect(() => {
    let shown: string | null = null;
    const show = () => {
      const active = dockApi()?.activePanel?.title ?? null;
      const title = visibleText([active, folder, "ZUVOFORGE"].filter(Boolean).join(" — "));
      if (title === shown) return;
      shown = title;
      document.title = title;
      windowTitle.set(title);
    };
    show();
    return dockStore.subscribe(show);
  }, [folder, windowTitle]);

  // 21. The layout is saved after a quiet spell, and at once when the page is hidden.
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | null = null;
    const schedule = () => {
      if (timer) clearTimeout(timer);
      timer = setTimeout(() => void saveSession(), SAVE_DELAY_MS);
    };
    let lastUi = uiStore.get();
    const offUi = uiStore.subscribe(() => {
      const s = uiStore.get();
      const changed = s.sidebarVisible !== lastUi.sidebarVisible || s.sidebarView !== lastUi.sidebarView || s.sidebarWidth !== lastUi.sidebarWidth ||
        s.rightDockVisible !== lastUi.rightDockVisible || s.rightDockWidth !== lastUi.rightDockWidth || s.rightDockView !== lastUi.rightDockView ||
        s.explorerSessionsOpen !== lastUi.explorerSessionsOpen;
      lastUi = s;
      if (changed) schedule();
    });
    const offDock = dockStore.subscribe(schedule);
    let lastExpanded = workspaceStore.get().expanded;
    const offExplorer = workspaceStore.subscribe(() => {
      if (workspaceStore.get().expanded !== lastExpanded) schedule();
      lastExpanded = workspaceStore.get().expanded;
    });
    const hidden = () => document.visibilityState === "hidden" && void saveSession();
    document.addEventListener("visibilitychange", hidden);
    return () => {
      offUi();
      offDock();
      offExplorer();
      document.removeEventListener("visibilitychange", hidden);
      if (timer) clearTimeout(timer);
    };
  }, []);
}


/** `onFirstFrame` runs once the first frame that shows the shell has been drawn. */
export default function CockpitShell({ initialPath, onFirstFrame }: { initialPath: string | null; onFirstFrame?: () => void }) {
  useWiring(initialPath);
  // Asked for while the first render is committed, so the mark follows the first frame that shows
  // the shell rather than the one after the mount effects.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  useLayoutEffect(() => markStartupAfterPaint("shell-drawn", onFirstFrame), []);
  // "drawn" from the first frame; "ready" once the pane canvas exists and panes can open.
  const canvasReady = useDock((s) => s.ready);
  return (
    <div className="zv-shell" data-shell={canvasReady ? "ready" : "drawn"}>
      <TitleBar />
      <Suspense fallback={null}>
        <TrustBanner />
      </Suspense>
      <div className="zv-main">
        <ActivityBar />
        <PrimarySideBar />
        <Canvas overlay={<SettingsPage />} empty={<Dashboard />} />
        <SecondarySideBar />
      </div>
      <StatusBar />
      <Palette />
      <QuickInput />
      <LauncherHost />
      <ApprovalDialog />
    </div>
  );
}
