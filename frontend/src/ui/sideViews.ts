import type { ComponentType } from "react";

// The views of the primary side bar register their content here as they are built, with the
// buttons their head carries, if any.

const views = new Map<string, { content: ComponentType; actions?: ComponentType }>();

export function registerSideView(id: string, component: ComponentType, actions?: ComponentType): void {
  views.set(id, { content: component, actions });
}

export function sideViewContent(id: string): ComponentType | undefined {
  return views.get(id)?.content;
}

export function sideViewActions(id: string): ComponentType | undefined {
  return views.get(id)?.actions;
}
