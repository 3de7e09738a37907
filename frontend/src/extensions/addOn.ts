import { plainInstallCommand } from "../services/installCommand";
import type { InstalledExtension, LspServer, RegistryItem } from "../ipc/types";
import { agentExtensionId, serverExtensionId } from "../settings/prefs";
import type { AgentInfo } from "../sessions/types";
import type { LiveServer } from "./languageServers";
import { vsixId } from "../services/extensions/vsixStore";

// One row of the Extensions view, made from a detected agent, a language server, the built-in themes,
// an installed extension or a registry record.

export type AddOnKind = "agent" | "language" | "theme" | "extension";

export interface AddOn {
  id: string;
  kind: AddOnKind;
  name: string;
  publisher: string;
  description: string;
  version: string | null;
  installed: boolean;
  builtIn: boolean;
  path: string | null;
  installHint: string | null;
  installCommand: string | null;
  startupMs: number | null;
  agentId?: string;
  serverId?: string;
  /** The extension id as the registry writes it. */
  extId?: string;
  iconUrl?: string | null;
  /** An installed extension's own icon, as a data URL. */
  icon?: string | null;
  categories?: string[];
  market?: RegistryItem;
}

const AGENT_DESCRIPTIONS: Record<string, string> = {
  claude: "Anthropic's agentic coding tool, in a terminal or chat pane",
  codex: "OpenAI's coding agent, in a terminal or chat pane",
  gemini: "Google's open-source AI agent for the terminal",
  "cursor-agent": "Cursor's coding agent for the terminal",
  opencode: "Open-source AI coding agent for the terminal",
  copilot: "GitHub Copilot's coding agent for the terminal",
  aider: "AI pair programming in the terminal",
};

/** The first dotted version of two or three numbers in a version text, else the text trimmed. */
export function versionOf(text: string | null): string | null {
  if (text === null) return null;
  const found = /\d+\.\d+(?:\.\d+)?(?:[-+][0-9A-Za-z.-]+)?/.exec(text);
  return found ? found[0] : text.trim() || null;
}

export function agentAddOn(agent: AgentInfo): AddOn {
  return {
    id: agentExtensionId(agent.id),
    kind: "agent",
    name: agent.name,
    publisher: agent.vendor,
    description: AGENT_DESCRIPTIONS[agent.id] ?? `${agent.vendor}'s coding agent for the terminal`,
    version: versionOf(agent.version),
    installed: agent.path !== null,
    builtIn: false,
    path: agent.path,
    installHint: agent.installHint,
    installCommand: plainInstallCommand(agent.installHint),
    startupMs: null,
    agentId: agent.id,
  };
}

const SERVER_PUBLISHERS: Record<string, string> = {
  typescript: "typescript-language-server",
  rust: "rust-analyzer",
  python: "Pyright or python-lsp-server",
  go: "Go team (gopls)",
  cpp: "LLVM (clangd)",
};

const LANGUAGE_NAMES: Record<string, string> = { typescript: "TypeScript", javascript: "JavaScript", rust: "Rust", python: "Python", go: "Go", c: "C", cpp: "C++" };

/** "TypeScript, JavaScript and C": the names without repeats, the last two joined by "and". */
function languagesText(languages: readonly string[]): string {
  const names = [...new Set(languages.map((l) => LANGUAGE_NAMES[l] ?? l))];
  return names.length <= 1 ? names.join("") : `${names.slice(0, -1).join(", ")} and ${names[names.length - 1]}`;
}

/** The server program's file name without a Windows ending, else who makes the server. */
function serverPublisher(server: LspServer): string {
  if (server.command !== null) return (server.command.split(/[\\/]/).pop() ?? server.command).replace(/\.(exe|cmd|bat|ps1)$/i, "");
  return SERVER_PUBLISHERS[server.id] ?? server.id;
}

export function serverAddOn(server: LspServer, live: LiveServer | undefined): AddOn {
  return {
    id: serverExtensionId(server.id),
    kind: "language",
    name: server.name,
    publisher: serverPublisher(server),
    description: `Completion, diagnostics and navigation for ${languagesText(server.languages)}`,
    version: versionOf(live?.serverInfo?.version ?? null),
    installed: server.command !== null,
    builtIn: false,
    path: server.command,
    installHint: server.installHint || null,
    installCommand: plainInstallCommand(server.installHint || null),
    startupMs: live?.startupMs ?? null,
    serverId: server.id,
  };
}

export const THEME_ADD_ON: AddOn = {
  id: "theme:zuvo",
  kind: "theme",
  name: "ZUVO Themes",
  publisher: "ZUVOFORGE",
  description: "Dark, Light and High Contrast color themes for the workbench, editor and terminals",
  version: null,
  installed: true,
  builtIn: true,
  path: null,
  installHint: null,
  installCommand: null,
  startupMs: null,
};

function manifestCategories(manifest: unknown): string[] {
  const categories = (manifest as { categories?: unknown } | null)?.categories;
  return Array.isArray(categories) ? categories.filter((c): c is string => typeof c === "string") : [];
}

export function installedAddOn(extension: InstalledExtension): AddOn {
  return {
    id: vsixId(extension.id),
    kind: "extension",
    name: extension.displayName || extension.id,
    publisher: extension.publisher,
    // An untranslated "%key%" placeholder says nothing.
    description: extension.description.startsWith("%") ? "" : extension.description,
    version: extension.version,
    installed: true,
    builtIn: false,
    path: extension.dir,
    installHint: null,
    installCommand: null,
    startupMs: null,
    extId: extension.id,
    icon: extension.icon,
    iconUrl: null,
    categories: manifestCategories(extension.manifest),
  };
}

export function marketAddOn(item: RegistryItem): AddOn {
  return {
    id: vsixId(item.id),
    kind: "extension",
    name: item.displayName || item.name,
    publisher: item.namespace,
    description: item.description,
    version: item.version,
    installed: false,
    builtIn: false,
    path: null,
    installHint: null,
    installCommand: null,
    startupMs: null,
    extId: item.id,
    iconUrl: item.iconUrl,
    categories: [],
    market: item,
  };
}

/** Rows sorted by name, regardless of case and accents. */
export function sortAddOns(addOns: AddOn[]): AddOn[] {
  const collator = new Intl.Collator(undefined, { sensitivity: "base" });
  return [...addOns].sort((a, b) => collator.compare(a.name, b.name));
}

export function buildAddOns(
  agents: readonly AgentInfo[] | null,
  installed: readonly InstalledExtension[],
  servers: { list: readonly LspServer[]; live: Readonly<Record<string, LiveServer>> } = { list: [], live: {} },
): AddOn[] {
  const serverRows = servers.list.map((server) => serverAddOn(server, servers.live[server.id]));
  return sortAddOns([...(agents ?? []).map(agentAddOn), ...serverRows, THEME_ADD_ON, ...installed.map(installedAddOn)]);
}
