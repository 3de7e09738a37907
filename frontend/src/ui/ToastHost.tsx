import { CircleCheck, CircleX, Info, LoaderCircle, TriangleExclamationPoint, X } from "lucide-react";
import { useEffect, useRef } from "react";
import { attachAnimation } from "./animation";
import { dismissToast } from "./notify";
import { useUi, type Toast } from "./useUi";

const ICONS = { info: Info, success: CircleCheck, warning: TriangleExclamationPoint, error: CircleX };

function Spinner() {
  const ref = useRef<HTMLSpanElement>(null);
  useEffect(() => (ref.current ? attachAnimation(ref.current, "spin") : undefined), []);
  return (
    <span ref={ref} className="zv-toast-icon" style={{ display: "inline-flex" }}>
      <LoaderCircle size={16} />
    </span>
  );
}

function ToastView({ toast }: { toast: Toast }) {
  const Icon = ICONS[toast.kind];
  const progress = toast.progress;
  const indeterminate = progress && progress.percent === null;
  const cancellable = progress?.cancel;
  return (
    <div className={`zv-toast zv-toast-${toast.kind}`} data-kind={toast.kind}>
      <div className="zv-toast-row">
        {indeterminate ? <Spinner /> : <Icon size={16} className="zv-toast-icon" />}
        <div className="zv-toast-message zv-selectable">{progress ? progress.message : toast.message}</div>
        <button
          type="button"
          className="zv-icon-btn"
          title={cancellable ? "Cancel" : "Close"}
          aria-label={cancellable ? "Cancel" : "Close"}
          onClick={() => (cancellable ? cancellable() : dismissToast(toast.id))}
        >
          <X size={14} />
        </button>
      </div>
      {toast.detail && <div className="zv-toast-detail zv-selectable">{toast.detail}</div>}
      {progress && progress.percent !== null && (
        <div className="zv-toast-progress">
          <div style={{ width: `${Math.max(2, progress.percent)}%` }} />
        </div>
      )}
      {(toast.source || toast.actions?.length) && (
        <div className="zv-toast-footer">
          {toast.source && <span className="zv-toast-source">Source: {toast.source}</span>}
          <span className="zv-toast-actions">
            {toast.actions?.map((a, i) => (
              <button key={a.label} type="button" className={i === 0 ? "zv-btn zv-btn-primary" : "zv-btn"} onClick={a.run}>
                {a.label}
              </button>
            ))}
          </span>
        </div>
      )}
    </div>
  );
}

export function ToastHost() {
  const toasts = useUi((s) => s.toasts);
  return (
    <div className="zv-toasts" aria-live="polite" data-zuvo-over-page="">
      {toasts.map((t) => (
        <ToastView key={t.id} toast={t} />
      ))}
    </div>
  );
}
