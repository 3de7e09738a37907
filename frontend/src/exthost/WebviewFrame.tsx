import { useEffect, useRef } from "react";
import { pageAddress, registerFrame, useWebview } from "./webviews";

// The frame of one web view: its page address with the version, so every version loads anew, and
// its window registered for the handle while shown.

const BASE_SANDBOX = "allow-same-origin allow-forms allow-popups allow-popups-to-escape-sandbox allow-downloads allow-modals";

export function WebviewFrame({ handle, placeholder }: { handle: string; placeholder: string }) {
  const entry = useWebview(handle);
  const frame = useRef<HTMLIFrameElement | null>(null);
  useEffect(() => () => registerFrame(handle, null), [handle]);
  if (!entry || entry.version === 0) return <div className="zv-webview-empty">{placeholder}</div>;
  return (
    <iframe
      ref={(el) => {
        frame.current = el;
        registerFrame(handle, el?.contentWindow ?? null);
      }}
      className="zv-webview-frame"
      title={entry.title || entry.viewType}
      data-webview={handle}
      src={pageAddress(entry)}
      sandbox={(entry.options.enableScripts ? "allow-scripts " : "") + BASE_SANDBOX}
      allow="clipboard-read; clipboard-write; autoplay"
      onLoad={() => registerFrame(handle, frame.current?.contentWindow ?? null)}
    />
  );
}
