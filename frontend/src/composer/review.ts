// The independent review offered after a verified run: another session of the same agent reads
// the diff in plan mode and reports, without changing files.
import type { KestrixRun } from "../ipc/composerTypes";

export function reviewTask(run: Pick<KestrixRun, "task" | "config">): string {
  const focus =
    run.config.focus === "security" ? " Pay particular attention to security." : run.config.focus === "performance" ? " Pay particular attention to performance." : "";
  return (
    "Review the uncommitted changes in this repository (run `git diff`). They were made for this task:\n" +
    `${run.task}\n\n` +
    `Look for bugs, regressions, missing tests and unclear code.${focus} \`${run.config.command.trim()}\` already passes. Do not change files; reply with findings ranked by severity.`
  );
}

export function reviewOfferText(agent: string, command: string, hasModes: boolean): string {
  return (
    `KESTRIX verified the work with \`${command.trim()}\`. A reviewer is another ${agent} session that reads the diff without changing files` +
    `${hasModes ? " (plan mode)" : ""}. It uses your ${agent} account like any other session.`
  );
}
