import { lazy, Suspense, useEffect, useState } from "react";
import { ContextMenuHost } from "../ui/ContextMenuHost";
import { DialogHost } from "../ui/DialogHost";
import { ErrorBoundary, ErrorPanel } from "../ui/ErrorPanel";
import { ProductMark } from "../ui/ProductMark";
import { ToastHost } from "../ui/ToastHost";
import { askAboutUnsaved, markWindowFailed } from "../workspace/workspace";
import { markStartup } from "../base/startupMarks";
import { startup, type StartupState } from "./startup";

// The shell's code is fetched and run while the start-up commands are on their way, not after.
// Start-up waits for it too, so the shell renders from the loaded module: a lazy component would
// suspend once even on a loaded module, and React holds back content revealed right after a
// fallback (by some 300 ms) so the screen does not flash.
type ShellModule = typeof import("../workbench/CockpitShell");
let shellModule: Promise<ShellModule> | null = null;
function loadShell() {
  shellModule ??= import("../workbench/CockpitShell").then((module) => {
    module.installWorkbench();
    markStartup("shell-module");
    return module;
  });
  return shellModule;
}
// Asked as soon as this chunk has run, before React's first render of the loading screen; from a
// microtask rather than the top level, for the reason start-up's commands are.
queueMicrotask(() => void loadShell().catch(() => undefined));

// Only when the module failed to load: its error then reaches the workbench's error boundary.
const LazyShell = lazy(loadShell);

// The loading screen shows only when start-up is slow: a quick start goes straight to the shell,
// without a flash of this screen and without its drawing on the way to the shell's.
const LOADING_DELAY_MS = 250;

function Loading() {
  const [shown, setShown] = useState(false);
  useEffect(() => {
    const timer = setTimeout(() => setShown(true), LOADING_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);
  if (!shown) return null;
  return (
    <div className="zv-screen" data-screen="loading">
      <ProductMark size={48} pulse />
    </div>
  );
}

function Screen({ onFirstFrame }: { onFirstFrame?: () => void }) {
  const [state, setState] = useState<StartupState>({ kind: "loading" });
  const [Shell, setShell] = useState<ShellModule["default"] | null>(null);
  useEffect(() => {
    const shell = loadShell().then((module) => module.default, () => null);
    void startup().then(async (next) => {
      markStartup("startup-done");
      if (next.kind === "ready") {
        const loaded = await shell;
        setShell(() => loaded);
      }
      setState(next);
    });
  }, []);
  // A start-up that ends without the shell has drawn its first frame all the same.
  useEffect(() => {
    if (state.kind === "error") onFirstFrame?.();
  }, [state.kind, onFirstFrame]);
  if (state.kind === "loading") return <Loading />;
  if (state.kind === "error")
    return (
      <div className="zv-screen" data-screen="error">
        <ProductMark size={40} className="zv-faint-mark" />
        <div className="zv-screen-error zv-selectable">{state.message}</div>
      </div>
    );
  return (
    <ErrorBoundary
      name="Workbench"
      onError={markWindowFailed}
      fallback={(error) => (
        <ErrorPanel
          title="The workbench stopped working"
          detail="An error occurred outside the panes. Running sessions keep running in the background. Reload the window to start the workbench again with the last saved pane layout."
          error={error}
          buttons={[{ label: "Reload Window", primary: true, run: () => void askAboutUnsaved("reload").then((ok) => ok && location.reload()) }]}
        />
      )}
    >
      {Shell ? (
        <Shell initialPath={state.initialPath} onFirstFrame={onFirstFrame} />
      ) : (
        <Suspense fallback={<Loading />}>
          <LazyShell initialPath={state.initialPath} onFirstFrame={onFirstFrame} />
        </Suspense>
      )}
    </ErrorBoundary>
  );
}

/** `onFirstFrame` runs once the window has drawn what start-up led to: the shell, or why not. */
export function Root({ onFirstFrame }: { onFirstFrame?: () => void } = {}) {
  return (
    <ErrorBoundary
      name="Window"
      onError={markWindowFailed}
      fallback={(error) => (
        <ErrorPanel
          title="ZUVOFORGE stopped working"
          detail="An error occurred in the window itself. Reloading starts it again with the last saved pane layout; unsaved changes in open files are lost."
          error={error}
          buttons={[{ label: "Reload Window", primary: true, run: () => location.reload() }]}
        />
      )}
    >
      <Screen onFirstFrame={onFirstFrame} />
      <DialogHost />
      <ContextMenuHost />
      <ToastHost />
    </ErrorBoundary>
  );
}
