import { TriangleExclamationPoint } from "lucide-react";
import { Component, type ErrorInfo, type ReactNode } from "react";

export interface PanelButton {
  label: string;
  primary?: boolean;
  run: () => void;
}

/** Fills its area: what failed, why, and what the user can do. Error text is shown as text only. */
export function ErrorPanel({ title, detail, error, buttons }: { title: string; detail: string; error: unknown; buttons: PanelButton[] }) {
  const message = error instanceof Error ? error.message || error.name : String(error);
  return (
    <div className="zv-error-panel" role="alert">
      <div className="zv-error-panel-title">
        <TriangleExclamationPoint size={16} />
        <span>{title}</span>
      </div>
      <p className="zv-error-panel-detail">{detail}</p>
      <pre className="zv-error-panel-message zv-selectable">{message}</pre>
      <div className="zv-error-panel-buttons">
        {buttons.map((b) => (
          <button key={b.label} type="button" className={b.primary ? "zv-btn zv-btn-primary" : "zv-btn"} onClick={b.run}>
            {b.label}
          </button>
        ))}
      </div>
    </div>
  );
}

interface BoundaryProps {
  name: string;
  onError?: (error: unknown) => void;
  fallback: (error: unknown, reset: () => void) => ReactNode;
  children: ReactNode;
}

export class ErrorBoundary extends Component<BoundaryProps, { error: unknown; failed: boolean; generation: number }> {
  state = { error: null as unknown, failed: false, generation: 0 };

  static getDerivedStateFromError(error: unknown) {
    return { error, failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error(`${this.props.name} failed:`, error, info.componentStack);
    this.props.onError?.(error);
  }

  reset = () => this.setState((s) => ({ error: null, failed: false, generation: s.generation + 1 }));

  render() {
    if (this.state.failed) return this.props.fallback(this.state.error, this.reset);
    return <div key={this.state.generation} style={{ display: "contents" }}>{this.props.children}</div>;
  }
}
