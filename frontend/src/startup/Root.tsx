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
let shellModule: Promise<typeof import("../workbench/CockpitShell")> | null = null;
function loadShell() {
  shellModule ??= import("../workbench/CockpitShell").then((module) => {
    markStartup("shell-module");
    return module;
  });
  return shellModule;
}
const CockpitShell = lazy(loadShell);

function Loading() {
  return (
    <div className="zv-screen" data-screen="loading">
      <ProductMark size={48} pulse />
    </div>
  );
}

function Screen() {
  const [state, setState] = useState<StartupState>({ kind: "loading" });
  useEffect(() => {
    void startup().then((next) => {
      markStartup("startup-done");
      setState(next);
    });
    void loadShell().catch(() => undefined);
  }, []);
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
      <Suspense fallback={<Loading />}>
        <CockpitShell initialPath={state.initialPath} />
      </Suspense>
    </ErrorBoundary>
  );
}

export function Root() {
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
      <Screen />
      <DialogHost />
      <ContextMenuHost />
      <ToastHost />
    </ErrorBoundary>
  );
}
