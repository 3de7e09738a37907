import { revealSession } from "../sessions/revealSession";
import { dockApi, openPane, panelsOfType, revealPane } from "../dock/dock";
import { openToolPane } from "../dock/openToolPane";
import { errorMessage } from "../ipc/errors";
import { api } from "../ipc/api";
import type { MissionTask, MissionView, PlannedTask } from "../ipc/vantor";
import { useSessions } from "../sessions/useSessions";
import { confirm } from "../ui/dialogs";
import { notify, notifyFailure } from "../ui/notify";
import { useMissions } from "./missionStore";

// What the mission views do: opening a mission, its actions, and the plan edits sent whole.

export const PANE_TITLE = "VANTOR";

function paneMission(p: { params?: unknown }): string | null {
  return ((p.params ?? {}) as { missionId?: string | null }).missionId ?? null;
}

/** Reveals the pane showing the mission, else points the first mission pane at it, else opens one. */
export function openMission(missionId: string | null): void {
  const panes = panelsOfType("vantor");
  const showing = panes.find((p) => paneMission(p) === missionId);
  if (showing) {
    revealPane(showing.id);
    return;
  }
  const first = panes[0];
  if (first) {
    first.api.updateParameters({ ...(first.params ?? {}), missionId });
    revealPane(first.id);
    return;
  }
  openPane("vantor", { missionId }, PANE_TITLE, "tab");
}

/** The toggle: closes the active mission pane, or reveals one, or opens the first listed mission. */
export function toggleMissionPane(): void {
  const panes = panelsOfType("vantor");
  const active = dockApi()?.activePanel;
  if (active && panes.some((p) => p.id === active.id)) {
    active.api.close();
    return;
  }
  if (panes[0]) revealPane(panes[0].id);
  else openMission(useMissions.get().missions?.[0]?.mission.id ?? null);
}

async function reloadAfter(id: string): Promise<void> {
  await Promise.all([useMissions.load(), useMissions.loadView(id)]);
}

async function act(id: string, title: string, run: () => Promise<unknown>): Promise<boolean> {
  let ok = true;
  try {
    await run();
  } catch (error) {
    ok = false;
    notifyFailure(title, errorMessage(error));
  }
  await reloadAfter(id);
  return ok;
}

export const approveMission = (id: string, allowUncommitted: boolean) => act(id, "The plan could not start", () => api.missions.vantorApprove({ id, allowUncommitted }));
export const replanMission = (id: string) => act(id, "The mission could not be planned again", () => api.missions.vantorReplan({ id }));
export const resumeMission = (id: string) => act(id, "The mission could not be resumed", () => api.missions.vantorResume({ id }));

export async function cancelMission(id: string): Promise<boolean> {
  const ok = await confirm(
    "Cancel the mission?",
    "Every agent of the mission stops and its unfinished tasks are cancelled. Their worktrees stay, and Resume continues them later.",
    { confirmLabel: "Cancel Mission", danger: true },
  );
  if (!ok) return false;
  return act(id, "The mission could not be cancelled", () => api.missions.vantorCancel({ id }));
}

export async function deleteMission(id: string): Promise<boolean> {
  const ok = await confirm(
    "Delete the mission?",
    "Its plan, tasks and log are deleted. The worktrees of its tasks and its review branch stay (the Review pane lists them).",
    { confirmLabel: "Delete", danger: true },
  );
  if (!ok) return false;
  try {
    await api.missions.vantorDelete({ id });
  } catch (error) {
    notify("error", `The mission could not be deleted: ${errorMessage(error)}`);
    await reloadAfter(id);
    return false;
  }
  useMissions.forget(id);
  for (const p of panelsOfType("vantor")) if (paneMission(p) === id) p.api.updateParameters({ ...(p.params ?? {}), missionId: null });
  await useMissions.load();
  return true;
}

/** Opens an agent session of the mission; a session not listed yet is looked for after a refresh. */
export async function openMissionSession(sessionId: number): Promise<boolean> {
  let session = useSessions.find(sessionId);
  if (!session) {
    await useSessions.refresh();
    session = useSessions.find(sessionId);
  }
  if (!session) {
    notify("warning", `Session #${sessionId} is no longer there.`);
    return false;
  }
  revealSession(session);
  return true;
}

export function openReview(): void {
  openToolPane("review", "Review");
}

/** The stored plan as the back end takes it: every task in position order, dependencies by key. */
export function planOf(view: Pick<MissionView, "tasks" | "edges">): PlannedTask[] {
  const byId = new Map(view.tasks.map((t) => [t.id, t]));
  return [...view.tasks]
    .sort((a, b) => a.position - b.position)
    .map((t) => ({
      key: t.key,
      title: t.title,
      detail: t.detail,
      scope: [...t.scope],
      dependsOn: view.edges.filter((e) => e.toTask === t.id && byId.has(e.fromTask)).map((e) => byId.get(e.fromTask)!.key),
    }));
}

export interface TaskEdit {
  title: string;
  detail: string;
  scope: string;
}

/** "a, b ,, c" as a list of paths; the back end cleans each one. */
export function scopeList(text: string): string[] {
  return text.split(",").map((s) => s.trim()).filter((s) => s !== "");
}

export function planWithEdit(plan: readonly PlannedTask[], key: string, edit: TaskEdit): PlannedTask[] {
  return plan.map((t) => (t.key === key ? { ...t, title: edit.title, detail: edit.detail, scope: scopeList(edit.scope) } : t));
}

/** The plan without the task, and without it in the others' dependencies; the last task stays. */
export function planWithout(plan: readonly PlannedTask[], key: string): PlannedTask[] | null {
  if (plan.length <= 1) return null;
  return plan.filter((t) => t.key !== key).map((t) => ({ ...t, dependsOn: t.dependsOn.filter((d) => d !== key) }));
}

export async function setPlan(id: string, plan: PlannedTask[]): Promise<boolean> {
  try {
    await api.missions.vantorSetPlan({ id, plan });
  } catch (error) {
    notify("error", `The plan could not be changed: ${errorMessage(error)}`);
    await reloadAfter(id);
    return false;
  }
  await reloadAfter(id);
  return true;
}

export function taskSession(view: MissionView, task: Pick<MissionTask, "id">): number | null {
  return view.sessions[task.id] ?? null;
}
