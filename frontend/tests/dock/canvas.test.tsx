import { act, Component, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// When the docking library's module arrives (or fails), and what it was asked for.
const library = (() => {
  const state = {
    created: [] as HTMLElement[],
    createPane: null as ((type: string) => { element: HTMLElement; init(params: unknown): void; dispose(): void }) | null,
    disposed: 0,
    release: (): void => undefined,
    fail: (_error: Error): void => undefined,
    gate: Promise.resolve(),
  };
  const reset = () => {
    state.created = [];
    state.disposed = 0;
    state.gate = new Promise<void>((resolve, reject) => {
      state.release = resolve;
      state.fail = reject;
    });
  };
  reset();
  return { state, reset };
})();

// A stand-in for the library's module: it arrives when the test lets it, and records the docks made.
async function fakeCanvasDock() {
  await library.state.gate;
  const noop = () => ({ dispose() {} });
  return {
    createCanvasDock: (element: HTMLElement, createPane: typeof library.state.createPane) => {
      library.state.created.push(element);
      library.state.createPane = createPane;
      return {
        onDidAddPanel: noop, onDidRemovePanel: noop, onDidActiveGroupChange: noop, onDidLayoutChange: noop, onDidActivePanelChange: noop,
        onDidMaximizedGroupChange: noop, onDidLayoutFromJSON: noop,
        getEdgeGroup: () => undefined, hasMaximizedGroup: () => false, isEdgeGroupVisible: () => false,
        groups: [], panels: [], layout: () => undefined,
        dispose: () => void library.state.disposed++,
      };
    },
  };
}

// The canvas asks for the library once per page; each test starts a fresh page's modules.
async function fresh() {
  vi.resetModules();
  vi.doMock("../../src/dock/canvasDock", fakeCanvasDock);
  const { Canvas } = await import("../../src/dock/Canvas");
  const dock = await import("../../src/dock/dock");
  const { registerPaneContent } = await import("../../src/dock/paneTypes");
  return { Canvas, dockApi: dock.dockApi, dockStore: dock.dockStore, registerPaneContent };
}

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
(globalThis as { ResizeObserver?: unknown }).ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
};

class Catch extends Component<{ children: ReactNode }, { error: unknown }> {
  state = { error: null as unknown };
  static getDerivedStateFromError(error: unknown) {
    return { error };
  }
  render() {
    return this.state.error ? <p data-failed>{String(this.state.error)}</p> : this.props.children;
  }
}

let host: HTMLDivElement;
let root: Root;

beforeEach(() => {
  library.reset();
  host = document.body.appendChild(document.createElement("div"));
  root = createRoot(host);
});

afterEach(() => {
  act(() => root.unmount());
  host.remove();
});

const draw = (Canvas: Awaited<ReturnType<typeof fresh>>["Canvas"]) =>
  act(() =>
    root.render(
      <Catch>
        <Canvas empty={<p data-empty>Start here</p>} />
      </Catch>,
    ),
  );

// Lets the module's promise and the effects it starts settle.
const settle = () => act(async () => {
  for (let i = 0; i < 5; i++) await new Promise((resolve) => setTimeout(resolve, 0));
});

describe("the pane canvas", () => {
  it("draws its empty page before the docking library arrives, then creates the dock on its host", async () => {
    const { Canvas, dockApi, dockStore } = await fresh();
    draw(Canvas);
    expect(host.querySelector("[data-empty]")).not.toBeNull();
    expect(dockStore.get().ready).toBe(false);
    expect(dockApi()).toBeNull();

    library.state.release();
    await settle();
    expect(library.state.created).toEqual([host.querySelector(".zv-canvas-dock")]);
    expect(dockStore.get().ready).toBe(true);
    expect(dockApi()).not.toBeNull();

    act(() => root.unmount());
    expect(library.state.disposed).toBe(1);
    expect(dockApi()).toBeNull();
    expect(dockStore.get().ready).toBe(false);
    root = createRoot(host);
  });

  it("creates no dock when it is taken away before the library arrives", async () => {
    const { Canvas, dockApi } = await fresh();
    draw(Canvas);
    act(() => root.unmount());
    library.state.release();
    await settle();
    expect(library.state.created).toEqual([]);
    expect(dockApi()).toBeNull();
    root = createRoot(host);
  });

  it("hands a library that cannot load to the error boundary instead of leaving a dead canvas", async () => {
    const { Canvas, dockApi } = await fresh();
    draw(Canvas);
    library.state.fail(new Error("chunk missing"));
    await settle();
    // (The test runner wraps the module's failure in its own error; what matters is where it lands.)
    expect(host.querySelector("[data-failed]")).not.toBeNull();
    expect(host.querySelector(".zv-canvas")).toBeNull();
    expect(dockApi()).toBeNull();
  });

  it("draws a pane again only when its own title or parameters change, not when others open", async () => {
    const { Canvas, registerPaneContent } = await fresh();
    const draws = new Map<string, number>();
    registerPaneContent("session", ({ id, title }) => {
      draws.set(id, (draws.get(id) ?? 0) + 1);
      return <p data-pane={id}>{title}</p>;
    });
    draw(Canvas);
    library.state.release();
    await settle();
    const retitle = new Map<string, () => void>();
    const open = (id: string) => {
      const api = {
        id,
        title: id,
        isActive: false,
        setActive() {},
        getParameters: () => ({}),
        onDidTitleChange: (run: () => void) => retitle.set(id, run),
        onDidParametersChange: () => ({ dispose() {} }),
      };
      const pane = library.state.createPane!("session");
      act(() => pane.init({ api, params: {} }));
      return { api, element: pane.element };
    };
    open("a");
    const b = open("b");
    open("c");
    expect(Object.fromEntries(draws)).toEqual({ a: 1, b: 1, c: 1 });
    b.api.title = "renamed";
    act(() => retitle.get("b")!());
    expect(Object.fromEntries(draws)).toEqual({ a: 1, b: 2, c: 1 });
    expect(b.element.textContent).toBe("renamed");
  });
});
