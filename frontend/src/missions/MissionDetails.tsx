import type { MissionView, ReportItem } from "../ipc/vantor";
import { copyText } from "../ui/clipboard";
import { VerificationBlock } from "./TaskDetails";
import { plural } from "../base/format";
import { correctionsText, countTasks, engineName, modeText } from "./missionText";

// The mission as a whole, shown while no task is selected: its report, objective and settings.

function ReportList({ title, items, rounds }: { title: string; items: ReportItem[]; rounds: ReadonlyMap<string, number> }) {
  if (items.length === 0) return null;
  return (
    <div className="zv-vantor-report-list" data-report={title}>
      <h5>{title}</h5>
      {items.map((i) => (
        <div key={i.key} className="zv-vantor-report-item">
          <span className="zv-vantor-key">{i.key}</span> {i.title} <span className="zv-vantor-muted">· {plural(i.files.length, "file")}{(rounds.get(i.key) ?? 0) > 0 ? ` · ${plural(rounds.get(i.key)!, "correction round")}` : ""}</span>
          {i.note && <div className="zv-vantor-muted">{i.note}</div>}
        </div>
      ))}
    </div>
  );
}

export function MissionDetails({ view }: { view: MissionView }) {
  const { mission } = view;
  const report = mission.report;
  const counts = countTasks(view.tasks);
  const merged = (report?.integrated.length ?? 0) > 0;
  const rounds = new Map(view.tasks.map((t) => [t.key, t.rounds]));
  const corrections = correctionsText(view.tasks, mission.verifyCommand !== null);
  return (
    <div className="zv-vantor-details">
      {report && (
        <section className="zv-vantor-report" aria-label="Report">
          <h4>Report</h4>
          <p className="zv-vantor-text zv-selectable">{report.summary}</p>
          {merged && (
            <div className="zv-vantor-branch">
              <code className="zv-selectable">{report.reviewBranch}</code>
              <button type="button" className="zv-link-btn" onClick={() => void copyText(report.reviewBranch, "branch name")}>Copy branch name</button>
            </div>
          )}
          {report.finalVerification && <VerificationBlock v={report.finalVerification} command={mission.verifyCommand} />}
          {report.unverified && <p className="zv-vantor-muted">No verification command was set: the work was collected, not verified.</p>}
          {corrections && <p className="zv-vantor-muted" data-report="corrections">{corrections}</p>}
          <ReportList title="Merged" items={report.integrated} rounds={rounds} />
          <ReportList title="Verified, not merged" items={report.notIntegrated} rounds={rounds} />
          <ReportList title="Failed" items={report.failed} rounds={rounds} />
          <ReportList title="Blocked" items={report.blocked} rounds={rounds} />
          <ReportList title="Cancelled" items={report.cancelled} rounds={rounds} />
          {merged && <p className="zv-vantor-muted">Look at the merged result in the Review pane; merging the review branch into your own branch is your step.</p>}
        </section>
      )}
      <h4>Objective</h4>
      <p className="zv-vantor-text zv-selectable">{mission.objective}</p>
      <h4>Mission</h4>
      <dl className="zv-vantor-facts-list">
        <dt>Planner</dt><dd>{engineName(mission.planner)}</dd>
        <dt>Tasks</dt><dd>{`${engineName(mission.worker)}, ${mission.maxParallel} at a time, ${modeText(mission.mode)}`}</dd>
        <dt>Verification</dt><dd>{mission.verifyCommand ?? "none"}</dd>
        <dt>Corrections</dt><dd>{mission.maxRounds === 0 ? "none" : `up to ${mission.maxRounds}`}</dd>
        <dt>Progress</dt><dd>{`${counts.done}/${counts.total} done${counts.busy > 0 ? `, ${counts.busy} at work` : ""}${counts.stopped > 0 ? `, ${counts.stopped} stopped` : ""}`}</dd>
      </dl>
      {mission.state === "ready" && <p className="zv-vantor-muted">Click a task to read or edit it. Nothing runs until you approve the plan.</p>}
    </div>
  );
}
