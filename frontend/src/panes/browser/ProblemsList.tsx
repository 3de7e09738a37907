import { KIND_LABELS, locationText, reportSummary, type PageReport } from "./pageReport";

// The popover under the problems button: what the page reported since it loaded.

const clock = (time: number) => new Date(time).toTimeString().slice(0, 8);

interface Props {
  report: PageReport;
  sending: boolean;
  onSend: (at: { x: number; y: number } | null) => void;
  onClear: () => void;
}

export function ProblemsList({ report, sending, onSend, onClear }: Props) {
  const empty = report.entries.length === 0 && report.omitted === 0;
  return (
    <div className="zv-browser-problems" role="dialog" aria-label="Problems in this page" data-testid="browser-problem-list">
      <div className="zv-browser-problems-head">
        <strong>Problems in this page</strong>
        <span className="zv-browser-problems-summary">{reportSummary(report)}</span>
        <button
          type="button"
          className="zv-btn"
          title="The errors and a screenshot of the page go to an agent, which is asked to fix them"
          disabled={report.entries.length === 0 || sending}
          onClick={(e) => onSend(e.detail > 0 ? { x: e.clientX, y: e.clientY } : null)}
        >
          Send to Agent
        </button>
        <button type="button" className="zv-btn" title="Empty the list; the page goes on being followed" disabled={empty} onClick={onClear}>
          Clear
        </button>
      </div>
      {!report.observed ? (
        <p className="zv-browser-problems-note">ZUVOFORGE follows the page from the moment it loads; reload it to see what it reports.</p>
      ) : report.entries.length === 0 ? (
        <p className="zv-browser-problems-note">No errors, warnings or failed requests since this page loaded.</p>
      ) : null}
      <ul>
        {report.entries.map((e) => (
          <li key={e.id} className={`zv-browser-problem zv-browser-problem-${e.kind === "warning" ? "warning" : "error"}`}>
            <div className="zv-browser-problem-message">
              <span className="zv-visually-hidden">{KIND_LABELS[e.kind]}: </span>
              {e.message}
              {e.count > 1 && (
                <span className="zv-browser-problem-count" title={`Reported ${e.count} times`}>
                  {e.count}
                </span>
              )}
            </div>
            <div className="zv-browser-problem-meta">
              {e.source && (
                <span title={e.kind === "network" ? "Where the page asked for it" : "Where it happened"}>
                  {e.kind === "network" ? "from " : ""}
                  {locationText(e.source)}
                </span>
              )}
              <span>{clock(e.time)}</span>
              <span>{KIND_LABELS[e.kind]}</span>
            </div>
          </li>
        ))}
      </ul>
      {report.omitted > 0 && (
        <p className="zv-browser-problems-note">
          {report.omitted} more {report.omitted === 1 ? "was" : "were"} left out: the page reported more than the list keeps.
        </p>
      )}
    </div>
  );
}
