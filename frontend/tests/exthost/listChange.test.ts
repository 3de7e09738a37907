// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { ExtensionStatus } from "../../src/services/extensions/hostState";
import type { ExtensionDescription } from "../../src/exthost/host";
import { planListChange } from "../../src/exthost/listChange";

// What the host is asked to do when the enabled extensions change.

const ext = (id: string, main?: string): ExtensionDescription => ({ id, dir: `/ext/${id}`, manifest: main ? { main } : { contributes: {} } });
const code = ext("acme.code", "./main.js");
const other = ext("acme.other", "./main.js");
const theme = ext("acme.theme");
const status = (id: string, state: ExtensionStatus["state"]): Record<string, ExtensionStatus> => ({ [id]: { id, state } });

describe("planListChange", () => {
  it.each<[string, ExtensionDescription[], ExtensionDescription[], boolean, Record<string, ExtensionStatus>, unknown[]]>([
    ["no host, a theme installed: nothing", [], [theme], false, {}, []],
    ["no host, code installed: start", [theme], [theme, code], false, {}, [{ kind: "start", reason: "an extension was installed" }]],
    ["no host, one removed: nothing", [code], [], false, {}, []],
    ["host, code installed: add", [code], [code, other], true, {}, [{ kind: "add", added: [other] }]],
    ["host, an active one disabled: restart", [code, other], [other], true, status("acme.code", "active"), [{ kind: "restart", reason: "an extension was disabled or removed" }]],
    ["host, an activating one disabled, matched without case: restart", [ext("Acme.Code", "m.js")], [], true, status("acme.code", "activating"), [{ kind: "restart", reason: "an extension was disabled or removed" }]],
    ["host, a never-activated one disabled: remove", [code, other], [code], true, status("acme.code", "active"), [{ kind: "remove", ids: ["acme.other"] }]],
    ["host, a failed one removed and another added: remove then add", [code], [other], true, status("acme.code", "failed"), [{ kind: "remove", ids: ["acme.code"] }, { kind: "add", added: [other] }]],
    ["host, nothing changed: nothing", [code], [code], true, status("acme.code", "active"), []],
  ])("%s", (_name, before, after, running, statuses, steps) => {
    expect(planListChange(before, after, running, statuses)).toEqual(steps);
  });
});
