// Terminals for extensions: shells the workbench runs, and pseudoterminals the extension drives.
// The workbench announces every terminal ("terminal.opened", "terminal.closed"); a pseudoterminal's
// output goes out as "terminal.ptyWrite" and its pane's input, size and close come back.
import type { Host } from "../host";
import type { LoadedExtension } from "../extensions";
import { Emitter } from "../event";

export interface Pseudoterminal {
  onDidWrite: (listener: (data: string) => void) => { dispose(): void };
  onDidClose?: (listener: (code: number | void) => void) => { dispose(): void };
  onDidChangeName?: (listener: (name: string) => void) => { dispose(): void };
  open(initialDimensions: { columns: number; rows: number } | undefined): void;
  close(): void;
  handleInput?(data: string): void;
  setDimensions?(dimensions: { columns: number; rows: number }): void;
}

interface TerminalRecord {
  id: string;
  name: string;
  pid?: number | null;
  extensionId?: string | null;
}

class TerminalObject {
  exitStatus: { code: number | undefined; reason: number } | undefined = undefined;
  readonly state = { isInteractedWith: false, shell: undefined };
  readonly shellIntegration = undefined;
  name: string;
  private pid: number | undefined;
  private resolvePid!: (pid: number | undefined) => void;
  readonly processId: Promise<number | undefined> = new Promise((r) => (this.resolvePid = r));

  constructor(
    private readonly terminals: Terminals,
    public id: string,
    name: string,
    readonly creationOptions: Record<string, unknown>,
  ) {
    this.name = name;
  }

  setPid(pid: number | null | undefined): void {
    this.pid = typeof pid === "number" ? pid : undefined;
    this.resolvePid(this.pid);
  }

  sendText(text: string, addNewLine = true): void {
    this.state.isInteractedWith = true;
    void this.terminals.host.rpc.call("terminal.sendText", this.id, String(text), addNewLine !== false).catch(() => undefined);
  }

  show(_preserveFocus?: boolean): void {
    void this.terminals.host.rpc.call("terminal.show", this.id).catch(() => undefined);
  }

  hide(): void {}

  dispose(): void {
    void this.terminals.host.rpc.call("terminal.dispose", this.id).catch(() => undefined);
  }
}

/** The host's terminals, shared by every extension's `window`. */
export class Terminals {
  readonly all = new Map<string, TerminalObject>();
  readonly ptys = new Map<string, Pseudoterminal>();
  readonly opened = new Emitter<unknown>();
  readonly closed = new Emitter<unknown>();
  readonly activeChanged = new Emitter<unknown>();
  active: TerminalObject | undefined;

  constructor(readonly host: Host) {
    const rpc = host.rpc;
    rpc.on("terminal.opened", (record: TerminalRecord) => this.announce(record));
    rpc.on("terminal.closed", (id: string, code: number | null) => this.end(id, code));
    rpc.on("terminal.ptyOpen", (id: string, columns: number, rows: number) => this.ptys.get(id)?.open({ columns, rows }));
    rpc.on("terminal.ptyInput", (id: string, data: string) => this.ptys.get(id)?.handleInput?.(String(data)));
    rpc.on("terminal.ptyResize", (id: string, columns: number, rows: number) => this.ptys.get(id)?.setDimensions?.({ columns, rows }));
    rpc.on("terminal.ptyClose", (id: string) => {
      const pty = this.ptys.get(id);
      this.ptys.delete(id);
      pty?.close();
    });
  }

  private announce(record: TerminalRecord): void {
    if (!record || typeof record.id !== "string") return;
    let terminal = this.all.get(record.id);
    if (!terminal) {
      terminal = new TerminalObject(this, record.id, String(record.name ?? "Terminal"), {});
      this.all.set(record.id, terminal);
      terminal.setPid(record.pid);
      this.opened.fire(terminal);
    }
    this.active = terminal;
    this.activeChanged.fire(terminal);
  }

  private end(id: string, code: number | null): void {
    const terminal = this.all.get(id);
    this.ptys.delete(id);
    if (!terminal) return;
    this.all.delete(id);
    terminal.exitStatus = { code: typeof code === "number" ? code : undefined, reason: typeof code === "number" ? 2 : 0 };
    if (this.active === terminal) {
      this.active = [...this.all.values()].at(-1);
      this.activeChanged.fire(this.active);
    }
    this.closed.fire(terminal);
  }

  /** Wires a pseudoterminal's events to the workbench under `id`. */
  attachPty(id: string, pty: Pseudoterminal, owner: TerminalObject | null): void {
    this.ptys.set(id, pty);
    const rpc = this.host.rpc;
    pty.onDidWrite((data) => rpc.notify("terminal.ptyWrite", id, String(data)));
    pty.onDidClose?.((code) => {
      this.ptys.delete(id);
      rpc.notify("terminal.ptyExit", id, typeof code === "number" ? code : null);
    });
    pty.onDidChangeName?.((name) => {
      if (owner) owner.name = String(name);
      rpc.notify("terminal.ptyName", id, String(name));
    });
  }

  create(extension: LoadedExtension | undefined, nameOrOptions: unknown, shellPath?: string, shellArgs?: string[] | string): TerminalObject {
    const options: Record<string, any> =
      typeof nameOrOptions === "object" && nameOrOptions !== null ? { ...(nameOrOptions as object) } : { name: nameOrOptions, shellPath, shellArgs };
    const id = `x-${this.host.nextId()}`;
    const pty = options.pty as Pseudoterminal | undefined;
    const name = typeof options.name === "string" && options.name ? options.name : "Terminal";
    const terminal = new TerminalObject(this, id, name, options);
    this.all.set(id, terminal);
    if (pty) this.attachPty(id, pty, terminal);
    const wire = {
      name,
      pty: pty !== undefined,
      shellPath: typeof options.shellPath === "string" ? options.shellPath : undefined,
      shellArgs: Array.isArray(options.shellArgs) || typeof options.shellArgs === "string" ? options.shellArgs : undefined,
      cwd: typeof options.cwd === "string" ? options.cwd : options.cwd?.fsPath,
      env: options.env && typeof options.env === "object" ? options.env : undefined,
      hideFromUser: options.hideFromUser === true,
    };
    this.host.rpc
      .call<TerminalRecord>("terminal.create", id, extension?.id ?? null, wire)
      .then((record) => {
        // A shell is known to the workbench by its session; the terminal takes that id.
        if (typeof record?.id === "string" && record.id !== id) {
          this.all.delete(id);
          terminal.id = record.id;
          this.all.set(record.id, terminal);
        }
        terminal.setPid(record?.pid);
        this.opened.fire(terminal);
      })
      .catch((error) => {
        this.all.delete(id);
        this.ptys.delete(id);
        terminal.setPid(undefined);
        terminal.exitStatus = { code: undefined, reason: 0 };
        this.host.log.error(String(error?.message ?? error));
      });
    return terminal;
  }

  /** The `window` members for terminals. */
  members(extension: LoadedExtension | undefined): PropertyDescriptorMap {
    const terminals = this;
    return Object.getOwnPropertyDescriptors({
      get terminals() {
        return [...terminals.all.values()];
      },
      get activeTerminal() {
        return terminals.active;
      },
      onDidOpenTerminal: this.opened.event,
      onDidCloseTerminal: this.closed.event,
      onDidChangeActiveTerminal: this.activeChanged.event,
      createTerminal: (nameOrOptions?: unknown, shellPath?: string, shellArgs?: string[] | string) => this.create(extension, nameOrOptions, shellPath, shellArgs),
    });
  }
}
