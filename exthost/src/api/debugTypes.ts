// The value types of the `debug` namespace: adapter descriptors and breakpoints.
import { Location } from "../types";

export class DebugAdapterExecutable {
  constructor(
    readonly command: string,
    readonly args: string[] = [],
    readonly options?: { env?: Record<string, string>; cwd?: string },
  ) {}
}

export class DebugAdapterServer {
  constructor(
    readonly port: number,
    readonly host?: string,
  ) {}
}

export class DebugAdapterNamedPipeServer {
  constructor(readonly path: string) {}
}

/** An adapter that runs inside the extension: `handleMessage` in, `onDidSendMessage` out. */
export class DebugAdapterInlineImplementation {
  constructor(readonly implementation: { handleMessage(message: unknown): void; onDidSendMessage(listener: (message: unknown) => void): { dispose(): void }; dispose?(): void }) {}
}

export enum DebugConfigurationProviderTriggerKind { Initial = 1, Dynamic = 2 }
export enum DebugConsoleMode { Separate = 0, MergeWithParent = 1 }

/** An id in the workbench's own form, so a breakpoint the host makes keeps its identity there. */
function breakpointId(): string {
  const random = Array.from({ length: 5 }, () => Math.floor(Math.random() * 36).toString(36)).join("");
  return `bp-${Date.now().toString(36)}-${random}`;
}

export class Breakpoint {
  private _id: string;
  constructor(
    readonly enabled = true,
    readonly condition?: string,
    readonly hitCondition?: string,
    readonly logMessage?: string,
  ) {
    this._id = breakpointId();
  }

  get id(): string {
    return this._id;
  }

  /** Used when a breakpoint comes from the workbench with its id. */
  static withId<T extends Breakpoint>(breakpoint: T, id: string): T {
    (breakpoint as unknown as { _id: string })._id = id;
    return breakpoint;
  }
}

export class SourceBreakpoint extends Breakpoint {
  constructor(
    readonly location: Location,
    enabled?: boolean,
    condition?: string,
    hitCondition?: string,
    logMessage?: string,
  ) {
    super(enabled, condition, hitCondition, logMessage);
  }
}

export class FunctionBreakpoint extends Breakpoint {
  constructor(
    readonly functionName: string,
    enabled?: boolean,
    condition?: string,
    hitCondition?: string,
    logMessage?: string,
  ) {
    super(enabled, condition, hitCondition, logMessage);
  }
}
