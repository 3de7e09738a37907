import { File } from "lucide-react";
import { baseName, pathKey } from "../base/pathKeys";
import type { PaneParams, PaneTabLook } from "../dock/paneTabs";
import { FileIcon } from "../ui/FileIcon";
import { useDocView } from "./docState";

// The tab of an editor pane: its file's icon, its path on hover, and the unsaved and conflict marks.

const pathOf = (params: PaneParams) => (typeof params.path === "string" ? params.path : null);

export const editorTab: PaneTabLook = {
  Icon: ({ params }) => {
    const path = pathOf(params);
    return path ? <FileIcon name={baseName(path)} /> : <File size={14} />;
  },
  tooltip: pathOf,
  useDocFlags: (params) => {
    const path = pathOf(params);
    const doc = useDocView(path ? pathKey(path) : "");
    return { dirty: doc?.dirty === true, conflict: !!doc && doc.conflict !== "none" };
  },
};
