/** Per-run overrides from the program's environment; start-up fills them in and they win over the settings. */
export const runOverrides: { terminalRenderer: "dom" | "webgl" | string; untrustedAgents: "ask" | "terminal" | null; developer: boolean } = {
  terminalRenderer: "webgl",
  untrustedAgents: null,
  developer: false,
};
