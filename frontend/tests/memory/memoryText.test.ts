// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { MemoryEntry } from "../../src/ipc/memoryTypes";
import { countText, leftOutText, redactionWarning, sortEntries, sourceText } from "../../src/memory/memoryText";

const entry = (id: number, kind: MemoryEntry["kind"], disabled = false): MemoryEntry => ({
  id, kind, disabled, scope: "workspace", scopeId: "/w", source: "user", text: "t", createdMs: 0, updatedMs: 0,
});

describe("memory texts", () => {
  it("words the redaction warning by label and count", () => {
    const cases: [Record<string, number>, string | null][] = [
      [{}, null],
      [{ "GitHub token": 1 }, "Removed before saving: 1 GitHub token. The entry keeps [REDACTED] in their place."],
      [{ "Assigned secret": 2, "Bearer token": 1, "Private key": 3 }, "Removed before saving: 2 assigned secrets, 1 bearer token, 3 private keys. The entry keeps [REDACTED] in their place."],
    ];
    for (const [redacted, text] of cases) expect(redactionWarning(redacted)).toBe(text);
  });

  it("sorts by kind then id, and counts entries that are off", () => {
    const list = [entry(3, "guess"), entry(2, "note", true), entry(5, "verified"), entry(1, "note")];
    expect(sortEntries(list).map((e) => e.id)).toEqual([5, 1, 2, 3]);
    expect(countText(list)).toBe("4, 1 off");
    expect(countText([entry(1, "note")])).toBe("1");
  });

  it("names sources and left-out entries", () => {
    expect([sourceText("user"), sourceText("vantor"), sourceText("codex")]).toEqual(["you", "VANTOR", "codex"]);
    expect([leftOutText(0), leftOutText(1), leftOutText(4)]).toEqual([null, "1 entry did not fit and is left out.", "4 entries did not fit and are left out."]);
  });
});
