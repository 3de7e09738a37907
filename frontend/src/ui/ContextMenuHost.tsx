import { Check, ChevronRight } from "lucide-react";
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { closeContextMenu, placeMenu, useContextMenu, type MenuItem, type OpenMenu } from "./contextMenu";

type Item = Exclude<MenuItem, "separator">;
const enabled = (item: MenuItem): item is Item => item !== "separator" && !item.disabled;

/** Where an open submenu's item sits, taken when it opens. */
interface OpenSubmenu {
  index: number;
  focus: boolean;
  left: number;
  right: number;
  top: number;
}

// A submenu is drawn beside its menu in the layer, never inside the item that opened it: inside,
// it would take the item's colours and accessible name, and the pointer events meant for its own
// items would pass through the item's handlers first.
function MenuList({ items, x, y, side, onBack, autoFocus }: { items: MenuItem[]; x: number; y: number; side?: number; onBack?: () => void; autoFocus: boolean }) {
  const ref = useRef<HTMLDivElement>(null);
  const rows = useRef<(HTMLDivElement | null)[]>([]);
  const [pos, setPos] = useState({ left: x, top: y });
  const [focus, setFocus] = useState(-1);
  const [open, setOpen] = useState<OpenSubmenu | null>(null);

  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const r = el.getBoundingClientRect();
    let left = x;
    // A submenu that would leave the window opens on the other side of its item.
    if (side !== undefined && x + r.width > window.innerWidth - 4) left = side - r.width;
    setPos(placeMenu(left, y, r.width, r.height, window.innerWidth, window.innerHeight));
  }, [x, y, side, items]);

  useLayoutEffect(() => {
    if (!autoFocus) return;
    ref.current?.focus({ preventScroll: true });
    if (onBack) setFocus(items.findIndex(enabled));
    // Focus is taken once, when the menu opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const openSubmenu = (index: number, viaKey: boolean) => {
    const row = rows.current[index];
    if (!row) return;
    const r = row.getBoundingClientRect();
    setOpen({ index, focus: viaKey, left: r.left, right: r.right, top: r.top });
  };

  const closeSubmenu = useCallback(() => {
    setOpen(null);
    ref.current?.focus({ preventScroll: true });
  }, []);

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
    if (item.submenu) return openSubmenu(index, viaKey);
    closeContextMenu();
    item.run?.();
  };

  const submenu = open ? (items[open.index] as Item | undefined)?.submenu : undefined;

  return (
    <>
      <div
        ref={ref}
        className="zv-menu"
        role="menu"
        tabIndex={-1}
        style={{ left: pos.left, top: pos.top, maxHeight: window.innerHeight - 8 }}
        onKeyDown={(e) => {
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
              ref={(el) => {
                rows.current[i] = el;
              }}
              role={item.checked === undefined ? "menuitem" : "menuitemcheckbox"}
              aria-checked={item.checked}
              aria-disabled={item.disabled}
              aria-haspopup={item.submenu ? "menu" : undefined}
              aria-expanded={item.submenu ? open?.index === i : undefined}
              className={`zv-menu-item${focus === i ? " zv-focused" : ""}${item.danger ? " zv-danger" : ""}${item.disabled ? " zv-disabled" : ""}`}
              title={item.label.length > 70 ? item.label : undefined}
              onMouseEnter={() => {
                setFocus(i);
                // Keys go to the menu under the pointer.
                if (document.activeElement !== ref.current) ref.current?.focus({ preventScroll: true });
                if (item.submenu && !item.disabled) {
                  if (open?.index !== i) openSubmenu(i, false);
                } else setOpen(null);
              }}
              onClick={() => activate(i, false)}
            >
              <span className="zv-menu-check">{item.checked ? <Check size={14} /> : null}</span>
              <span className="zv-menu-label">{item.label}</span>
              {item.shortcut && <span className="zv-menu-shortcut">{item.shortcut}</span>}
              {item.submenu && <ChevronRight size={14} />}
            </div>
          ),
        )}
      </div>
      {open && submenu && (
        <MenuList key={`${open.index}:${open.focus}`} items={submenu} x={open.right} y={open.top - 5} side={open.left} onBack={closeSubmenu} autoFocus={open.focus} />
      )}
    </>
  );
}

// Each opening of a menu draws it afresh, even at the same point.
const openings = new WeakMap<OpenMenu, number>();
let nextOpening = 0;
function openingOf(menu: OpenMenu): number {
  let n = openings.get(menu);
  if (n === undefined) openings.set(menu, (n = nextOpening++));
  return n;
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
      <MenuList key={openingOf(menu)} items={menu.items} x={menu.x} y={menu.y} autoFocus />
    </div>
  );
}
