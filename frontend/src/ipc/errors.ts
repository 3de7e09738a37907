/** The failure value of a command: `CommandError` as the native side sends it. */
export interface AppError {
  kind: string;
  message: string;
}

export function isAppError(value: unknown): value is AppError {
  return typeof value === "object" && value !== null && "kind" in value && "message" in value;
}

export function errorMessage(value: unknown): string {
  if (isAppError(value)) return String(value.message);
  if (value instanceof Error) return value.message;
  if (typeof value === "string") return value;
  try {
    return JSON.stringify(value) ?? String(value);
  } catch {
    return String(value);
  }
}

/** True when `value` is a command failure of the given kind. */
export function isErrorKind(value: unknown, kind: string): boolean {
  return isAppError(value) && value.kind === kind;
}
