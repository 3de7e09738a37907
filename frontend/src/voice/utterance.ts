// Another program's utterance: planned as a voice command, answered to the back end, and run only
// when the back end says the program still waits for the answer.
import type { VoiceAction } from "./planAction";

export interface Utterance {
  id: number;
  text: string;
  source: string | null;
}

export interface UtteranceDeps {
  commandsOn: () => boolean;
  plan: (text: string) => VoiceAction | null;
  reply: (id: number, handled: boolean, said: string | null) => Promise<boolean>;
  run: (action: VoiceAction) => Promise<void> | void;
}

export async function answerUtterance(utterance: Utterance, deps: UtteranceDeps): Promise<void> {
  const action = deps.commandsOn() ? deps.plan(utterance.text) : null;
  let waiting = false;
  try {
    waiting = await deps.reply(utterance.id, action !== null, action?.said ?? null);
  } catch {
    waiting = false;
  }
  if (waiting && action) await deps.run(action);
}
