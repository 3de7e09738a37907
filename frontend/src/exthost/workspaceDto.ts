// How the host is told about the workspace: its folders as file URIs, an id that stays the same
// for the same roots, and the theme's kind.

export interface WireFolder {
  uri: string;
  name: string;
  index: number;
}

export interface WireWorkspace {
  id: string | null;
  name: string | null;
  folders: WireFolder[];
  trusted: boolean;
}

/** A file URI with every path segment percent-encoded, `!'()*` included, as the host writes them. */
export function hostFileUri(path: string): string {
  const absolute = path.startsWith("/") ? path : `/${path}`;
  const encode = (segment: string) => encodeURIComponent(segment).replace(/[!'()*]/g, (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`);
  return `file://${absolute.split("/").map(encode).join("/")}`;
}

/** Two 32-bit FNV-1a style hashes over the joined roots' UTF-16 code units, as 16 hex digits. */
export function workspaceId(roots: readonly string[]): string {
  const text = roots.map((r) => r.replace(/\\/g, "/").toLowerCase()).join("|");
  let a = 2166136261;
  let b = 16777619;
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    a = Math.imul(a ^ unit, 16777619) >>> 0;
    b = Math.imul(b ^ unit, 2166136261) >>> 0;
  }
  return a.toString(16).padStart(8, "0") + b.toString(16).padStart(8, "0");
}

function folderName(path: string): string {
  const trimmed = path.replace(/\/+$/, "");
  return trimmed.slice(trimmed.lastIndexOf("/") + 1) || trimmed || "/";
}

export function workspaceDto(roots: readonly string[], trusted: boolean): WireWorkspace {
  if (roots.length === 0) return { id: null, name: null, folders: [], trusted: true };
  return {
    id: workspaceId(roots),
    name: folderName(roots[0]),
    folders: roots.map((root, index) => ({ uri: hostFileUri(root), name: folderName(root), index })),
    trusted,
  };
}

/** 1 light, 2 dark, 3 high-contrast dark, 4 high-contrast light, from the theme's name. */
export function themeKind(themeName: string): number {
  const name = themeName.toLowerCase();
  if (name.includes("contrast")) return name.includes("light") ? 4 : 3;
  return name.includes("light") ? 1 : 2;
}
