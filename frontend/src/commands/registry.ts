import { chordLabel, chordOfEvent, normalizeChord, type KeyLike, type LayoutMap } from "./chords";

// Every named user action of the workbench. Menus, the palette and key chords all run commands
// through this one registry; plugins, extensions and the other views add theirs to it.

/** The pane a command acts on when a tab's menu runs it; without a target it acts on the active pane. */
export interface CommandTarget {
  paneId: string;
}

export interface WorkbenchCommand {
  id: string;
  title: string;
  category?: string;
  hidden?: boolean;
  keybinding?: string;
  when?: () => boolean;
  /** `args` are what a menu hands the command, such as the explorer entry's folder. */
  run: (target?: CommandTarget, ...args: unknown[]) => unknown;
  priority?: number;
}

export type ModalState = "modal" | "palette" | "none";

export interface KeyDecision {
  action: "run" | "block";
  id: string;
}

export const ZOOM_COMMANDS: ReadonlySet<string> = new Set([
  "workbench.action.zoomIn", "workbench.action.zoomOut", "workbench.action.zoomReset", "workbench.action.zoomInShift",
  "workbench.action.zoomInNumpad", "workbench.action.zoomOutNumpad", "workbench.action.zoomResetNumpad",
]);

export const PALETTE_COMMANDS: ReadonlySet<string> = new Set([
  "workbench.action.showCommands", "workbench.action.showCommandsF1", "workbench.action.quickOpen",
]);

const DEBUG_PASS_THROUGH = ["start", "run", "stop", "restart", "continue", "pause", "stepOver", "stepInto", "stepOut"].map((s) => `workbench.action.debug.${s}`);

export const TERMINAL_PASS_THROUGH: ReadonlySet<string> = new Set([
  ...PALETTE_COMMANDS, "zuvo.agent.launch", "workbench.action.terminal.new", "workbench.action.terminal.toggle",
  "workbench.action.togglePanel", "zuvo.pane.splitRight", "zuvo.pane.splitDown", "zuvo.pane.focusNext",
  "zuvo.pane.focusPrevious", "zuvo.pane.maximize", "zuvo.pane.close", "zuvo.pane.reopen", "zuvo.layout.tidy",
  "zuvo.rightDock.toggle", "workbench.action.openSettings", ...ZOOM_COMMANDS, ...DEBUG_PASS_THROUGH,
]);

/** Where a key event's target lies; the window's handler reads it from the DOM. */
export interface KeyTarget {
  inRecorder: boolean;
  inTerminal: boolean;
}

export function keyTargetOf(target: EventTarget | null): KeyTarget {
  const el = target instanceof Element ? target : null;
  return { inRecorder: !!el?.closest("[data-keybinding-recorder]"), inTerminal: !!el?.closest(".zv-terminal") };
}

/** Whether a key event's target is a Browser pane's page: its keys all go to the page, and the
 *  page hands back the chords of `appKeyChords` as "key" events. */
export function inBrowserPage(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest("[data-browser-page]") !== null;
}

export class CommandRegistry {
  private readonly commands = new Map<string, WorkbenchCommand>();
  private overrides = new Map<string, string>();
  private index: Map<string, string[]> | null = null;
  private listeners = new Set<() => void>();
  private changes = 0;
  private layout: LayoutMap | null = null;

  register(commands: WorkbenchCommand[]): void {
    for (const c of commands) this.commands.set(c.id, c);
    this.changed();
  }

  unregister(ids: string[]): void {
    for (const id of ids) this.commands.delete(id);
    this.changed();
  }

  get(id: string): WorkbenchCommand | undefined {
    return this.commands.get(id);
  }

  list(): WorkbenchCommand[] {
    return [...this.commands.values()];
  }

  version(): number {
    return this.changes;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** Replaces the user's overrides; values that are not text are dropped. */
  setOverrides(map: Record<string, unknown>): void {
    this.overrides = new Map(Object.entries(map).filter((e): e is [string, string] => typeof e[1] === "string"));
    this.changed();
  }

  setLayoutMap(map: LayoutMap | null): void {
    this.layout = map;
    this.changed();
  }

  layoutMap(): LayoutMap | null {
    return this.layout;
  }

  /** The override when there is one ("" or an invalid text unbinds), else the default. */
  effectiveChord(id: string): string | null {
    const override = this.overrides.get(id);
    if (override !== undefined) return normalizeChord(override);
    const def = this.commands.get(id)?.keybinding;
    return def ? normalizeChord(def) : null;
  }

  hasOverride(id: string): boolean {
    return this.overrides.has(id);
  }

  chordLabel(chord: string): string {
    return chordLabel(chord, this.layout);
  }

  titleWithChord(title: string, id: string): string {
    const chord = this.effectiveChord(id);
    return chord ? `${title} (${this.chordLabel(chord)})` : title;
  }

  /** The ids bound to a chord, larger priority first, registration order within one priority. */
  boundTo(chord: string): string[] {
    if (!this.index) {
      const index = new Map<string, string[]>();
      for (const id of this.commands.keys()) {
        const c = this.effectiveChord(id);
        if (c) index.set(c, [...(index.get(c) ?? []), id]);
      }
      const priority = (id: string) => this.commands.get(id)?.priority ?? 0;
      for (const ids of index.values()) ids.sort((a, b) => priority(b) - priority(a));
      this.index = index;
    }
    return this.index.get(chord) ?? [];
  }

  conflicts(id: string): string[] {
    const chord = this.effectiveChord(id);
    return chord ? this.boundTo(chord).filter((other) => other !== id) : [];
  }

  available(id: string): boolean {
    const c = this.commands.get(id);
    return !!c && (!c.when || c.when());
  }

  async runById(id: string, target?: CommandTarget, ...args: unknown[]): Promise<boolean> {
    const c = this.commands.get(id);
    if (!c || (c.when && !c.when())) return false;
    await c.run(target, ...args);
    return true;
  }

  /** What a key event does: run a command, swallow the key, or nothing (null). */
  resolveKey(e: KeyLike, modal: ModalState, target: KeyTarget): KeyDecision | null {
    if (target.inRecorder) return null;
    const chord = chordOfEvent(e, this.layout);
    if (chord === null) return null;
    const id = this.boundTo(chord).find((candidate) => this.available(candidate));
    if (!id) return null;
    if (ZOOM_COMMANDS.has(id)) return { action: "run", id };
    if (modal === "modal" || (modal === "palette" && !PALETTE_COMMANDS.has(id))) return { action: "block", id };
    if (target.inTerminal && !TERMINAL_PASS_THROUGH.has(id)) return null;
    return { action: "run", id };
  }

  /** Chords that pages in Browser panes hand back to the workbench. */
  appKeyChords(): string[] {
    const ids = [...TERMINAL_PASS_THROUGH].filter((id) => !id.startsWith("workbench.action.debug.")).concat("zuvo.browser.focusAddress");
    return ids.map((id) => this.effectiveChord(id)).filter((c): c is string => c !== null);
  }

  private changed(): void {
    this.index = null;
    this.changes += 1;
    for (const l of [...this.listeners]) l();
  }
}

export const commands = new CommandRegistry();
