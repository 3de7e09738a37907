// Commands inside results (lenses, completion items, status items) go to the workbench as a
// reference number; running the reference runs the command with its original arguments.
import type { Command } from "./types";

const MAX_REFS = 20_000;

export class CommandRefs {
  private next = 1;
  private readonly refs = new Map<number, Command>();

  add(command: Command): number {
    const ref = this.next++;
    this.refs.set(ref, command);
    // The oldest references go first; a map keeps insertion order.
    if (this.refs.size > MAX_REFS) this.refs.delete(this.refs.keys().next().value as number);
    return ref;
  }

  get(ref: number): Command | undefined {
    return this.refs.get(ref);
  }
}
