import type { ComponentType } from "react";
import type { PaneProps } from "../dock/paneTypes";

// The chat view hands its pane in when it is part of the build; session panes and launches ask for it.

let chatView: ComponentType<PaneProps> | null = null;

/** Null takes it out again (a build or a test without it). */
export function registerChatView(component: ComponentType<PaneProps> | null): void {
  chatView = component;
}

export function registeredChatView(): ComponentType<PaneProps> | null {
  return chatView;
}
