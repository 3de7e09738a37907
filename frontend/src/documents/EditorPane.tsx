import { lazy, Suspense } from "react";
import type { PaneProps } from "../dock/paneTypes";
import { FileIcon } from "../ui/FileIcon";
import { workspaceTree } from "../workspace/treeStore";
import { relativePath, joinPath } from "../base/pathKeys";
import { isPdf, mediaKind } from "../base/mediaKinds";
import { visibleText } from "../base/visibleText";
import { MediaViewer } from "../panes/media/MediaViewer";
import { uiStore } from "../ui/useUi";
import { CodeEditor } from "./CodeEditor";
import { PaneLoading } from "../ui/PaneLoading";
import "./editor.css";

const PdfViewer = lazy(() => import("../panes/pdf/PdfViewer").then((m) => ({ default: m.PdfViewer })));


function Breadcrumbs({ path }: { path: string }) {
  const root = workspaceTree.rootOf(path);
  const relative = root === null ? null : relativePath(path, root);
  if (root === null || !relative) return null;
  const segments = relative.split("/");
  return (
    <nav className="zv-breadcrumbs" aria-label="Breadcrumbs">
      {segments.map((segment, i) => {
        const target = joinPath(root, segments.slice(0, i + 1).join("/"));
        return (
          <button
            key={target}
            type="button"
            className="zv-breadcrumb"
            onClick={() => {
              uiStore.update({ sidebarVisible: true, sidebarView: "explorer" });
              void workspaceTree.revealPath(target);
            }}
          >
            {i === segments.length - 1 && <FileIcon name={segment} size={13} className="zv-breadcrumb-icon" />}
            {visibleText(segment)}
          </button>
        );
      })}
    </nav>
  );
}

export default function EditorPane({ id, params }: PaneProps) {
  const path = typeof params.path === "string" ? params.path : "";
  if (!path) return <div className="zv-pane-message">No file.</div>;
  const body = isPdf(path) ? (
    <Suspense fallback={<PaneLoading />}>
      <PdfViewer path={path} />
    </Suspense>
  ) : mediaKind(path) ? (
    <MediaViewer path={path} />
  ) : (
    <CodeEditor paneId={id} path={path} />
  );
  return (
    <div className="zv-editor-pane" data-path={path}>
      <Breadcrumbs path={path} />
      <div className="zv-editor-body">{body}</div>
    </div>
  );
}
