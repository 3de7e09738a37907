// The part of the extension host's message endpoint that tasks and debugging use; the workbench
// hands in the running host's endpoint.
export interface HostChannel {
  call<T = unknown>(method: string, ...args: unknown[]): Promise<T>;
  notify(method: string, ...args: unknown[]): void;
  on(method: string, handler: (...args: any[]) => unknown): void;
}
