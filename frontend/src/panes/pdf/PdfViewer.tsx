import type { PDFDocumentProxy } from "pdfjs-dist";
import { Minus, Plus } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { baseName } from "../../base/pathKeys";
import { errorMessage } from "../../ipc/errors";
import { RevealButton } from "../RevealButton";
import { currentPage, formatPdfSize, zoomStep } from "./pdfFormat";
import { openPdfFile } from "./pageImage";
import { sendPdf, sendPdfPages } from "./pdfToAgent";
import "../media/media.css";
import "./pdf.css";
import { visibleText } from "../../base/visibleText";

// PDF documents from the workspace: fetched through the media server, drawn page by page only
// when a page comes near the visible part of the stage.

const NEAR_PX = 800;
const PAGE_GAP = 12;

function PdfPage({ doc, index, width, ratio, stage, onRatio }: { doc: PDFDocumentProxy; index: number; width: number; ratio: number; stage: HTMLElement | null; onRatio: (i: number, r: number) => void }) {
  const box = useRef<HTMLDivElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const [near, setNear] = useState(false);

  useEffect(() => {
    if (!stage || !box.current) return;
    const observer = new IntersectionObserver((entries) => setNear(entries.some((e) => e.isIntersecting)), { root: stage, rootMargin: `${NEAR_PX}px 0px` });
    observer.observe(box.current);
    return () => observer.disconnect();
  }, [stage]);

  useEffect(() => {
    if (!near) {
      // A page far from the view gives its pixels back; a long document would otherwise keep every
      // page it was ever scrolled past.
      const drawn = canvas.current;
      if (drawn?.dataset.rendered) {
        drawn.width = 0;
        drawn.height = 0;
        delete drawn.dataset.rendered;
      }
      return;
    }
    let cancelled = false;
    let task: { cancel(): void; promise: Promise<void> } | null = null;
    void (async () => {
      const page = await doc.getPage(index + 1);
      if (cancelled) return;
      const natural = page.getViewport({ scale: 1 });
      onRatio(index, natural.height / natural.width);
      const dpr = window.devicePixelRatio || 1;
      const viewport = page.getViewport({ scale: (width / natural.width) * dpr });
      const scratch = document.createElement("canvas");
      scratch.width = Math.ceil(viewport.width);
      scratch.height = Math.ceil(viewport.height);
      const ctx = scratch.getContext("2d")!;
      ctx.fillStyle = "#fff";
      ctx.fillRect(0, 0, scratch.width, scratch.height);
      task = page.render({ canvas: scratch, canvasContext: ctx, viewport });
      try {
        await task.promise;
      } catch {
        return;
      } finally {
        if (cancelled || !canvas.current) {
          scratch.width = 0;
          scratch.height = 0;
        }
      }
      const target = canvas.current;
      if (cancelled || !target) return;
      target.width = scratch.width;
      target.height = scratch.height;
      target.getContext("2d")!.drawImage(scratch, 0, 0);
      target.dataset.rendered = "true";
      scratch.width = 0;
      scratch.height = 0;
    })();
    return () => {
      cancelled = true;
      task?.cancel();
    };
  }, [near, doc, index, width, onRatio]);

  return (
    <div ref={box} className="zv-pdf-page" data-page={index + 1} style={{ width, height: Math.round(width * ratio) }}>
      <canvas ref={canvas} style={{ width: "100%", height: "100%" }} />
    </div>
  );
}

export function PdfViewer({ path }: { path: string }) {
  const [loaded, setLoaded] = useState<{ doc: PDFDocumentProxy; size: number } | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [ratios, setRatios] = useState<number[]>([]);
  const [baseWidth, setBaseWidth] = useState(612);
  const [zoom, setZoom] = useState<"fit" | number>("fit");
  const [page, setPage] = useState(1);
  const [stageWidth, setStageWidth] = useState(0);
  const [paneWidth, setPaneWidth] = useState(1000);
  const [pageField, setPageField] = useState("1");
  const stage = useRef<HTMLDivElement>(null);
  const [stageEl, setStageEl] = useState<HTMLDivElement | null>(null);

  useEffect(() => {
    let live = true;
    let opened: PDFDocumentProxy | null = null;
    setLoaded(null);
    setError(null);
    openPdfFile(path).then(
      async (result) => {
        opened = result.doc;
        if (!live) return void result.doc.destroy();
        const first = await result.doc.getPage(1);
        const viewport = first.getViewport({ scale: 1 });
        setBaseWidth(viewport.width);
        setRatios(new Array(result.doc.numPages).fill(viewport.height / viewport.width));
        setLoaded(result);
      },
      (e) => live && setError(errorMessage(e)),
    );
    return () => {
      live = false;
      void opened?.destroy();
    };
  }, [path]);

  useEffect(() => {
    const el = stage.current;
    if (!el) return;
    const observer = new ResizeObserver(() => {
      setStageWidth(el.clientWidth);
      setPaneWidth(el.parentElement?.clientWidth ?? el.clientWidth);
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, [loaded]);

  const pageWidth = zoom === "fit" ? Math.max(120, stageWidth - 40) : baseWidth * zoom;
  const tops = useMemo(() => {
    const list: number[] = [];
    let y = PAGE_GAP;
    for (const r of ratios) {
      list.push(y);
      y += Math.round(pageWidth * r) + PAGE_GAP;
    }
    return list;
  }, [ratios, pageWidth]);
  const onRatio = useMemo(
    () => (i: number, r: number) => setRatios((old) => (Math.abs((old[i] ?? 0) - r) < 1e-6 ? old : old.map((v, j) => (j === i ? r : v)))),
    [],
  );

  useEffect(() => setPageField(String(page)), [page]);

  const pages = ratios.length;
  const name = baseName(path);
  if (error)
    return (
      <div className="zv-pdf">
        <div className="zv-media-error">
          <p className="zv-danger">{`${name} ${error}.`}</p>
          <RevealButton path={path} />
        </div>
      </div>
    );
  const scale = pageWidth / baseWidth;
  const goTo = (text: string) => {
    setPageField(text);
    const n = Number(text);
    if (Number.isInteger(n) && n >= 1 && n <= pages && stage.current) stage.current.scrollTop = tops[n - 1] - PAGE_GAP;
  };
  return (
    <div className="zv-pdf">
      <div className="zv-media-header">
        <span className="zv-media-name" title={visibleText(path)}>{visibleText(name)}</span>
        {loaded && paneWidth >= 520 && <span className="zv-media-fact">{pages === 1 ? "1 page" : `${pages} pages`}</span>}
        {loaded && paneWidth >= 600 && <span className="zv-media-fact">{formatPdfSize(loaded.size)}</span>}
        <span className="zv-media-spacer" />
        {loaded && paneWidth >= 440 && (
          <span className="zv-pdf-pagefield">
            <input className="zv-input" aria-label="Go to page" value={pageField} onChange={(e) => goTo(e.target.value)} />
            <span>/ {pages}</span>
          </span>
        )}
        {loaded && paneWidth >= 400 && (
          <span className="zv-pdf-zoom">
            <button type="button" className="zv-icon-btn" aria-label="Zoom Out" title="Zoom Out" onClick={() => setZoom(zoomStep(scale, -1))}>
              <Minus size={14} />
            </button>
            <button type="button" className="zv-btn" title={zoom === "fit" ? "Fitted to the pane's width" : "Fit to the pane's width"} onClick={() => setZoom("fit")}>
              {zoom === "fit" ? "Fit" : `${Math.round(zoom * 100)}%`}
            </button>
            <button type="button" className="zv-icon-btn" aria-label="Zoom In" title="Zoom In" onClick={() => setZoom(zoomStep(scale, 1))}>
              <Plus size={14} />
            </button>
          </span>
        )}
        {loaded && paneWidth >= 640 && (
          <button type="button" className="zv-btn" title="Send some pages to an agent, as images (at most 8)" onClick={(e) => {
            const box = e.currentTarget.getBoundingClientRect();
            void sendPdfPages(async () => loaded.doc, path, { x: box.left, y: box.bottom - 12 });
          }}>
            Send Pages…
          </button>
        )}
        {loaded && (
          <button type="button" className="zv-btn" title="Send to an agent with your next message: Claude Code reads it whole, Codex gets its pages and text" onClick={(e) => {
            const box = e.currentTarget.getBoundingClientRect();
            void sendPdf(path, { x: box.left, y: box.bottom - 12 });
          }}>
            Send to Agent
          </button>
        )}
      </div>
      <div
        ref={(el) => {
          stage.current = el;
          if (el !== stageEl) setStageEl(el);
        }}
        className="zv-pdf-stage"
        onScroll={(e) => setPage(currentPage(tops, e.currentTarget.scrollTop))}
      >
        {loaded && stageWidth > 0 &&
          ratios.map((r, i) => <PdfPage key={i} doc={loaded.doc} index={i} width={pageWidth} ratio={r} stage={stageEl} onRatio={onRatio} />)}
      </div>
    </div>
  );
}
