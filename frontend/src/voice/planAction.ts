// What a recognised phrase does here and now, and what the user is told about it.
import type { VoiceTarget } from "../panes/voiceTargets";
import type { Intent, KeyName } from "./phrases";

export interface VoiceAction {
  said: string;
  refused?: boolean;
  run?: () => unknown;
}

// An agent pane's composer as voice sees it.
export interface VoiceInput {
  draft: string;
  ready: boolean;
  insert: (text: string) => unknown;
  // Without text: what is in the input.
  send: (text?: string) => unknown;
  clear: () => unknown;
  command: (text: string) => unknown;
}

// An agent pane as registered, its composer seen as an input that can be typed into and cleared.
export type VoiceAgent = Omit<VoiceTarget, "composer"> & { askHint?: string | null; input: VoiceInput | null };

// What planning needs of the window at the moment of the phrase.
export interface VoiceContext {
  // The open dialog's answers: a confirmation's primary (else last) button, or Enter; no answer.
  dialog: { yes: () => unknown; no: () => unknown } | null;
  palette: { enter: () => unknown; close: () => unknown } | null;
  // A Browser pane has the keyboard, or an editable element or editor has the focus.
  typing: boolean;
  terminalFocused: boolean;
  currentAgent: VoiceAgent | null;
  // In pane order.
  agents: VoiceAgent[];
  speaking: boolean;
  canSpeak: boolean;
  speak: (text: string) => unknown;
  stopSpeech: () => unknown;
  pressKey: (key: KeyName) => unknown;
  // The command when it is registered and its condition holds.
  availableCommand: (id: string) => (() => unknown) | null;
  openPalette: (query: string) => unknown;
  browse: (address: string) => unknown;
  showHelp: () => unknown;
}

const KEY_NAMES: Record<KeyName, string> = { Enter: "Enter", Escape: "Escape", Tab: "Tab", ArrowUp: "Up", ArrowDown: "Down" };

export const CANNOT_SPEAK = "This window cannot read aloud: the system has no voice installed for speech.";

const refuse = (said: string): VoiceAction => ({ said, refused: true });

function pressKey(key: KeyName, context: VoiceContext): VoiceAction {
  const name = KEY_NAMES[key];
  if (context.terminalFocused) return refuse(`${name} is not pressed into a terminal by voice`);
  return { said: name, run: () => context.pressKey(key) };
}

// The current agent's input, or why there is none to use.
function agentInput(context: VoiceContext): { agent: VoiceAgent; input: VoiceInput } | VoiceAction {
  const agent = context.currentAgent;
  if (!agent) return refuse("No agent is open");
  if (!agent.input) return refuse(`${agent.name} has no input shown: show its composer first`);
  return { agent, input: agent.input };
}

function answerAsk(allow: boolean, always: boolean, context: VoiceContext): VoiceAction {
  const current = context.currentAgent;
  let asking = current?.ask ? current : null;
  if (!asking) {
    const all = context.agents.filter((agent) => agent.ask);
    if (all.length > 1) return refuse("Several agents are asking: say “next agent” to go to one");
    asking = all[0] ?? null;
  }
  if (!asking?.ask) return refuse(current?.askHint || "Nothing is asking for permission");
  const agent = asking;
  const offered = always && asking.ask.canAlways;
  const said = !allow
    ? "Denied"
    : offered
      ? "Always allowed"
      : always
        ? "Allowed (always is not offered for this)"
        : "Allowed";
  return {
    said,
    run: () => {
      if (agent !== current) agent.focus();
      return agent.answer(allow, offered);
    },
  };
}

function stepAgent(step: 1 | -1, context: VoiceContext): VoiceAction {
  const { agents, currentAgent } = context;
  if (agents.length === 0) return refuse("No agent is open");
  const at = currentAgent ? agents.indexOf(currentAgent) : -1;
  // Without a current agent the first step forward lands on the first one, back on the last.
  const from = at >= 0 ? at : step === 1 ? -1 : 0;
  const target = agents[(from + step + agents.length) % agents.length];
  if (target === currentAgent) return { said: `${target.name} is the only agent` };
  return { said: target.name, run: () => target.focus() };
}

// Null: the phrase is not an action here (text goes where the cursor is instead).
export function planAction(intent: Intent, context: VoiceContext): VoiceAction | null {
  const { dialog, palette } = context;
  if (dialog) {
    switch (intent.kind) {
      case "yes":
        return { said: "Confirmed", run: dialog.yes };
      case "no":
        return { said: "Cancelled", run: dialog.no };
      case "key":
        return pressKey(intent.key, context);
      case "text":
        return null;
      case "stop":
      case "quiet":
        if (context.speaking) return { said: "Stopped reading", run: context.stopSpeech };
        break;
    }
    return refuse("Answer the dialog first: say “yes” or “no”");
  }
  if (palette) {
    if (intent.kind === "no") return { said: "Closed", run: palette.close };
    if (intent.kind === "yes") return { said: "Enter", run: palette.enter };
    if (intent.kind === "text") return null;
  }
  switch (intent.kind) {
    case "send": {
      const found = agentInput(context);
      if (!("input" in found)) return found;
      const { agent, input } = found;
      if (!input.draft.trim()) return refuse(`${agent.name}'s input is empty`);
      if (!input.ready) return refuse(`${agent.name} cannot take a message now`);
      return { said: `Sent to ${agent.name}`, run: () => input.send() };
    }
    case "dictateAndSend": {
      const agent = context.currentAgent;
      const input = agent?.input;
      if (!agent || !input) return null;
      if (input.ready) return { said: `Sent to ${agent.name}`, run: () => input.send(intent.text) };
      return { said: `${agent.name} cannot take a message now: it waits in the input`, refused: true, run: () => input.insert(intent.text) };
    }
    case "stop": {
      if (context.speaking) return { said: "Stopped reading", run: context.stopSpeech };
      const agent = context.currentAgent;
      if (!agent) return refuse("No agent is open");
      if (!agent.working) return refuse(`${agent.name} is not working`);
      return { said: `Stopping ${agent.name}`, run: agent.stop };
    }
    case "allow":
      return answerAsk(true, intent.always, context);
    case "deny":
      return answerAsk(false, false, context);
    case "yes":
    case "no": {
      const someoneAsks = context.currentAgent?.ask || context.agents.some((agent) => agent.ask);
      return someoneAsks ? answerAsk(intent.kind === "yes", false, context) : null;
    }
    case "clear":
    case "newConversation": {
      const found = agentInput(context);
      if (!("input" in found)) return found;
      const { agent, input } = found;
      if (intent.kind === "clear") return { said: "Cleared", run: input.clear };
      return { said: `New conversation with ${agent.name}`, run: () => input.command("/clear") };
    }
    case "read": {
      const agent = context.currentAgent;
      if (!agent) return refuse("No agent is open");
      const reply = agent.lastReply;
      if (!reply?.trim()) return refuse(`${agent.name} has not answered yet`);
      if (!context.canSpeak) return refuse(CANNOT_SPEAK);
      return { said: `Reading ${agent.name}'s answer`, run: () => context.speak(reply) };
    }
    case "quiet":
      return { said: "Quiet", run: context.stopSpeech };
    case "key":
      return pressKey(intent.key, context);
    case "command": {
      const run = context.availableCommand(intent.id);
      return run ? { said: intent.what, run } : refuse(`${intent.what} is not available now`);
    }
    case "agent":
      return stepAgent(intent.step, context);
    case "palette":
      return { said: "Command palette", run: () => context.openPalette(intent.query) };
    case "browse":
      return { said: `Opening ${intent.address}`, run: () => context.browse(intent.address) };
    case "help":
      return { said: "Voice commands", run: context.showHelp };
    case "text": {
      const agent = context.currentAgent;
      const input = agent?.input;
      if (context.typing || !agent || !input) return null;
      return { said: `Typed for ${agent.name}`, run: () => input.insert(intent.text) };
    }
  }
}
