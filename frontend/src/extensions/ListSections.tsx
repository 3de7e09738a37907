import { useEffect } from "react";
import type { SectionProps } from "../services/extensions/sections";
import { useSessions } from "../sessions/useSessions";
import { marketAddOn } from "./addOn";
import { currentFiltered, refreshAddOns, useFilteredAddOns } from "./addOnList";
import { AddOnRow } from "./AddOnRow";
import { parseSearch } from "./filter";
import { loadMore, searchRegistry, useRegistrySearch } from "./registrySearch";
import { Section } from "./Section";
import { useVsix } from "../services/extensions/vsixStore";

// The sections made of add-on rows: Installed, Open VSX and Tools Not Installed.

export function installedMatches(text: string): boolean {
  return currentFiltered(text).shown.some((a) => a.installed);
}

export function InstalledSection({ search }: SectionProps) {
  const { shown } = useFilteredAddOns(search);
  const detecting = useSessions((s) => s.detecting || s.agents === null);
  useEffect(() => void refreshAddOns(false), []);
  const installed = shown.filter((a) => a.installed);
  if (installed.length === 0 && search.trim() === "") {
    return <div className="zv-ext-empty">{detecting ? "Detecting agents and language servers…" : "Nothing detected yet."}</div>;
  }
  if (installed.length === 0) return null;
  return (
    <Section title="Installed" count={installed.length}>
      {installed.map((addOn) => <AddOnRow key={addOn.id} addOn={addOn} />)}
    </Section>
  );
}

export const openVsxMatches = (text: string) => parseSearch(text).query !== "";

export function OpenVsxSection({ search }: SectionProps) {
  const query = parseSearch(search).query;
  useEffect(() => searchRegistry(query), [query]);
  useEffect(() => () => searchRegistry(""), []);
  const s = useRegistrySearch((r) => r);
  const installed = useVsix((v) => v.installed);
  if (query === "") return null;
  const installedIds = new Set(installed.map((e) => e.id.toLowerCase()));
  const items = s.items.filter((item) => !installedIds.has(item.id.toLowerCase()));
  let body;
  if (s.searching || s.query !== query) body = <div className="zv-ext-empty">Searching Open VSX…</div>;
  else if (s.error) body = <div className="zv-ext-empty zv-ext-error">{s.error}</div>;
  else if (s.items.length === 0) body = <div className="zv-ext-empty">No extensions found for “{query}”.</div>;
  else body = items.map((item) => <AddOnRow key={item.id} addOn={marketAddOn(item)} />);
  const more = s.total - s.items.length;
  return (
    <Section title="Open VSX" count={s.searching ? undefined : s.total}>
      {body}
      {!s.searching && !s.error && more > 0 && (
        <button type="button" className="zv-btn zv-ext-more" disabled={s.loadingMore} onClick={loadMore}>
          {s.loadingMore ? "Loading…" : `Show more (${more} more)`}
        </button>
      )}
    </Section>
  );
}

export function toolsMatch(text: string): boolean {
  const { search, shown } = currentFiltered(text);
  return search.query === "" && shown.some((a) => !a.installed && a.kind !== "extension");
}

export function ToolsNotInstalledSection({ search }: SectionProps) {
  const { search: parsed, shown } = useFilteredAddOns(search);
  const tools = shown.filter((a) => !a.installed && a.kind !== "extension");
  if (parsed.query !== "" || tools.length === 0) return null;
  return (
    <Section title="Tools Not Installed" count={tools.length}>
      {tools.map((addOn) => <AddOnRow key={addOn.id} addOn={addOn} />)}
    </Section>
  );
}

