import { createStore, useStore } from "../store/store";

export type MenuItem =
  | "separator"
  | {
      label: string;
      shortcut?: string;
      disabled?: boolean;
      checked?: boolean;
      submenu?: MenuItem[];
      danger?: boolean;
      run?: () => void;
    };

export interface OpenMenu {
  x: number;
  y: number;
  items: MenuItem[];
  onDismiss?: () => void;
  /** An element the menu belongs to (a menu bar button); pressing it does not count as outside. */
  anchor?: HTMLElement | null;
}

export const menuStore = createStore<{ menu: OpenMenu | null }>({ menu: null });

export function useContextMenu(): OpenMenu | null {
  return useStore(menuStore, (s) => s.menu);
}

export function openMenuAt(x: number, y: number, items: MenuItem[], options: { onDismiss?: () => void; anchor?: HTMLElement | null } = {}): void {
  const previous = menuStore.get().menu;
  menuStore.set({ menu: { x, y, items, ...options } });
  previous?.onDismiss?.();
}

/** Opens a menu at a mouse event's position instead of the browser's own menu. */
export function openContextMenu(event: { preventDefault(): void; stopPropagation(): void; clientX: number; clientY: number }, items: MenuItem[], onDismiss?: () => void): void {
  event.preventDefault();
  event.stopPropagation();
  openMenuAt(event.clientX, event.clientY, items, { onDismiss });
}

export function closeContextMenu(): void {
  const menu = menuStore.get().menu;
  if (!menu) return;
  menuStore.set({ menu: null });
  menu.onDismiss?.();
}

export function isContextMenuOpen(): boolean {
  return menuStore.get().menu !== null;
}

/** Keeps a box inside the window with a 4 px margin. */
export function placeMenu(x: number, y: number, width: number, height: number, viewW: number, viewH: number): { left: number; top: number } {
  const margin = 4;
  return {
    left: Math.max(margin, Math.min(x, viewW - width - margin)),
    top: Math.max(margin, Math.min(y, viewH - height - margin)),
  };
}
