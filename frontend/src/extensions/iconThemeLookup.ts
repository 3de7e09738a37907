// Which definition of a file icon theme names a file or folder: the pure part of the lookup.

export interface IconMaps {
  file?: string;
  folder?: string;
  folderExpanded?: string;
  fileExtensions: Record<string, string>;
  fileNames: Record<string, string>;
  folderNames: Record<string, string>;
  folderNamesExpanded: Record<string, string>;
  languageIds: Record<string, string>;
}

const text = (value: unknown): string | undefined => (typeof value === "string" && value ? value : undefined);

function lowerMap(value: unknown, lower: boolean): Record<string, string> {
  const out: Record<string, string> = {};
  if (typeof value !== "object" || value === null) return out;
  for (const [key, id] of Object.entries(value)) if (typeof id === "string") out[lower ? key.toLowerCase() : key] = id;
  return out;
}

/** The maps of a theme file, or of its `light` part; name keys lower-cased, language ids as written. */
export function iconMaps(json: unknown): IconMaps {
  const j = (typeof json === "object" && json !== null ? json : {}) as Record<string, unknown>;
  return {
    file: text(j.file),
    folder: text(j.folder),
    folderExpanded: text(j.folderExpanded),
    fileExtensions: lowerMap(j.fileExtensions, true),
    fileNames: lowerMap(j.fileNames, true),
    folderNames: lowerMap(j.folderNames, true),
    folderNamesExpanded: lowerMap(j.folderNamesExpanded, true),
    languageIds: lowerMap(j.languageIds, false),
  };
}

/**
 * The definition id for a name. The light maps, when given, are asked first at every step.
 * `languageOf` names the editor's language of a file name, when it knows one.
 */
export function iconIdFor(
  maps: IconMaps,
  light: IconMaps | null,
  name: string,
  kind: "file" | "folder",
  expanded: boolean,
  languageOf?: (name: string) => string | null,
): string | undefined {
  const both = light ? [light, maps] : [maps];
  const first = (get: (m: IconMaps) => string | undefined) => {
    for (const m of both) {
      const found = get(m);
      if (found) return found;
    }
    return undefined;
  };
  const lower = name.toLowerCase();
  if (kind === "folder") {
    if (expanded) return first((m) => m.folderNamesExpanded[lower]) ?? first((m) => m.folderExpanded) ?? first((m) => m.folder);
    return first((m) => m.folderNames[lower]) ?? first((m) => m.folder);
  }
  const named = first((m) => m.fileNames[lower]);
  if (named) return named;
  // a.test.ts tries "test.ts", then "ts".
  for (let dot = lower.indexOf("."); dot >= 0; dot = lower.indexOf(".", dot + 1)) {
    const found = first((m) => m.fileExtensions[lower.slice(dot + 1)]);
    if (found) return found;
  }
  const language = languageOf?.(name);
  if (language) {
    const found = first((m) => m.languageIds[language]);
    if (found) return found;
  }
  return first((m) => m.file);
}

/** "\\e001" (a backslash and up to six hex digits) stands for that code point. */
export function fontCharacter(value: string): string {
  const escaped = /^\\([0-9a-fA-F]{1,6})$/.exec(value);
  return escaped ? String.fromCodePoint(parseInt(escaped[1], 16)) : value;
}
