// @vitest-environment node
import { describe, expect, it } from "vitest";
import { convertArguments, initialValues, runFields } from "../../src/mcp/runForm";

const schema = {
  type: "object",
  properties: {
    message: { type: "string", description: "What to echo" },
    count: { type: "integer", title: "How many" },
    ratio: { type: ["null", "number"] },
    loud: { type: "boolean" },
    strict: { type: "boolean" },
    mode: { type: "string", enum: ["fast", "slow"], default: "slow" },
    body: { type: "string", maxLength: 500 },
    note: { type: "string", format: "textarea" },
    options: { type: "object", default: { a: 1 } },
    mixed: { enum: ["a", 1] },
  },
  required: ["message", "strict"],
};

describe("the run form", () => {
  it("builds one field per property with its kind, requirement, text, control and initial value", () => {
    const fields = runFields(schema);
    const summary = fields.map((f) => [f.name, f.kind, f.required, f.description, f.multiline, f.initial]);
    expect(summary).toEqual([
      ["message", "string", true, "What to echo", false, ""],
      ["count", "integer", false, "How many", false, ""],
      ["ratio", "number", false, null, false, ""],
      ["loud", "boolean", false, null, false, ""],
      ["strict", "boolean", true, null, false, "false"],
      ["mode", "enum", false, null, false, "slow"],
      ["body", "string", false, null, true, ""],
      ["note", "string", false, null, true, ""],
      ["options", "json", false, null, true, '{"a":1}'],
      ["mixed", "json", false, null, true, ""],
    ]);
    expect(fields.find((f) => f.name === "mode")?.options).toEqual(["fast", "slow"]);
    expect(runFields({ type: "object" })).toEqual([]);
    expect(runFields(null)).toEqual([]);
  });

  it("converts what was typed, skipping empty optional fields and naming the first bad one", () => {
    const fields = runFields(schema);
    const base = { ...initialValues(fields), message: "hi" };
    const cases: [Record<string, string>, unknown][] = [
      [base, { ok: true, arguments: { message: "hi", strict: false, mode: "slow", options: { a: 1 } } }],
      [{ ...base, message: "" }, { ok: false, error: "message is required." }],
      [{ ...base, message: "  " }, { ok: true, arguments: { message: "  ", strict: false, mode: "slow", options: { a: 1 } } }],
      [{ ...base, count: "2.5" }, { ok: false, error: "count must be a whole number." }],
      [{ ...base, count: " 3 " }, { ok: true, arguments: { message: "hi", count: 3, strict: false, mode: "slow", options: { a: 1 } } }],
      [{ ...base, ratio: "abc" }, { ok: false, error: "ratio must be a number." }],
      [{ ...base, ratio: "Infinity" }, { ok: false, error: "ratio must be a number." }],
      [{ ...base, loud: "true", strict: "true", options: "" }, { ok: true, arguments: { message: "hi", loud: true, strict: true, mode: "slow" } }],
      [{ ...base, options: "{nope" }, { ok: false, error: "options is not valid JSON." }],
      [{ ...base, strict: "" }, { ok: false, error: "strict is required." }],
    ];
    for (const [values, expected] of cases) expect(convertArguments(fields, values)).toEqual(expected);
  });
});
