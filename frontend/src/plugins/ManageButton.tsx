import { openMenuAt, type MenuItem } from "../ui/contextMenu";

// A row's "Manage" button: its menu opens below the button, without selecting the row.
export function ManageButton({ menu }: { menu: () => MenuItem[] }) {
  return (
    <button
      type="button"
      className="zv-btn"
      onClick={(e) => {
        e.stopPropagation();
        const r = e.currentTarget.getBoundingClientRect();
        openMenuAt(r.left, r.bottom, menu(), { anchor: e.currentTarget });
      }}
    >
      Manage
    </button>
  );
}
