import { useMemo } from "react";
import { extensionsStore, loadDisabled, useExtensions } from "../settings/prefs";
import { useSessions } from "../sessions/useSessions";
import { buildAddOns, type AddOn } from "./addOn";
import { passes, parseSearch, type ParsedSearch } from "./filter";
import { checkUpdates, loadVscodeInfo, refresh, useVsix, vsixStore } from "../services/extensions/vsixStore";
import { hostStateStore, isRunning, useHostState, type ExtensionStatus } from "../services/extensions/hostState";
import { languageServerAddOns, loadLanguageServers, useLanguageServerAddOns } from "./languageServers";

// The rows of the view: agents, language servers, the built-in themes and the installed extensions.

export function currentAddOns(): AddOn[] {
  return buildAddOns(useSessions.get().agents, vsixStore.get().installed, languageServerAddOns.get());
}

export function useAddOns(): AddOn[] {
  const agents = useSessions((s) => s.agents);
  const installed = useVsix((s) => s.installed);
  const servers = useLanguageServerAddOns((s) => s);
  return useMemo(() => buildAddOns(agents, installed, servers), [agents, installed, servers]);
}

/** The add-ons passing the search text, with its parse. */
export function filterAddOns(
  addOns: readonly AddOn[],
  text: string,
  disabled: readonly string[],
  statuses: Readonly<Record<string, ExtensionStatus>> = hostStateStore.get().statuses,
): { search: ParsedSearch; shown: AddOn[] } {
  const search = parseSearch(text);
  const running = (addOn: AddOn) => isRunning(statuses[(addOn.extId ?? "").toLowerCase()]);
  return { search, shown: addOns.filter((a) => passes(a, search, { disabled, running })) };
}

export function useFilteredAddOns(text: string): { search: ParsedSearch; shown: AddOn[] } {
  const addOns = useAddOns();
  const disabled = useExtensions((s) => s.disabled);
  const statuses = useHostState((s) => s.statuses);
  return useMemo(() => filterAddOns(addOns, text, disabled, statuses), [addOns, text, disabled, statuses]);
}

export function currentFiltered(text: string): { search: ParsedSearch; shown: AddOn[] } {
  return filterAddOns(currentAddOns(), text, extensionsStore.get().disabled);
}

/** Detects agents again (forced when asked), reloads the language servers, the disabled list and the installed extensions. */
export async function refreshAddOns(force: boolean): Promise<void> {
  await Promise.all([useSessions.detectAgents(force), loadLanguageServers(), loadDisabled(), refresh()]);
  void loadVscodeInfo();
  if (force) await checkUpdates();
}
