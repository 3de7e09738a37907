// Start-up leaves performance marks ("zuvo:<step>") so a profile or the start-up benchmark can
// tell where the time before the first drawing of the shell went.

export function markStartup(step: string): void {
  try {
    performance.mark(`zuvo:${step}`);
  } catch {
    // A page without the performance timeline simply has no marks.
  }
}
