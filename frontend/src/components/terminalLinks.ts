import type { ILinkHandler } from "@xterm/xterm";
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import { notify } from "../ui/notify";

// Links in terminal output, hyperlinks the program marks (OSC 8) and plain URLs alike, open only
// through the back end's checked opener and only on Ctrl+click, so a stray click never opens a
// page. Setting both handlers keeps the emulator's own confirm-and-window.open path out of use.

export function linkHint(url: string): string {
  return `Ctrl+click to open ${url}`;
}

export function openTerminalLink(event: MouseEvent, url: string): void {
  if (!event.ctrlKey) return;
  void api.workspace.shellOpenExternal({ url }).catch((error) => notify("error", `Could not open link: ${errorMessage(error)}`));
}

/** The emulator's link handler and the web-links add-on's hover options; the hint shows as the container's tip. */
export function terminalLinks(container: HTMLElement) {
  const hover = (_event: MouseEvent, url: string) => {
    container.title = linkHint(url);
  };
  const leave = () => container.removeAttribute("title");
  const linkHandler: ILinkHandler = { activate: openTerminalLink, hover, leave, allowNonHttpProtocols: false };
  return { linkHandler, webLinks: { hover, leave } };
}
