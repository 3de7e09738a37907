// The installed extensions the workbench hands over: their loading, activation and statuses.
import * as fs from "node:fs";
import * as path from "node:path";
import type { ExtensionDescription } from "./protocol";
import { activationEvents, needsNewerApi, supportsUntrusted } from "./manifest";

export type ExtensionState = "inactive" | "activating" | "active" | "failed" | "incompatible";

export interface ExtensionStatus {
  id: string;
  state: ExtensionState;
  activationMs: number | null;
  reason: string | null;
  error: string | null;
  restricted: boolean;
}

export interface ActivatedModule {
  activate?: (context: unknown) => unknown;
  deactivate?: () => unknown;
}

export class LoadedExtension {
  readonly id: string;
  readonly key: string;
  readonly dir: string;
  readonly manifest: Record<string, any>;
  readonly events: string[];
  status: ExtensionStatus;
  exports: unknown;
  module: ActivatedModule | undefined;
  activation: Promise<void> | undefined;
  subscriptions: { dispose(): unknown }[] = [];

  constructor(description: ExtensionDescription) {
    this.manifest = description.manifest ?? {};
    this.id = description.id || `${this.manifest.publisher}.${this.manifest.name}`;
    this.key = this.id.toLowerCase();
    this.dir = path.resolve(description.dir);
    this.events = activationEvents(this.manifest);
    this.status = { id: this.id, state: "inactive", activationMs: null, reason: null, error: null, restricted: false };
    if (needsNewerApi(this.manifest.engines?.vscode))
      this.status = { ...this.status, state: "incompatible", error: `It needs version ${this.manifest.engines.vscode} of the extension API; this program offers 1.110.0.` };
  }

  get hasCode(): boolean {
    return typeof this.manifest.main === "string" && this.manifest.main.length > 0;
  }

  get displayName(): string {
    return typeof this.manifest.displayName === "string" && this.manifest.displayName ? this.manifest.displayName : this.id;
  }

  /** The main file, which must lie inside the extension's folder (links resolved). */
  mainFile(): string {
    const folder = fs.realpathSync(this.dir);
    const base = path.resolve(folder, this.manifest.main);
    const candidates = [base, `${base}.js`, `${base}.cjs`, path.join(base, "index.js")];
    const found = candidates.find((candidate) => {
      try {
        return fs.statSync(candidate).isFile();
      } catch {
        return false;
      }
    });
    if (!found) throw new Error(`Its main file ${this.manifest.main} was not found.`);
    const real = fs.realpathSync(found);
    if (!real.startsWith(folder + path.sep)) throw new Error(`Its main file ${this.manifest.main} lies outside the extension's folder, so it was not loaded.`);
    return real;
  }

  /** Whether an activation event wakes this extension. */
  wakesOn(event: string): boolean {
    return this.events.includes("*") || this.events.includes(event);
  }
}

export { supportsUntrusted };
