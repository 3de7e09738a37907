import { File, FileArchive, FileAudio, FileCode, FileCog, FileImage, FileJson, FileLock, FileSpreadsheet, FileTerminal, FileText, FileVideo, type LucideIcon } from "lucide-react";
import type { ReactNode } from "react";
import { isPdf, mediaKind } from "../base/mediaKinds";
import { createStore, useStore } from "../store/store";

// The file-type icon of a name, shared by the tree, its inline edit row and the breadcrumbs.

const BY_EXTENSION: Record<string, LucideIcon> = {};
const add = (icon: LucideIcon, extensions: string) => {
  for (const ext of extensions.split(" ")) BY_EXTENSION[ext] = icon;
};
add(FileCode, "ts tsx js jsx mjs cjs c h cc cpp cxx hpp hh py rb go rs java kt swift cs php lua html htm css scss less vue svelte sql");
add(FileJson, "json jsonc json5");
add(FileText, "md markdown txt rst adoc log");
add(FileTerminal, "sh bash zsh fish ps1 bat cmd");
add(FileCog, "toml yaml yml ini cfg conf env properties xml");
add(FileArchive, "zip tar gz tgz bz2 xz 7z rar zst");
add(FileSpreadsheet, "csv tsv xls xlsx ods");
add(FileLock, "lock pem key crt");

const BY_NAME: Record<string, LucideIcon> = {
  dockerfile: FileCog,
  makefile: FileTerminal,
  "cmakelists.txt": FileCog,
  license: FileText,
  ".gitignore": FileCog,
  ".editorconfig": FileCog,
};

export function fileIcon(name: string): LucideIcon {
  const lower = name.toLowerCase();
  const named = BY_NAME[lower];
  if (named) return named;
  const media = mediaKind(lower);
  if (media) return media === "image" ? FileImage : media === "video" ? FileVideo : FileAudio;
  if (isPdf(lower)) return FileText;
  const dot = lower.lastIndexOf(".");
  return (dot > 0 && BY_EXTENSION[lower.slice(dot + 1)]) || File;
}

/**
 * The icon of a file or folder under an installed icon theme, or null for the built-in icons. The
 * theme's owner hands it in; lists redraw when `fileIconStore`'s version moves.
 */
export type ThemedFileIcon = (name: string, kind: "file" | "folder", expanded: boolean, size: number) => ReactNode | null;

let themedIcon: ThemedFileIcon | null = null;

export const fileIconStore = createStore<{ version: number }>({ version: 0 });

export function setThemedFileIcon(icon: ThemedFileIcon | null): void {
  themedIcon = icon;
  fileIconStore.set((s) => ({ version: s.version + 1 }));
}

export function themedFileIcon(name: string, kind: "file" | "folder", expanded: boolean, size: number): ReactNode | null {
  return themedIcon ? themedIcon(name, kind, expanded, size) : null;
}

/** Redraws a list of file icons when the icon theme changes or one of its images arrives. */
export function useFileIconVersion(): number {
  return useStore(fileIconStore, (s) => s.version);
}
