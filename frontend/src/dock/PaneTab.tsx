import type { DockviewGroupPanel, ITabRenderer, TabPartInitParameters } from "dockview";
import {
  AppWindow, Blocks, Bookmark, Bug, ClipboardCheck, File, FolderTree, GitBranch, GitCompare, GitMerge, Globe, Layers, Puzzle,
  Rocket, ScrollText, Search, Server, Settings, ShieldCheck, Terminal, X, type LucideIcon,
} from "lucide-react";
import { useEffect, useState } from "react";
import { createRoot, type Root } from "react-dom/client";
import { visibleText } from "../base/visibleText";
import { openContextMenu } from "../ui/contextMenu";
import { ErrorBoundary } from "../ui/ErrorPanel";
import { dockApi, refreshTabOverflow } from "./dock";
import { TabWidths } from "./tabWidths";
import { requestPaneClose } from "./paneClose";
import { paneTabLook, type DocFlags } from "./paneTabs";
import { tabMenu } from "./tabActions";
import "./tabs.css";

// The tab of every pane: its icon, title, process dot and close button, with a menu of its own.

const TYPE_ICONS: Record<string, LucideIcon> = {
  diff: GitCompare, merge: GitMerge, browser: Globe, explorer: FolderTree, search: Search, git: GitBranch, problems: ShieldCheck,
  output: ScrollText, settings: Settings, audit: ClipboardCheck, sessions: Layers, bookmarks: Bookmark, extension: Blocks, review: GitCompare,
  mcp: Server, plugin: Puzzle, webview: AppWindow, pty: Terminal, vantor: Rocket, debugConsole: Bug,
};

interface TabState {
  type: string;
  params: Record<string, unknown>;
  title: string;
}

const NO_DOC_FLAGS: DocFlags = { dirty: false, conflict: false };
const noDocFlags = () => NO_DOC_FLAGS;

function TabBody({ id, state }: { id: string; state: TabState }) {
  const { type, params, title } = state;
  // A tab keeps its type, and its look is taken once, so the type's hook runs on every draw.
  const [look] = useState(() => paneTabLook(type));
  const { dirty, conflict } = (look?.useDocFlags ?? noDocFlags)(params);
  const TypeIcon = TYPE_ICONS[type] ?? File;
  const icon = look?.Icon ? <look.Icon params={params} /> : <TypeIcon size={14} />;
  const Mark = look?.Mark;
  return (
    <div
      className="zv-tab"
      data-pane-type={type}
      onAuxClick={(e) => {
        if (e.button !== 1) return;
        e.preventDefault();
        void requestPaneClose(id);
      }}
      onMouseDown={(e) => e.button === 1 && e.preventDefault()}
      onContextMenu={(e) => openContextMenu(e, tabMenu(id))}
    >
      <span className="zv-tab-icon">{icon}</span>
      <span className={`zv-tab-title${params.preview === true ? " zv-tab-preview" : ""}${conflict ? " zv-tab-conflict" : ""}`} title={visibleText(look?.tooltip?.(params) ?? title)}>
        {visibleText(title)}
      </span>
      {Mark && <Mark params={params} />}
      <button
        type="button"
        className={`zv-tab-close${dirty ? " zv-tab-dirty" : ""}`}
        title={dirty ? "Unsaved changes — close" : "Close"}
        aria-label={dirty ? "Unsaved changes — close" : "Close"}
        onPointerDown={(e) => e.stopPropagation()}
        onClick={(e) => {
          e.stopPropagation();
          void requestPaneClose(id);
        }}
      >
        {dirty && <span className="zv-tab-dirty-dot" />}
        <X size={13} className="zv-tab-x" />
      </button>
    </div>
  );
}

function TabView({ id, subscribe, read }: { id: string; subscribe: (f: () => void) => () => void; read: () => TabState }) {
  const [state, setState] = useState(read);
  useEffect(() => subscribe(() => setState(read())), [subscribe, read]);
  return (
    <ErrorBoundary
      name={`Tab ${id}`}
      fallback={() => (
        <span className="zv-tab zv-tab-failed" title="This tab could not be shown">
          {visibleText(state.title) || "Pane"}
        </span>
      )}
    >
      <TabBody id={id} state={state} />
    </ErrorBoundary>
  );
}

/**
 * The docking library collapses an edge group to a strip when its active tab is clicked; the panel
 * stays as it is instead. Listening ahead of the library (capture phase) also covers the tab's padding.
 */
function keepEdgeGroupOpen(e: MouseEvent): void {
  const tab = e.target instanceof Element ? e.target.closest(".dv-tab") : null;
  const id = tab?.querySelector<HTMLElement>(".zv-tab-host")?.dataset.paneId;
  const panel = id ? dockApi()?.getPanel(id) : undefined;
  if (!panel) return;
  const group = panel.group;
  if (group.api.location.type === "edge" && group.activePanel === panel && !group.api.isCollapsed()) e.preventDefault();
}

let edgeGuardInstalled = false;

// A tab's width is known only once its title is drawn.
const tabWidths = new TabWidths((strip) => refreshTabOverflow(strip));

export class PaneTabRenderer implements ITabRenderer {
  readonly element = document.createElement("div");
  private root: Root | null = null;
  private disposers: { dispose(): void }[] = [];

  constructor() {
    this.element.className = "zv-tab-host";
    if (!edgeGuardInstalled) {
      edgeGuardInstalled = true;
      document.addEventListener("click", keepEdgeGroupOpen, true);
    }
  }

  init(params: TabPartInitParameters): void {
    const api = params.api;
    this.element.dataset.paneId = api.id;
    const listeners = new Set<() => void>();
    const notify = () => listeners.forEach((l) => l());
    this.disposers.push(api.onDidTitleChange(notify), api.onDidParametersChange(notify));
    const read = (): TabState => ({
      type: api.component,
      params: { ...(params.params ?? {}), ...(api.getParameters() ?? {}) } as Record<string, unknown>,
      title: api.title ?? "",
    });
    const subscribe = (l: () => void) => {
      listeners.add(l);
      return () => listeners.delete(l);
    };
    this.disposers.push({ dispose: tabWidths.watch(this.element) });
    this.root = createRoot(this.element);
    this.root.render(<TabView id={api.id} subscribe={subscribe} read={read} />);
  }

  dispose(): void {
    for (const d of this.disposers) d.dispose();
    const root = this.root;
    this.root = null;
    // Unmounting during dockview's own render pass would warn; the next task is safe.
    queueMicrotask(() => root?.unmount());
  }
}

export type { DockviewGroupPanel };
