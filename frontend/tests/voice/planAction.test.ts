import { describe, expect, it } from "vitest";
import { CANNOT_SPEAK, planAction, type VoiceAgent, type VoiceContext } from "../../src/voice/planAction";
import { recognise } from "../../src/voice/recognise";

// Every effect an action can have, written into one log so a row can name what ran.
function makeWorld() {
  const log: string[] = [];
  const agent = (name: string, parts: Partial<VoiceAgent> & { draft?: string; ready?: boolean; noInput?: boolean } = {}): VoiceAgent => ({
    name,
    ask: null,
    working: false,
    lastReply: null,
    answer: (allow, always) => log.push(`${name}.answer ${allow} ${always}`),
    stop: () => log.push(`${name}.stop`),
    focus: () => log.push(`${name}.focus`),
    input: parts.noInput
      ? null
      : {
          draft: parts.draft ?? "",
          ready: parts.ready ?? true,
          insert: (text) => log.push(`${name}.insert ${text}`),
          send: (text) => log.push(`${name}.send${text === undefined ? "" : " " + text}`),
          clear: () => log.push(`${name}.clear`),
          command: (text) => log.push(`${name}.command ${text}`),
        },
    ...parts,
  });
  const context = (parts: Partial<VoiceContext> = {}): VoiceContext => ({
    dialog: null,
    palette: null,
    typing: false,
    terminalFocused: false,
    currentAgent: null,
    agents: [],
    speaking: false,
    canSpeak: true,
    speak: (text) => log.push(`speak ${text}`),
    stopSpeech: () => log.push("stopSpeech"),
    pressKey: (key) => log.push(`key ${key}`),
    availableCommand: (id) => (id.startsWith("missing.") || id === "git.push" ? null : () => log.push(`command ${id}`)),
    openPalette: (query) => log.push(`palette ${query}`),
    browse: (address) => log.push(`browse ${address}`),
    showHelp: () => log.push("help"),
    ...parts,
  });
  return { log, agent, context };
}

type World = ReturnType<typeof makeWorld>;
type Row = [string, string, (world: World) => VoiceContext, string | null, boolean, string[]];

const dialog = (w: World) => ({ yes: () => w.log.push("dialog yes"), no: () => w.log.push("dialog no") });
const palette = (w: World) => ({ enter: () => w.log.push("palette enter"), close: () => w.log.push("palette close") });
const one = (w: World, parts: Parameters<World["agent"]>[1] = {}) => {
  const claude = w.agent("Claude", parts);
  return w.context({ currentAgent: claude, agents: [claude] });
};
const three = (w: World, current: number | null, asking: number[] = []) => {
  const agents = ["Claude", "Codex", "Gemini"].map((name, i) => w.agent(name, asking.includes(i) ? { ask: { canAlways: true } } : {}));
  return w.context({ agents, currentAgent: current === null ? null : agents[current] });
};

// [row, spoken phrase, window, said (null: no action), refused, effects]
const rows: Row[] = [
  // A dialog answers first.
  ["dialog yes", "Yes", (w) => w.context({ dialog: dialog(w) }), "Confirmed", false, ["dialog yes"]],
  ["dialog da", "Potvrdi", (w) => w.context({ dialog: dialog(w) }), "Confirmed", false, ["dialog yes"]],
  ["dialog no", "Odustani", (w) => w.context({ dialog: dialog(w) }), "Cancelled", false, ["dialog no"]],
  ["dialog key", "Press escape", (w) => w.context({ dialog: dialog(w) }), "Escape", false, ["key Escape"]],
  ["dialog text", "some words", (w) => w.context({ dialog: dialog(w) }), null, false, []],
  ["dialog stop reading", "Šuti", (w) => w.context({ dialog: dialog(w), speaking: true }), "Stopped reading", false, ["stopSpeech"]],
  ["dialog stop, silent", "Stop", (w) => w.context({ dialog: dialog(w) }), "Answer the dialog first: say “yes” or “no”", true, []],
  ["dialog read", "Read it", (w) => w.context({ dialog: dialog(w) }), "Answer the dialog first: say “yes” or “no”", true, []],
  // The palette next.
  ["palette no", "Zatvori", (w) => w.context({ palette: palette(w) }), "Closed", false, ["palette close"]],
  ["palette yes", "Yep", (w) => w.context({ palette: palette(w) }), "Enter", false, ["palette enter"]],
  ["palette text", "toggle wrap", (w) => ({ ...one(w), palette: palette(w) }), null, false, []],
  ["palette command still runs", "Zoom in", (w) => w.context({ palette: palette(w) }), "Zoom in", false, ["command workbench.action.zoomIn"]],
  // Send.
  ["send, none", "Send it", (w) => w.context(), "No agent is open", true, []],
  ["send, no input", "Pošalji", (w) => one(w, { noInput: true }), "Claude has no input shown: show its composer first", true, []],
  ["send, empty", "Send", (w) => one(w, { draft: "  " }), "Claude's input is empty", true, []],
  ["send, busy", "Pošalji poruku", (w) => one(w, { draft: "fix it", ready: false }), "Claude cannot take a message now", true, []],
  ["send", "Hey forge, send.", (w) => one(w, { draft: "fix it" }), "Sent to Claude", false, ["Claude.send"]],
  // Dictate and send.
  ["dictate and send", "Fix the test. Send.", (w) => one(w), "Sent to Claude", false, ["Claude.send Fix the test."]],
  ["izdiktiraj i pošalji", "Popravi grešku, pošalji", (w) => one(w), "Sent to Claude", false, ["Claude.send Popravi grešku"]],
  ["dictate and send, busy", "Fix the test. Send.", (w) => one(w, { ready: false }),
    "Claude cannot take a message now: it waits in the input", true, ["Claude.insert Fix the test."]],
  ["dictate and send, none", "Fix the test. Send.", (w) => w.context(), null, false, []],
  // Stop.
  ["stop reading", "Stop", (w) => ({ ...one(w, { working: true }), speaking: true }), "Stopped reading", false, ["stopSpeech"]],
  ["stop agent", "Zaustavi agenta", (w) => one(w, { working: true }), "Stopping Claude", false, ["Claude.stop"]],
  ["stop idle", "Stop it", (w) => one(w), "Claude is not working", true, []],
  ["stop none", "Prekini", (w) => w.context(), "No agent is open", true, []],
  // Permission questions.
  ["allow current", "Allow", (w) => one(w, { ask: { canAlways: true } }), "Allowed", false, ["Claude.answer true false"]],
  ["always allow", "Uvijek dozvoli", (w) => one(w, { ask: { canAlways: true } }), "Always allowed", false, ["Claude.answer true true"]],
  ["always, not offered", "Always allow", (w) => one(w, { ask: { canAlways: false } }),
    "Allowed (always is not offered for this)", false, ["Claude.answer true false"]],
  ["deny", "Odbij", (w) => one(w, { ask: { canAlways: true } }), "Denied", false, ["Claude.answer false false"]],
  ["allow the only asking one", "Odobri", (w) => three(w, 0, [2]), "Allowed", false, ["Gemini.focus", "Gemini.answer true false"]],
  ["several asking", "Allow", (w) => three(w, 0, [1, 2]), "Several agents are asking: say “next agent” to go to one", true, []],
  ["current asks among several", "Deny", (w) => three(w, 1, [1, 2]), "Denied", false, ["Codex.answer false false"]],
  ["nothing asks", "Dozvoli", (w) => three(w, 0), "Nothing is asking for permission", true, []],
  ["nothing asks, hint", "Allow", (w) => one(w, { askHint: "Claude asks in its terminal" }), "Claude asks in its terminal", true, []],
  ["yes answers a question", "Da", (w) => one(w, { ask: { canAlways: true } }), "Allowed", false, ["Claude.answer true false"]],
  ["no answers a question", "Nope", (w) => one(w, { ask: { canAlways: true } }), "Denied", false, ["Claude.answer false false"]],
  ["yes without a question", "Yes", (w) => one(w), null, false, []],
  // The input.
  ["clear", "Obriši to", (w) => one(w), "Cleared", false, ["Claude.clear"]],
  ["clear, no input", "Scratch that", (w) => one(w, { noInput: true }), "Claude has no input shown: show its composer first", true, []],
  ["new conversation", "Novi razgovor", (w) => one(w), "New conversation with Claude", false, ["Claude.command /clear"]],
  ["new conversation, none", "Start over", (w) => w.context(), "No agent is open", true, []],
  // Reading aloud.
  ["read", "Pročitaj odgovor", (w) => one(w, { lastReply: "Done." }), "Reading Claude's answer", false, ["speak Done."]],
  ["read, no reply", "Read it", (w) => one(w), "Claude has not answered yet", true, []],
  ["read, cannot speak", "Read it", (w) => ({ ...one(w, { lastReply: "Done." }), canSpeak: false }), CANNOT_SPEAK, true, []],
  ["read, none", "Čitaj", (w) => w.context(), "No agent is open", true, []],
  ["quiet", "Tiho", (w) => w.context(), "Quiet", false, ["stopSpeech"]],
  // Keys.
  ["key", "Gore", (w) => w.context(), "Up", false, ["key ArrowUp"]],
  ["key tab", "Press tab", (w) => w.context(), "Tab", false, ["key Tab"]],
  ["key into a terminal", "Hit enter", (w) => w.context({ terminalFocused: true }), "Enter is not pressed into a terminal by voice", true, []],
  // Commands.
  ["command", "Novi terminal", (w) => w.context(), "New terminal", false, ["command workbench.action.terminal.new"]],
  ["command unavailable", "Gurni na GitHub", (w) => w.context(), "Git push is not available now", true, []],
  // Moving between agents.
  ["next agent", "Sljedeći agent", (w) => three(w, 2), "Claude", false, ["Claude.focus"]],
  ["previous agent", "Previous agent", (w) => three(w, 0), "Gemini", false, ["Gemini.focus"]],
  ["next without current", "Next agent", (w) => three(w, null), "Claude", false, ["Claude.focus"]],
  ["previous without current", "Prethodni agent", (w) => three(w, null), "Gemini", false, ["Gemini.focus"]],
  ["only agent", "Idući agent", (w) => one(w), "Claude is the only agent", false, []],
  ["no agents", "Next agent", (w) => w.context(), "No agent is open", true, []],
  // Palette, sites, help.
  ["palette query", "Naredba spremi sve", (w) => w.context(), "Command palette", false, ["palette spremi sve"]],
  ["browse", "Otvori stranicu index točka hr", (w) => w.context(), "Opening index.hr", false, ["browse index.hr"]],
  ["help", "Što mogu reći?", (w) => w.context(), "Voice commands", false, ["help"]],
  // Text.
  ["text for the agent", "Refactor the parser", (w) => one(w), "Typed for Claude", false, ["Claude.insert Refactor the parser"]],
  ["tekst za agenta", "Preimenuj funkciju", (w) => one(w), "Typed for Claude", false, ["Claude.insert Preimenuj funkciju"]],
  ["text while typing", "Refactor the parser", (w) => ({ ...one(w), typing: true }), null, false, []],
  ["text without an agent", "Refactor the parser", (w) => w.context(), null, false, []],
];

describe("planAction", () => {
  it.each(rows)("%s: %s", async (_row, spoken, window, said, refused, effects) => {
    const world = makeWorld();
    const action = planAction(recognise(spoken), window(world));
    if (said === null) {
      expect(action).toBeNull();
      return;
    }
    expect(action?.said).toBe(said);
    expect(action?.refused ?? false).toBe(refused);
    await action?.run?.();
    expect(world.log).toEqual(effects);
  });
});
