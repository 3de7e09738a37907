import type { ConflictReport, IntegrationOutcome } from "../ipc/worktreeTypes";

// The Review pane's sentences about a conflict check and an integration, and how a patch line is
// coloured. `owner` names a worktree by its id.

type Owner = (id: string) => string;

/** What a conflict check found; a check that compared nothing says so rather than sound all-clear. */
export function conflictNote(report: ConflictReport, owner: Owner): string {
  const unchecked = report.unchecked.length > 0 ? ` Not collected: ${report.unchecked.map(owner).join(", ")}.` : "";
  if (report.checked.length === 0) return `Nothing was checked: no worktree has been collected yet. Collect the agents' work first.${unchecked}`;
  if (report.checked.length === 1) return `Only ${owner(report.checked[0])} is collected: there is nothing to compare it with yet.${unchecked}`;
  const found = report.pairs.length === 0 ? "No conflicts among the collected worktrees." : report.pairs.map((p) => `${owner(p.a)} ↔ ${owner(p.b)}: ${p.files.join(", ")}`).join("; ");
  return `${found}${unchecked}`;
}

/** What an integration did, and how its review branch reaches the user's own branch. */
export function integrationNote(outcome: IntegrationOutcome, owner: Owner): string {
  const parts = [`Integrated ${outcome.integrated.length}`];
  for (const s of outcome.skipped) parts.push(`${owner(s.id)} skipped: ${s.reason}`);
  for (const c of outcome.conflicts) parts.push(`${owner(c.id)} conflicts in ${c.files.join(", ")}`);
  const next = outcome.integrated.length > 0 ? ` To bring it into your branch, run \`git merge ${outcome.reviewBranch}\` in your checkout (or open a pull request from ${outcome.reviewBranch}).` : "";
  return `${parts.join(" · ")}.${next}`;
}

export type PatchLineKind = "added" | "removed" | "hunk" | "file" | "context";

export function patchLineKind(line: string): PatchLineKind {
  if (line.startsWith("+++") || line.startsWith("---") || line.startsWith("diff --git")) return "file";
  if (line.startsWith("@@")) return "hunk";
  if (line.startsWith("+")) return "added";
  if (line.startsWith("-")) return "removed";
  return "context";
}
