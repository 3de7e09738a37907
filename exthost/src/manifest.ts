// What the host reads in an extension's manifest: its version range, trust support and activation events.

export const API_VERSION = [1, 110, 0] as const;

/** Whether `engines.vscode` asks for an API newer than the one offered ("^1.115.0" does, "^1.80.0" does not). */
export function needsNewerApi(range: unknown): boolean {
  if (typeof range !== "string") return false;
  const match = /(\d+)\.(\d+|x|\*)(?:\.(\d+|x|\*))?/.exec(range);
  if (!match) return false;
  const wanted = [Number(match[1]), Number(match[2]) || 0, Number(match[3]) || 0];
  for (let i = 0; i < 3; i++) {
    if (wanted[i] !== API_VERSION[i]) return wanted[i] > API_VERSION[i];
  }
  return false;
}

/** Extensions that say nothing about untrusted folders do not run in one. */
export function supportsUntrusted(manifest: Record<string, any>): boolean {
  const supported = manifest.capabilities?.untrustedWorkspaces?.supported;
  return supported === true || supported === "limited";
}

/** The declared activation events plus those its contributions imply. */
export function activationEvents(manifest: Record<string, any>): string[] {
  const events = new Set<string>(Array.isArray(manifest.activationEvents) ? manifest.activationEvents.filter((e: unknown) => typeof e === "string") : []);
  const contributes = manifest.contributes ?? {};
  for (const command of asList(contributes.commands)) if (typeof command?.command === "string") events.add(`onCommand:${command.command}`);
  for (const views of Object.values<any>(contributes.views ?? {})) for (const view of asList(views)) if (typeof view?.id === "string") events.add(`onView:${view.id}`);
  for (const language of asList(contributes.languages)) if (typeof language?.id === "string") events.add(`onLanguage:${language.id}`);
  for (const editor of asList(contributes.customEditors)) if (typeof editor?.viewType === "string") events.add(`onCustomEditor:${editor.viewType}`);
  for (const task of asList(contributes.taskDefinitions)) if (typeof task?.type === "string") events.add(`onTaskType:${task.type}`);
  for (const debuggerEntry of asList(contributes.debuggers)) if (typeof debuggerEntry?.type === "string") events.add(`onDebugResolve:${debuggerEntry.type}`);
  return [...events];
}

function asList(value: unknown): any[] {
  return Array.isArray(value) ? value : [];
}
