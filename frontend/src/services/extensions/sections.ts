import type { ComponentType } from "react";
import type { PaneProps } from "../../dock/paneTypes";

// What the Extensions view shows: sections that features register in their install, and the
// content of the "extension" details pane chosen by the prefix of the add-on's id.

export interface SectionProps {
  /** The view's search text as typed; a section shows only the rows it matches. */
  search: string;
}

export interface ExtensionsSection {
  id: string;
  /** Sections stand in ascending order. */
  order: number;
  component: ComponentType<SectionProps>;
  /** Whether any row matches; a section without matches is hidden while the search has text. */
  matches: (search: string) => boolean;
}

const sections = new Map<string, ExtensionsSection>();
const headActions = new Map<string, ComponentType>();
let searchText = "";
const details = new Map<string, ComponentType<PaneProps>>();
const listeners = new Set<() => void>();

function changed(): void {
  for (const listener of listeners) listener();
}

export function registerExtensionsSection(section: ExtensionsSection): void {
  sections.set(section.id, section);
  changed();
}

export function extensionsSections(): ExtensionsSection[] {
  return [...sections.values()].sort((a, b) => a.order - b.order || a.id.localeCompare(b.id));
}

/** The sections to show for a search: all of them for an empty one, else those with matches. */
export function visibleSections(search: string): ExtensionsSection[] {
  const all = extensionsSections();
  if (search.trim() === "") return all;
  return all.filter((section) => section.matches(search));
}

/** A section's rows changed (an install, say): the view asks the sections again which have matches. */
export function sectionRowsChanged(): void {
  changed();
}

export function onSectionsChanged(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** `prefix` is the part of an add-on id up to and including its colon, such as "plugin:". */
export function registerExtensionDetails(prefix: string, component: ComponentType<PaneProps>): void {
  details.set(prefix, component);
}

/** The details content for an add-on id, by the longest registered prefix it begins with. */
export function detailsFor(id: string): ComponentType<PaneProps> | undefined {
  let best: string | undefined;
  for (const prefix of details.keys()) {
    if (id.startsWith(prefix) && (best === undefined || prefix.length > best.length)) best = prefix;
  }
  return best === undefined ? undefined : details.get(best);
}

/** The view's search text; features set it (a filter token put in front, a cleared search). */
export function extensionsSearch(): string {
  return searchText;
}

export function setExtensionsSearch(text: string): void {
  if (text === searchText) return;
  searchText = text;
  changed();
}

/** Buttons a feature adds to the view's head, in the order they register. */
export function registerExtensionsActions(id: string, component: ComponentType): void {
  headActions.set(id, component);
  changed();
}

export function extensionsActions(): ComponentType[] {
  return [...headActions.values()];
}
