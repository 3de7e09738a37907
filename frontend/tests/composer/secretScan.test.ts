// @vitest-environment node
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { scanSecrets } from "../../src/composer/secretScan";

// The table the back end's memory redaction is tested with: the export's scan finds the same.
const CASES = JSON.parse(readFileSync(resolve(__dirname, "../../../tests/fixtures/secret_cases.json"), "utf8")) as {
  name: string;
  text: string;
  redacted: string;
  counts: Record<string, number>;
}[];

describe("secret scan of an export", () => {
  it("reads the shared table", () => {
    expect(CASES.length).toBeGreaterThanOrEqual(30);
  });

  it.each(CASES.map((c) => [c.name, c] as const))("%s", (_name, c) => {
    const scan = scanSecrets(c.text);
    expect(scan.text).toBe(c.redacted);
    expect(scan.counts).toEqual(c.counts);
    // Idempotent: a second scan finds nothing more.
    expect(scanSecrets(scan.text)).toEqual({ text: scan.text, counts: {} });
  });

  it("lists the counts in label order", () => {
    const scan = scanSecrets("password=abcdefgh1 AKIAIOSFODNN7EXAMPLE xoxb-1234567890-abc");
    expect(Object.keys(scan.counts)).toEqual(["AWS access key", "Assigned secret", "Slack token"]);
  });
});
