import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it, vi } from "vitest";

const log = vi.hoisted(() => ({ answers: [] as (unknown[] | { kind: string; message: string })[], limits: [] as number[] }));
vi.mock("../../src/ipc/api", () => {
  const pending = () => new Promise(() => undefined);
  const core = {
    auditList: async ({ limit }: { limit: number }) => {
      log.limits.push(limit);
      const next = log.answers.shift();
      if (!Array.isArray(next)) throw next;
      return next;
    },
  };
  return { api: new Proxy({}, { get: (_, group) => (group === "core" ? core : new Proxy({}, { get: () => pending })) }), call: pending };
});
import { AuditPane } from "../../src/views/audit/AuditPane";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

describe("the audit log pane", () => {
  it("lists the entries as text, says when there are none, and shows a failure in place", async () => {
    const host = document.createElement("div");
    const root = createRoot(host);
    log.answers = [
      [],
      [
        { id: 2, tsMs: 2000, actor: "user", action: "fs.delete", target: "/w/<b>x</b>.ts", detail: "to trash" },
        { id: 1, tsMs: 1000, actor: "agent", action: "terminal.launch", target: null, detail: null },
      ],
      { kind: "db", message: "database is locked" },
    ];
    await act(async () => root.render(<AuditPane />));
    expect(host.textContent).toContain("No entries yet.");
    expect(log.limits).toEqual([500]);

    const refresh = host.querySelector<HTMLButtonElement>('[aria-label="Refresh"]')!;
    await act(async () => refresh.click());
    const rows = [...host.querySelectorAll("tbody tr")].map((tr) => [...tr.querySelectorAll("td")].slice(1).map((td) => td.textContent));
    expect(rows).toEqual([["user", "fs.delete", "/w/<b>x</b>.ts" + "to trash"], ["agent", "terminal.launch", ""]]);
    expect(host.querySelector("tbody b")).toBeNull();

    await act(async () => refresh.click());
    expect(host.querySelector(".zv-audit-error")?.textContent).toBe("database is locked");
    act(() => root.unmount());
  });
});
