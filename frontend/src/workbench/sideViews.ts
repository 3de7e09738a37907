import type { ComponentType } from "react";

// The views of the primary side bar register their content here as they are built.

const views = new Map<string, ComponentType>();

export function registerSideView(id: string, component: ComponentType): void {
  views.set(id, component);
}

export function sideViewContent(id: string): ComponentType | undefined {
  return views.get(id);
}
