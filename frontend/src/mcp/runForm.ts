// The run form of a tool, built from its input schema, and the conversion of what the user typed
// into the call's arguments.

export type FieldKind = "enum" | "string" | "number" | "integer" | "boolean" | "json";

export interface RunField {
  name: string;
  kind: FieldKind;
  required: boolean;
  description: string | null;
  options: string[];
  multiline: boolean;
  initial: string;
}

type Schema = Record<string, unknown>;

function typeOf(property: Schema): string | null {
  const type = property.type;
  if (typeof type === "string") return type;
  if (Array.isArray(type)) return (type.find((t) => typeof t === "string" && t !== "null") as string | undefined) ?? null;
  return null;
}

function kindOf(property: Schema): FieldKind {
  const choices = property.enum;
  if (Array.isArray(choices) && choices.length > 0 && choices.every((c) => typeof c === "string")) return "enum";
  const type = typeOf(property);
  return type === "string" || type === "number" || type === "integer" || type === "boolean" ? type : "json";
}

export function runFields(inputSchema: Schema | null | undefined): RunField[] {
  const properties = inputSchema?.properties;
  if (!properties || typeof properties !== "object" || Array.isArray(properties)) return [];
  const required = Array.isArray(inputSchema?.required) ? (inputSchema.required as unknown[]) : [];
  return Object.entries(properties as Record<string, unknown>).map(([name, raw]) => {
    const property = raw && typeof raw === "object" ? (raw as Schema) : {};
    const kind = kindOf(property);
    const isRequired = required.includes(name);
    const description = typeof property.description === "string" ? property.description : typeof property.title === "string" ? property.title : null;
    const long = kind === "json" || (kind === "string" && (property.format === "textarea" || (typeof property.maxLength === "number" && property.maxLength > 200)));
    const fallback = isRequired && kind === "boolean" ? "false" : "";
    const initial = property.default === undefined ? fallback : typeof property.default === "string" ? property.default : JSON.stringify(property.default);
    return {
      name,
      kind,
      required: isRequired,
      description,
      options: kind === "enum" ? (property.enum as string[]) : [],
      multiline: long,
      initial,
    };
  });
}

export function initialValues(fields: readonly RunField[]): Record<string, string> {
  return Object.fromEntries(fields.map((f) => [f.name, f.initial]));
}

export type Converted = { ok: true; arguments: Record<string, unknown> } | { ok: false; error: string };

/** The arguments of the call, or the first field's complaint. */
export function convertArguments(fields: readonly RunField[], values: Record<string, string>): Converted {
  const out: Record<string, unknown> = {};
  for (const field of fields) {
    const text = values[field.name] ?? "";
    const empty = field.kind === "string" ? text === "" : text.trim() === "";
    if (empty) {
      if (field.required) return { ok: false, error: `${field.name} is required.` };
      continue;
    }
    switch (field.kind) {
      case "string":
      case "enum":
        out[field.name] = text;
        break;
      case "number":
      case "integer": {
        const n = Number(text.trim());
        if (!Number.isFinite(n)) return { ok: false, error: `${field.name} must be a number.` };
        if (field.kind === "integer" && !Number.isInteger(n)) return { ok: false, error: `${field.name} must be a whole number.` };
        out[field.name] = n;
        break;
      }
      case "boolean":
        out[field.name] = text === "true";
        break;
      case "json":
        try {
          out[field.name] = JSON.parse(text);
        } catch {
          return { ok: false, error: `${field.name} is not valid JSON.` };
        }
        break;
    }
  }
  return { ok: true, arguments: out };
}
