// The emulator answers queries it finds in the output it draws (cursor position, device status and
// attributes, mode reports, colour queries). Replayed output is old: its queries were answered
// long ago, so answers produced while replaying must not reach the program as typed input.

const ANSWER = /\x1b\[[0-9;?>=]*(?:R|n|c|\$y)|\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)|\x1bP[\s\S]*?\x1b\\/g;

/** The input with the emulator's own query answers removed. */
export function dropQueryAnswers(data: string): string {
  return data.replace(ANSWER, "");
}

const REPORT = /\x1b\[(?:I|O|M[\s\S]{3}|<[0-9;]*[Mm])/g;

/** True when the input holds something typed, not only focus or mouse reports or query answers. */
export function isTypedInput(data: string): boolean {
  return dropQueryAnswers(data).replace(REPORT, "").length > 0;
}
