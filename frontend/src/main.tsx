import "@fontsource-variable/inter/wght.css";
import "@fontsource-variable/inter/wght-italic.css";
import "./styles/themes.css";
import "./styles/base.css";
import { StrictMode } from "react";
import { holdSocketUntil, takeInvokeKey } from "./ipc/transport";
import { markStartup } from "./base/startupMarks";
import { Root } from "./startup/Root";
import { startup } from "./startup/startup";
import { installLateKeys } from "./ui/lateKeys";
import { installTooltipWatch } from "./ui/tooltipWatch";
import { installCaretRest } from "./ui/caretRest";

markStartup("script");

// The key the window injected is taken before anything else runs, and removed from the page.
takeInvokeKey();

// The bridge's socket opens once the first frame is drawn: creating it while the shell's code runs
// held the first frame back (by 10-20 ms in a bare browser, by far more in one driven over DevTools).
// Nothing before that frame needs it; what asks for it meanwhile (event subscriptions) waits, and a
// start-up that never draws lets it go anyway.
const SOCKET_HOLD_MAX_MS = 2000;
let firstFrameDrawn!: () => void;
const firstFrame = new Promise<void>((resolve) => (firstFrameDrawn = resolve));
holdSocketUntil(Promise.race([firstFrame, new Promise<void>((resolve) => setTimeout(resolve, SOCKET_HOLD_MAX_MS))]));

// Start-up's commands go out now rather than from the first render's effects, but from a microtask
// once this chunk's top level has run: a request made from the top level has the whole chunk on its
// stack, which a page driven over DevTools reparses (20-70 ms) to name where the request came from.
queueMicrotask(() => {
  void startup();
  // Keys that a busy page takes after a later click still go to the field they were typed in.
  installLateKeys();
});
// A tooltip goes when its element moves, goes away or a dialog covers it.
installTooltipWatch();
// A caret stops blinking once the user has left the window alone.
installCaretRest();

// The page's own context menu only where text is edited; everything else has the workbench's menus.
window.addEventListener("contextmenu", (e) => {
  const target = e.target as HTMLElement | null;
  if (target?.closest("input, textarea, .monaco-editor")) return;
  e.preventDefault();
});

// React's renderer is a chunk of its own, preloaded by the page, and runs once this chunk has: it
// makes Error objects as it starts, and a page driven over DevTools takes a located stack for each,
// reparsing every function on that stack (this whole chunk too, were it at its top level).
queueMicrotask(() =>
  void import("react-dom/client").then(({ createRoot }) =>
    createRoot(document.getElementById("root")!).render(
      <StrictMode>
        <Root onFirstFrame={firstFrameDrawn} />
      </StrictMode>,
    ),
  ),
);
