import { Braces } from "lucide-react";
import type { MouseEvent } from "react";
import { copyText } from "../ui/clipboard";
import { openMenuAt } from "../ui/contextMenu";
import { showServerOutput } from "./serverLog";
import { serverMenu, serverTooltip, STATE_WORDS } from "./serverMenu";
import { restart, serverForLanguage, useLanguageServers } from "./serverStore";

// The status bar's item for the language server of the active editor's language.

const MENU_ENTRY_PX = 26;

const actions = {
  restart: (id: string) => void restart(id),
  showOutput: showServerOutput,
  copyInstallCommand: (hint: string) => void copyText(hint, "install command"),
};

export function LanguageServerItem({ language }: { language: string }) {
  const entry = useLanguageServers((s) => serverForLanguage(s.servers, language));
  if (!entry) return null;
  const warn = entry.state === "failed" || entry.state === "missing";
  const open = (e: MouseEvent<HTMLElement>) => {
    const items = serverMenu(entry, actions);
    const r = e.currentTarget.getBoundingClientRect();
    openMenuAt(r.left, r.top - 4 - items.length * MENU_ENTRY_PX, items, { anchor: e.currentTarget });
  };
  return (
    <button type="button" className={`zv-status-item${warn ? " zv-status-warning" : entry.state === "running" ? "" : " zv-dim"}`} data-status="language-server"
      title={serverTooltip(entry)} onClick={open}>
      <Braces size={13} /> {STATE_WORDS[entry.state]}
    </button>
  );
}
