import { isRecord } from "./task";

// "${name}" variables in task and launch configurations. The context is taken once when a run
// starts; inputs and commands are asked once per run through the cache the caller keeps.

export interface VariableContext {
  root: string | null;
  file: string | null;
  line: number | null;
  selectedText: string | null;
  cwd: string | null;
  env(name: string): Promise<string | null>;
  config(key: string): unknown;
  /** The value of input `id`; null when the user cancelled it. */
  input(id: string): Promise<string | null>;
  /** Runs a command for "${command:…}"; null or undefined cancels. */
  command(id: string): Promise<unknown>;
}

export type VariableCache = Map<string, string>;

/** The user dismissed an input or a command variable gave nothing: the run stops without a fault. */
export class CancelledError extends Error {
  constructor() {
    super("cancelled");
    this.name = "CancelledError";
  }
}

const VARIABLE = /\$\{([^{}]+)\}/g;

const baseName = (p: string): string => p.slice(p.lastIndexOf("/") + 1);
const dirName = (p: string): string => (p.lastIndexOf("/") > 0 ? p.slice(0, p.lastIndexOf("/")) : p.startsWith("/") ? "/" : ".");

function extensionOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(dot) : "";
}

/** `file` relative to `root` when it lies inside it (byte-exact comparison), else as it is. */
function relativeTo(root: string | null, file: string): string {
  if (!root) return file;
  const prefix = root.endsWith("/") ? root : `${root}/`;
  return file.startsWith(prefix) ? file.slice(prefix.length) : file;
}

const WITH_ARGUMENT = new Set(["env", "config", "input", "command"]);
// Named after a folder of a multi-root workspace; here every name means the first root.
const FOLDER_NAMED = new Set(["workspaceFolder", "workspaceFolderBasename"]);

async function valueOf(name: string, ctx: VariableContext, cache: VariableCache): Promise<string | undefined> {
  const colon = name.indexOf(":");
  const kind = colon >= 0 ? name.slice(0, colon) : name;
  const arg = colon >= 0 ? name.slice(colon + 1) : "";
  const root = ctx.root ?? "";
  const file = ctx.file ?? "";
  // "${env}" and "${file:x}" are not variables: each name takes an argument or never does.
  if ((colon >= 0) !== WITH_ARGUMENT.has(kind) && !FOLDER_NAMED.has(kind)) return undefined;
  switch (kind) {
    case "env":
      return (await ctx.env(arg)) ?? "";
    case "config": {
      const value = ctx.config(arg);
      return value === undefined || value === null ? "" : typeof value === "object" ? JSON.stringify(value) : String(value);
    }
    case "input":
    case "command": {
      const cached = cache.get(name);
      if (cached !== undefined) return cached;
      let text: string;
      if (kind === "input") {
        const value = await ctx.input(arg);
        if (value === null) throw new CancelledError();
        text = value;
      } else {
        const value = await ctx.command(arg);
        if (value === null || value === undefined) throw new CancelledError();
        text = typeof value === "string" ? value : JSON.stringify(value);
      }
      cache.set(name, text);
      return text;
    }
    case "workspaceFolder":
    case "workspaceRoot":
    case "fileWorkspaceFolder":
      return root;
    case "workspaceFolderBasename":
      return baseName(root);
    case "file":
      return file;
    case "relativeFile":
      return relativeTo(ctx.root, file);
    case "relativeFileDirname":
      return dirName(relativeTo(ctx.root, file));
    case "fileBasename":
      return baseName(file);
    case "fileBasenameNoExtension": {
      const b = baseName(file);
      return b.slice(0, b.length - extensionOf(b).length);
    }
    case "fileExtname":
      return extensionOf(baseName(file));
    case "fileDirname":
      return dirName(file);
    case "fileDirnameBasename":
      return baseName(dirName(file));
    case "lineNumber":
      return ctx.line === null ? "" : String(ctx.line);
    case "selectedText":
      return ctx.selectedText ?? "";
    case "cwd":
      return ctx.cwd ?? root;
    case "pathSeparator":
    case "/":
      return "/";
    default:
      return undefined;
  }
}

/** Replaces every known variable of `text`; unknown ones stay as written. */
export async function resolveVariables(text: string, ctx: VariableContext, cache: VariableCache): Promise<string> {
  let out = "";
  let last = 0;
  for (const m of text.matchAll(VARIABLE)) {
    const at = m.index ?? 0;
    const value = await valueOf(m[1], ctx, cache);
    out += text.slice(last, at) + (value ?? m[0]);
    last = at + m[0].length;
  }
  return out + text.slice(last);
}

/** The same for every string inside lists and objects; keys stay as they are. */
export async function resolveDeep<T>(value: T, ctx: VariableContext, cache: VariableCache): Promise<T> {
  if (typeof value === "string") return (await resolveVariables(value, ctx, cache)) as T;
  if (Array.isArray(value)) {
    const out: unknown[] = [];
    for (const item of value) out.push(await resolveDeep(item, ctx, cache));
    return out as T;
  }
  if (isRecord(value)) {
    const out: Record<string, unknown> = {};
    for (const [k, v] of Object.entries(value)) out[k] = await resolveDeep(v, ctx, cache);
    return out as T;
  }
  return value;
}
