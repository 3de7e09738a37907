import type { ComponentType } from "react";
import type { PaneProps } from "../dock/paneTypes";

// The chat view lives above the terminal; it hands its pane in when it is part of the build.

let chatView: ComponentType<PaneProps> | null = null;

export function registerChatView(component: ComponentType<PaneProps>): void {
  chatView = component;
}

export function registeredChatView(): ComponentType<PaneProps> | null {
  return chatView;
}
