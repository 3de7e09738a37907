import type { DockviewApi, GroupPanelPartInitParameters, IContentRenderer } from "dockview";
import { memo, useEffect, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { markStartup } from "../base/startupMarks";
import { createStore, useStore } from "../store/store";
import { ErrorBoundary, ErrorPanel } from "../ui/ErrorPanel";
import { fitPanelToCanvas, setCanvasSize, setDockApi } from "./dock";
import { StripFitter } from "./tabFit";
import { requestPaneClose } from "./paneClose";
import { paneContent, type PaneProps, type PaneType } from "./paneTypes";
import { forgetPaneFailure, useSimulatedFailure } from "./simulatedFailure";

// The docking canvas. Panes are drawn by React into the elements dockview gives each panel.

/** The docking library's chunk; the page asks for it early, the canvas runs it once drawn. */
export const loadCanvasDock = () => import("./canvasDock");

interface Mounted {
  element: HTMLElement;
  props: PaneProps;
}

const mountedStore = createStore<{ panes: Map<string, Mounted> }>({ panes: new Map() });

function mount(id: string, value: Mounted | null): void {
  const panes = new Map(mountedStore.get().panes);
  if (value) panes.set(id, value);
  else panes.delete(id);
  mountedStore.set({ panes });
}

class PaneRenderer implements IContentRenderer {
  readonly element = document.createElement("div");
  private id = "";
  constructor(private readonly type: string) {
    this.element.className = "zv-pane";
    this.element.addEventListener("pointerdown", () => this.activate(), true);
    this.element.addEventListener("focusin", () => this.activate());
  }
  private activate: () => void = () => undefined;
  init(params: GroupPanelPartInitParameters): void {
    this.id = params.api.id;
    this.activate = () => {
      if (!params.api.isActive) params.api.setActive();
    };
    // The panel's current parameters: the ones given at init go stale after updateParameters.
    const sync = () =>
      mount(this.id, { element: this.element, props: { id: this.id, type: this.type as PaneType, params: { ...(params.params ?? {}), ...(params.api.getParameters() ?? {}) } as Record<string, unknown>, title: params.api.title ?? "" } });
    sync();
    params.api.onDidTitleChange(sync);
    params.api.onDidParametersChange(sync);
  }
  dispose(): void {
    mount(this.id, null);
    forgetPaneFailure(this.id);
  }
}

function PaneContent(props: PaneProps) {
  useSimulatedFailure(props.id);
  const Content = paneContent(props.type);
  return Content ? <Content {...props} /> : null;
}

// A pane draws again only when its own mount record changes: opening, retitling or re-parameterising
// one pane leaves the others alone.
const PaneHost = memo(function PaneHost({ mounted }: { mounted: Mounted }) {
  const { props } = mounted;
  return createPortal(
    <ErrorBoundary
      name={`Pane ${props.id}`}
      fallback={(error, reset) => (
        <ErrorPanel
          title={`${props.title || "This pane"} stopped working`}
          detail="An error occurred while showing this pane. The rest of the window keeps working."
          error={error}
          buttons={[
            { label: "Reload pane", primary: true, run: () => {
              forgetPaneFailure(props.id);
              reset();
            } },
            // A failed pane may still hold unsaved text or a running process: its type asks first.
            { label: "Close pane", run: () => void requestPaneClose(props.id) },
          ]}
        />
      )}
    >
      <PaneContent {...props} />
    </ErrorBoundary>,
    mounted.element,
  );
});

/** `overlay` draws over the pane area (the settings page); `empty` shows while no pane is open. */
export function Canvas({ overlay, empty: whenEmpty }: { overlay?: ReactNode; empty?: ReactNode } = {}) {
  const host = useRef<HTMLDivElement>(null);
  const panes = useStore(mountedStore, (s) => s.panes);
  const empty = useStore(mountedStore, (s) => s.panes.size === 0);
  // A chunk that cannot load leaves no canvas to work with: the workbench's error screen says so.
  const [failed, setFailed] = useState<unknown>(null);
  if (failed !== null) throw failed;

  useEffect(() => {
    const el = host.current!;
    let api: DockviewApi | null = null;
    let observer: ResizeObserver | null = null;
    let fitter: StripFitter | null = null;
    let layoutChanged: { dispose(): void } | null = null;
    let frame = 0;
    let gone = false;
    void loadCanvasDock().then(({ createCanvasDock }) => {
      if (gone) return;
      api = createCanvasDock(el, (type) => new PaneRenderer(type));
      setDockApi(api);
      const dock = api;
      const strips = (fitter = new StripFitter(el));
      layoutChanged = dock.onDidLayoutChange(({ reasons }) => strips.layoutChanged(reasons));
      observer = new ResizeObserver(() => {
        cancelAnimationFrame(frame);
        frame = requestAnimationFrame(() => {
          setCanvasSize(el.clientWidth, el.clientHeight);
          dock.layout(el.clientWidth, el.clientHeight);
          fitPanelToCanvas();
          // The library reports no change of the layout when the whole canvas is resized.
          strips.schedule();
        });
      });
      observer.observe(el);
      markStartup("canvas-ready");
    }, (error: unknown) => {
      if (!gone) setFailed(error ?? new Error("the pane canvas could not be loaded"));
    });
    return () => {
      gone = true;
      observer?.disconnect();
      cancelAnimationFrame(frame);
      layoutChanged?.dispose();
      fitter?.dispose();
      if (api) {
        setDockApi(null);
        api.dispose();
      }
    };
  }, []);

  return (
    <div className="zv-canvas" data-tick-region="">
      <div ref={host} className="zv-canvas-dock" />
      {empty && whenEmpty}
      {overlay}
      {[...panes.entries()].map(([id, m]) => (
        <PaneHost key={id} mounted={m} />
      ))}
    </div>
  );
}
