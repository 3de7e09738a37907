import { useEffect, useState } from "react";
import { api } from "../ipc/api";
import { documentTheme } from "./hostInputs";

// Icons extensions give views, actions and tree items: "$(name)" names an icon of the workbench's
// set; anything else is an image path, in the extension's folder unless absolute, read through
// the back end (which serves only files of installed extensions) and kept for the session.

export type ExtensionIcon = { codicon: string } | { light: string; dark: string };

const THEME_ICON = /^\$\(([A-Za-z0-9-]+)(~[A-Za-z]+)?\)$/;

/** A path of an icon: a file URI's decoded path, an absolute path as it is, else joined to `dir`. */
export function iconPathIn(value: string, dir: string): string {
  if (/^file:/i.test(value)) {
    let path = value.replace(/^file:(\/\/[^/]*)?/i, "");
    try {
      path = decodeURIComponent(path);
    } catch {
      // A path with a stray "%" stays as written.
    }
    return path.replace(/^\/([A-Za-z]:)/, "$1");
  }
  if (/^([A-Za-z][A-Za-z0-9+.-]*:|[/\\])/.test(value)) return value;
  return `${dir.replace(/[/\\]+$/, "")}/${value.replace(/^(\.\/|[/\\])+/, "")}`;
}

/** The icon a manifest or the host gives: a theme icon, one path, or light and dark paths. */
export function extensionIcon(value: unknown, dir: string): ExtensionIcon | undefined {
  if (typeof value === "string") {
    const theme = THEME_ICON.exec(value.trim());
    if (theme) return { codicon: theme[1] };
    if (!value) return undefined;
    const path = iconPathIn(value, dir);
    return { light: path, dark: path };
  }
  const pair = value as { light?: unknown; dark?: unknown } | null;
  if (pair && typeof pair === "object" && typeof pair.light === "string" && typeof pair.dark === "string") {
    return { light: iconPathIn(pair.light, dir), dark: iconPathIn(pair.dark, dir) };
  }
  return undefined;
}

const images = new Map<string, Promise<string | null>>();

/** The image at `path` as a data URL; a failure is null. Requests for one path share one call. */
export function extensionImage(path: string): Promise<string | null> {
  let image = images.get(path);
  if (!image) {
    image = api.exthost.exthostImage({ path }).then((url) => (typeof url === "string" ? url : null), () => null);
    images.set(path, image);
  }
  return image;
}

/** The image of a light/dark pair for the current theme; undefined while it loads. */
export function useExtensionImage(icon: { light: string; dark: string } | undefined): string | null | undefined {
  const kind = documentTheme();
  const light = kind === 1 || kind === 4;
  const path = icon ? (light ? icon.light : icon.dark) : undefined;
  const [url, setUrl] = useState<{ path: string; url: string | null } | null>(null);
  useEffect(() => {
    if (!path) return;
    let live = true;
    void extensionImage(path).then((got) => live && setUrl({ path, url: got }));
    return () => {
      live = false;
    };
  }, [path]);
  return path && url?.path === path ? url.url : undefined;
}
