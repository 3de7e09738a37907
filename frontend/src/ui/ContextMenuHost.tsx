import { Check, ChevronRight } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { closeContextMenu, placeMenu, useContextMenu, type MenuItem } from "./contextMenu";

type Item = Exclude<MenuItem, "separator">;
const enabled = (item: MenuItem): item is Item => item !== "separator" && !item.disabled;

function MenuList({ items, x, y, side, onBack, autoFocus }: { items: MenuItem[]; x: number; y: number; side?: number; onBack?: () => void; autoFocus: boolean }) {
  const ref = useRef<HTMLDivElement>(null);
  const [pos, setPos] = useState({ left: x, top: y });
  const [focus, setFocus] = useState(-1);
  const [open, setOpen] = useState<{ index: number; focus: boolean } | null>(null);

  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const r = el.getBoundingClientRect();
    let left = x;
    // A submenu that would leave the window opens on the other side of its item.
    if (side !== undefined && x + r.width > window.innerWidth - 4) left = side - r.width;
    setPos(placeMenu(left, y, r.width, r.height, window.innerWidth, window.innerHeight));
    if (autoFocus) {
      el.focus();
      const first = items.findIndex(enabled);
      if (onBack) setFocus(first);
    }
  }, [x, y, side, items, autoFocus, onBack]);

  const move = (step: number) => {
    const n = items.length;
    for (let i = 1; i <= n; i++) {
      const idx = (((focus < 0 ? (step > 0 ? -1 : 0) : focus) + step * i) % n + n) % n;
      if (enabled(items[idx])) return setFocus(idx);
    }
  };

  const activate = (index: number, viaKey: boolean) => {
    const item = items[index];
    if (!enabled(item)) return;
    if (item.submenu) return setOpen({ index, focus: viaKey });
    closeContextMenu();
    item.run?.();
  };

  return (
    <div
      ref={ref}
      className="zv-menu"
      role="menu"
      tabIndex={-1}
      style={{ left: pos.left, top: pos.top, maxHeight: window.innerHeight - 8 }}
      onKeyDown={(e) => {
        if (open?.focus) return;
        e.stopPropagation();
        if (e.key === "ArrowDown") move(1);
        else if (e.key === "ArrowUp") move(-1);
        else if ((e.key === "Enter" || e.key === " ") && focus >= 0) activate(focus, true);
        else if (e.key === "ArrowRight" && focus >= 0 && enabled(items[focus]) && (items[focus] as Item).submenu) activate(focus, true);
        else if ((e.key === "Escape" || e.key === "ArrowLeft") && onBack) onBack();
        else if (e.key === "Escape") closeContextMenu();
        else return;
        e.preventDefault();
      }}
    >
      {items.map((item, i) =>
        item === "separator" ? (
          <div key={`sep-${i}`} className="zv-menu-separator" role="separator" />
        ) : (
          <div
            key={`${item.label}-${i}`}
            role={item.checked === undefined ? "menuitem" : "menuitemcheckbox"}
            aria-checked={item.checked}
            aria-disabled={item.disabled}
            className={`zv-menu-item${focus === i ? " zv-focused" : ""}${item.danger ? " zv-danger" : ""}${item.disabled ? " zv-disabled" : ""}`}
            title={item.label.length > 70 ? item.label : undefined}
            onMouseEnter={() => {
              setFocus(i);
              setOpen(item.submenu && !item.disabled ? { index: i, focus: false } : null);
            }}
            onClick={() => activate(i, false)}
          >
            <span className="zv-menu-check">{item.checked ? <Check size={14} /> : null}</span>
            <span className="zv-menu-label">{item.label}</span>
            {item.shortcut && <span className="zv-menu-shortcut">{item.shortcut}</span>}
            {item.submenu && <ChevronRight size={14} />}
            {open?.index === i && item.submenu && (
              <SubmenuAt parent={ref} index={i} items={item.submenu} focus={open.focus} onBack={() => { setOpen(null); ref.current?.focus(); }} />
            )}
          </div>
        ),
      )}
    </div>
  );
}

function SubmenuAt({ parent, index, items, focus, onBack }: { parent: React.RefObject<HTMLDivElement | null>; index: number; items: MenuItem[]; focus: boolean; onBack: () => void }) {
  const row = parent.current?.children[index] as HTMLElement | undefined;
  const r = row?.getBoundingClientRect();
  if (!r) return null;
  return (
    <div onClick={(e) => e.stopPropagation()} onMouseEnter={(e) => e.stopPropagation()}>
      <MenuList items={items} x={r.right} y={r.top - 4} side={r.left} onBack={onBack} autoFocus={focus} />
    </div>
  );
}

export function ContextMenuHost() {
  const menu = useContextMenu();
  useEffect(() => {
    if (!menu) return;
    const outside = (e: MouseEvent) => {
      const target = e.target as Node;
      if ((target as Element).closest?.(".zv-menu")) return;
      if (menu.anchor && menu.anchor.contains(target)) return;
      closeContextMenu();
    };
    const blur = () => closeContextMenu();
    window.addEventListener("mousedown", outside, true);
    window.addEventListener("blur", blur);
    return () => {
      window.removeEventListener("mousedown", outside, true);
      window.removeEventListener("blur", blur);
    };
  }, [menu]);
  if (!menu) return null;
  return (
    <div className="zv-menu-layer">
      <MenuList key={`${menu.x},${menu.y}`} items={menu.items} x={menu.x} y={menu.y} autoFocus />
    </div>
  );
}
