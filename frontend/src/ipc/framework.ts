import { call } from "./api";
import { listen } from "./events";

// Framework operations granted to the main window: window controls, window events and the file
// dialogs. They travel like named commands under their "plugin:<plugin>|<command>" keys.

const WINDOW = "main";

function windowCommand<T = null>(command: string, args: object = {}): Promise<T> {
  return call<T>(`plugin:window|${command}`, { label: WINDOW, ...args });
}

export const appWindow = {
  setTitle: (title: string) => windowCommand("set_title", { value: title }),
  minimize: () => windowCommand("minimize"),
  toggleMaximize: () => windowCommand("toggle_maximize"),
  isMaximized: () => windowCommand<boolean>("is_maximized"),
  close: () => windowCommand("close"),
  destroy: () => windowCommand("destroy"),
  startDragging: () => windowCommand("start_dragging"),
  onResized: (handler: () => void) => listen("window-resized", handler),
  onCloseRequested: (handler: () => void) => listen("window-close-requested", handler),
};

export interface OpenDialogOptions {
  directory?: boolean;
  multiple?: boolean;
  title?: string;
  defaultPath?: string;
  filters?: { name: string; extensions: string[] }[];
}

/** The native open dialog: a path, a list of paths with `multiple`, or null when cancelled. */
export function openDialog(options: OpenDialogOptions): Promise<string | string[] | null> {
  return call("plugin:dialog|open", { options });
}

export function saveDialog(options: { title?: string; defaultPath?: string; filters?: OpenDialogOptions["filters"] }): Promise<string | null> {
  return call("plugin:dialog|save", { options });
}
