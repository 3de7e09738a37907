import { useEffect, useRef, useState } from "react";
import { api } from "../../ipc/api";
import { errorMessage } from "../../ipc/errors";
import { baseName } from "../../base/pathKeys";
import { RevealButton } from "../RevealButton";
import { sendFileToAgent } from "../fileToAgent";
import { formatDuration, formatMediaSize, mediaKind } from "../../base/mediaKinds";
import "./media.css";
import { visibleText } from "../../base/visibleText";

// Pictures, video and sound from the workspace, served by the program's media server.

const UNDECODABLE = {
  image: "This image is in a format this window cannot show.",
  video: "This video is in a format this window cannot play (MP4 with H.264 and WebM work).",
  audio: "This sound file is in a format this window cannot play.",
} as const;

export function MediaViewer({ path }: { path: string }) {
  const kind = mediaKind(path) ?? "image";
  const [source, setSource] = useState<{ url: string; size: number } | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [facts, setFacts] = useState("");
  const [actualSize, setActualSize] = useState(false);
  const shown = useRef<string | null>(null);
  shown.current = source?.url ?? null;

  useEffect(() => {
    let live = true;
    setSource(null);
    setError(null);
    setFacts("");
    Promise.all([api.workspace.mediaUrl({ path }), api.workspace.fsStat({ path })]).then(
      ([url, stat]) => live && setSource({ url: `${url}${url.includes("?") ? "&" : "?"}v=${stat.mtimeMs}`, size: stat.size }),
      (e) => live && setError(errorMessage(e)),
    );
    return () => {
      live = false;
    };
  }, [path]);

  // The element only says that it failed: a look at the server's answer tells a file that could
  // not be read from one in a format the web view cannot decode.
  const failed = () => {
    const url = source?.url;
    if (!url) return;
    fetch(url, { method: "HEAD" }).then(
      (answer) => shown.current === url && setError(answer.ok ? UNDECODABLE[kind] : `${baseName(path)} could not be read (${answer.status}).`),
      (e) => shown.current === url && setError(errorMessage(e)),
    );
  };
  return (
    <div className="zv-media" data-media-kind={kind}>
      <div className="zv-media-header">
        <span className="zv-media-name" title={visibleText(path)}>{visibleText(baseName(path))}</span>
        {facts && <span className="zv-media-fact">{facts}</span>}
        {source && <span className="zv-media-fact">{formatMediaSize(source.size)}</span>}
        <span className="zv-media-spacer" />
        {kind === "image" && source && !error && (
          <button type="button" className="zv-btn" title={actualSize ? "Fit it in the pane" : "Show at its own size"} onClick={() => setActualSize(!actualSize)}>
            {actualSize ? "Fit" : "Actual Size"}
          </button>
        )}
        {source && !error && (kind === "audio" || facts !== "") && (
          <button type="button" className="zv-btn" title={kind === "video" ? "Send to an agent: it gets frames of the video to look at" : "Send to an agent with your next message"} onClick={(e) => {
            const box = e.currentTarget.getBoundingClientRect();
            void sendFileToAgent(path, { x: box.left, y: box.bottom - 12 });
          }}>
            Send to Agent
          </button>
        )}
      </div>
      <div className={`zv-media-stage${kind === "image" ? " zv-checker" : ""}`}>
        {error ? (
          <div className="zv-media-error">
            <p className="zv-danger">{error}</p>
            <RevealButton path={path} />
          </div>
        ) : source === null ? null : kind === "image" ? (
          <img
            src={source.url}
            alt={baseName(path)}
            className={actualSize ? "zv-media-actual" : "zv-media-fit"}
            onLoad={(e) => setFacts(`${e.currentTarget.naturalWidth}×${e.currentTarget.naturalHeight}`)}
            onError={failed}
          />
        ) : kind === "video" ? (
          <video
            src={source.url}
            controls
            preload="metadata"
            onLoadedMetadata={(e) => setFacts(`${e.currentTarget.videoWidth}×${e.currentTarget.videoHeight} · ${formatDuration(e.currentTarget.duration)}`)}
            onError={failed}
          />
        ) : (
          <audio src={source.url} controls preload="metadata" onLoadedMetadata={(e) => setFacts(formatDuration(e.currentTarget.duration))} onError={failed} />
        )}
      </div>
    </div>
  );
}
