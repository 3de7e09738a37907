// How an ended session is named. A session stopped on purpose says who stopped it, since the kill's
// exit code (137) would read as a crash.

export interface SessionEnd {
  exitCode: number | null;
  stoppedBy?: string | null;
}

/** A short status: "Stopped", "Exited (2)" or "Exited". */
export function endLabel(end: SessionEnd): string {
  if (end.stoppedBy) return "Stopped";
  return end.exitCode !== null ? `Exited (${end.exitCode})` : "Exited";
}

/** The end as an event: "stopped by you", "exited with code 2". */
export function endPhrase(end: SessionEnd): string {
  if (end.stoppedBy) return `stopped ${end.stoppedBy}`;
  return end.exitCode !== null ? `exited with code ${end.exitCode}` : "exited";
}
