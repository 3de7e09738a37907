import { Bot, Package, Palette } from "lucide-react";
import { useEffect, useState, type CSSProperties } from "react";
import { api } from "../ipc/api";
import type { AddOn } from "./addOn";

// The picture of an add-on: an extension's own icon or its registry icon, else a tile.

// Registry icons by address, fetched once for the front end's run.
const registryIcons = new Map<string, Promise<string | null>>();

function registryIcon(url: string): Promise<string | null> {
  let icon = registryIcons.get(url);
  if (!icon) {
    icon = api.extensions.extIcon({ url }).then(
      (dataUrl) => dataUrl || null,
      () => null,
    );
    registryIcons.set(url, icon);
  }
  return icon;
}

function useRegistryIcon(url: string | null | undefined): string | null {
  const [icon, setIcon] = useState<string | null>(null);
  useEffect(() => {
    setIcon(null);
    if (!url) return;
    let live = true;
    void registryIcon(url).then((found) => live && setIcon(found));
    return () => {
      live = false;
    };
  }, [url]);
  return icon;
}

// A language server's tile: two letters (or "C++") on its language's colour.
const SERVER_TILES: Record<string, [text: string, colour: string]> = {
  typescript: ["TS", "#3178c6"],
  rust: ["RS", "#b7410e"],
  python: ["PY", "#3572a5"],
  go: ["GO", "#00a7d0"],
  cpp: ["C++", "#5c6bc0"],
};

export function serverTile(serverId: string): [text: string, colour: string] {
  return SERVER_TILES[serverId] ?? [serverId.slice(0, 2).toUpperCase(), "#6e7681"];
}

const THEME_GRADIENT = "linear-gradient(135deg, #0078d4, #6f42c1 55%, #d97757)";

export function AddOnIcon({ addOn, size, dimmed = false }: { addOn: AddOn; size: number; dimmed?: boolean }) {
  const fetched = useRegistryIcon(addOn.icon ? null : addOn.iconUrl);
  const tile: CSSProperties = {
    width: size,
    height: size,
    borderRadius: size * 0.18,
    opacity: dimmed || !addOn.installed && addOn.kind !== "extension" ? 0.55 : 1,
    filter: dimmed || !addOn.installed && addOn.kind !== "extension" ? "grayscale(1)" : undefined,
  };
  const glyph = size * 0.52;
  const image = addOn.icon ?? fetched;
  if (image) return <img className="zv-ext-icon" src={image} alt="" style={tile} draggable={false} />;
  if (addOn.kind === "theme") return <span className="zv-ext-icon zv-ext-tile" style={{ ...tile, background: THEME_GRADIENT }}><Palette size={glyph} /></span>;
  if (addOn.kind === "language") {
    const [text, colour] = serverTile(addOn.serverId ?? "");
    return <span className="zv-ext-icon zv-ext-tile zv-ext-server" style={{ ...tile, background: colour, fontSize: size * (text.length >= 3 ? 0.3 : 0.38) }}>{text}</span>;
  }
  if (addOn.kind === "agent") return <span className="zv-ext-icon zv-ext-tile zv-ext-agent" style={tile}><Bot size={glyph} /></span>;
  return <span className="zv-ext-icon zv-ext-tile zv-ext-placeholder" style={tile}><Package size={glyph} /></span>;
}
