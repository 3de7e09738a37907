import { getPref, setPref } from "../settings/prefs";
import { firstRoot } from "../workspace/workspaceStore";

// Launch settings remembered per agent, so a new pane of that agent starts as the last one did.

export interface LaunchSettings {
  mode: string | null;
  effort: string | null;
  model: string | null;
}

const key = (agentId: string) => `launch:${agentId}`;
const folderKey = (agentId: string) => `launch:${agentId}:${firstRoot() ?? "-"}`;

function valid(value: unknown): value is LaunchSettings {
  return typeof value === "object" && value !== null && ["mode", "effort", "model"].every((k) => k in value);
}

export async function rememberedLaunch(agentId: string): Promise<LaunchSettings | null> {
  try {
    const direct = await getPref<unknown>(key(agentId));
    if (valid(direct)) return direct;
    const fallback = await getPref<unknown>(folderKey(agentId));
    return valid(fallback) ? fallback : null;
  } catch {
    return null;
  }
}

/** A teammate's pane keeps the model remembered before it, not the teammate's own. */
export async function rememberLaunch(agentId: string, settings: LaunchSettings, teammate: boolean): Promise<void> {
  let model = settings.model;
  if (teammate) model = (await rememberedLaunch(agentId))?.model ?? null;
  await setPref(key(agentId), { mode: settings.mode, effort: settings.effort, model }).catch(() => undefined);
}

/** Params with remembered settings filled in when the pane names none of them. */
export async function withRememberedLaunch(params: Record<string, unknown>): Promise<Record<string, unknown>> {
  const agentId = params.agentId;
  if (params.kind !== "agent" || typeof agentId !== "string") return params;
  if ("mode" in params || "effort" in params || "model" in params) return params;
  const remembered = await rememberedLaunch(agentId);
  if (!remembered) return params;
  const teammate = params.profileId != null;
  return { ...params, mode: remembered.mode, effort: remembered.effort, ...(teammate ? {} : { model: remembered.model }) };
}
