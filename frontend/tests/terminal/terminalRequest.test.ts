// @vitest-environment node
import { describe, expect, it } from "vitest";
import { terminalRequestPatch } from "../../src/terminal/terminalCommands";

// Another view's request for a shell: the terminal takes only the fields it knows, of the right type.

describe("the terminal's answer to a request", () => {
  it.each([
    { name: "a folder, a task and a title", request: { cwd: "/w", task: "ls", title: "List" }, patch: { cwd: "/w", task: "ls", title: "List" } },
    { name: "no folder stays no folder", request: { cwd: null }, patch: { cwd: null } },
    { name: "fields it does not know are left out", request: { cwd: "/w", shell: "/bin/evil", kind: "agent", launch: false }, patch: { cwd: "/w" } },
    { name: "values of the wrong type are left out", request: { cwd: 7, task: ["rm"], title: null }, patch: {} },
    { name: "no request", request: undefined, patch: {} },
    { name: "a request that is no object", request: "/w", patch: {} },
  ])("$name", ({ request, patch }) => {
    expect(terminalRequestPatch(request)).toEqual(patch);
  });
});
