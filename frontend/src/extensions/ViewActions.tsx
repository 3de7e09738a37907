import { Filter, RefreshCw, X } from "lucide-react";
import { useState } from "react";
import { openMenuAt, type MenuItem } from "../ui/contextMenu";
import { extensionsSearch, setExtensionsSearch } from "../services/extensions/sections";
import { refreshAddOns } from "./addOnList";
import { FILTER_TOKENS, withToken } from "./filter";
import { checkUpdates } from "../services/extensions/vsixStore";

// The Extensions view's head: the filter menu, refresh, and clearing the search.

function filterMenu(): MenuItem[] {
  return [
    ...FILTER_TOKENS.map(({ label, token }) => ({ label: `${label}  ${token}`, run: () => setExtensionsSearch(withToken(extensionsSearch(), token)) })),
    "separator",
    { label: "Check for Extension Updates", run: () => void checkUpdates() },
  ];
}

export function MarketplaceActions() {
  const [refreshing, setRefreshing] = useState(false);
  const refreshAll = () => {
    setRefreshing(true);
    void refreshAddOns(true).finally(() => setRefreshing(false));
  };
  return (
    <>
      <button type="button" className="zv-icon-btn" title="Filter Extensions…" aria-label="Filter Extensions…" onClick={(e) => { const r = e.currentTarget.getBoundingClientRect(); openMenuAt(r.left, r.bottom, filterMenu(), { anchor: e.currentTarget }); }}>
        <Filter size={16} />
      </button>
      <button type="button" className="zv-icon-btn" title="Refresh (detect agents, language servers and extension updates again)" aria-label="Refresh" disabled={refreshing} onClick={refreshAll}>
        <RefreshCw size={16} className={refreshing ? "zv-spin" : undefined} />
      </button>
      <button type="button" className="zv-icon-btn" title="Clear Extensions Search Results" aria-label="Clear Extensions Search Results" onClick={() => setExtensionsSearch("")}>
        <X size={16} />
      </button>
    </>
  );
}
