import { File, FileText } from "lucide-react";
import { pathKey } from "../base/pathKeys";
import type { PaneParams, PaneTabLook } from "../dock/paneTabs";
import { useDocView } from "./docState";

// The tab of an editor pane: its file's path on hover, and the unsaved and conflict marks.

const pathOf = (params: PaneParams) => (typeof params.path === "string" ? params.path : null);

export const editorTab: PaneTabLook = {
  Icon: ({ params }) => {
    const Icon = pathOf(params) ? FileText : File;
    return <Icon size={14} />;
  },
  tooltip: pathOf,
  useDocFlags: (params) => {
    const path = pathOf(params);
    const doc = useDocView(path ? pathKey(path) : "");
    return { dirty: doc?.dirty === true, conflict: !!doc && doc.conflict !== "none" };
  },
};
