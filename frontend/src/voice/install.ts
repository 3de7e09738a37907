// Dictation in the window: the back end's events moving the state, the text of a take typed or
// run as a voice command, and the zuvo.dictation.* commands.
import { once } from "../base/once";
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import { listen } from "../ipc/events";
import { commands } from "../commands/registry";
import { openFile } from "../documents/openFile";
import { settingsStore } from "../settings/useSettings";
import { notify } from "../ui/notify";
import { choose } from "../ui/dialogs";
import { ui, uiStore } from "../ui/useUi";
import { provideDictationButton } from "../ui/dictationButton";
import { dictationStore } from "./dictationStore";
import { applyDictationEvent, applyDictationLevel, type DictationEvent } from "./dictationState";
import { browserPaneWithKeyboard, clearField, insertDictatedText, insertIntoField } from "./insertText";
import { activeBrowserPane } from "../panes/browser/browserPaneOps";
import { browseTo } from "./browse";
import { readVoiceTargets, recentVoiceTarget, type VoiceTarget } from "../panes/voiceTargets";
import { importTazuli, offerKeySetup, refreshDictationInfo, removeDictationKey, setDictationKey } from "./keyFlows";
import { planAction, type VoiceAction, type VoiceAgent, type VoiceContext } from "./planAction";
import { pickMicrophone } from "./microphone";
import { pressKeyInPage } from "./pressKey";
import { speakableText } from "./speakable";
import { recognise } from "./recognise";
import { answerUtterance, type Utterance } from "./utterance";
import { VOICE_HELP } from "./voiceHelp";

let noteTimer: ReturnType<typeof setTimeout> | undefined;

// A confirmation answers yes with its primary button (else its last) and no with nothing; a prompt
// answers yes as Enter would.
function dialogAnswers(): VoiceContext["dialog"] {
  const dialog = uiStore.get().dialog;
  if (!dialog) return null;
  const yes = dialog.kind === "confirm"
    ? () => dialog.resolve((dialog.buttons.find((button) => button.primary) ?? dialog.buttons[dialog.buttons.length - 1])?.value ?? null)
    : () => pressKeyInPage("Enter");
  return { yes, no: () => dialog.resolve(null) };
}

// An agent pane as planning sees it; text said for it goes in after what its composer holds.
function voiceAgent(target: VoiceTarget): VoiceAgent {
  const composer = target.composer;
  const field = composer?.element;
  return {
    ...target,
    input: composer && field ? {
      draft: field.value,
      ready: composer.ready,
      insert: (text) => {
        if (document.activeElement !== field) {
          field.focus();
          field.selectionStart = field.selectionEnd = field.value.length;
        }
        insertIntoField(field, text);
      },
      send: composer.send,
      clear: () => clearField(field),
      command: composer.command,
    } : null,
  };
}

function voiceContext(): VoiceContext {
  const active = document.activeElement;
  const targets = readVoiceTargets().map(({ paneId, target }) => ({ paneId, agent: voiceAgent(target) }));
  const recent = recentVoiceTarget();
  const speech = window.speechSynthesis as SpeechSynthesis | undefined;
  return {
    dialog: dialogAnswers(),
    palette: uiStore.get().palette ? { enter: () => pressKeyInPage("Enter"), close: () => ui.closePalette() } : null,
    typing: browserPaneWithKeyboard() !== null || active instanceof HTMLInputElement || active instanceof HTMLTextAreaElement
      || (active instanceof HTMLElement && active.isContentEditable),
    terminalFocused: active instanceof Element && active.closest(".xterm") !== null,
    currentAgent: targets.find((entry) => entry.paneId === recent)?.agent ?? null,
    agents: targets.map((entry) => entry.agent),
    speaking: speech?.speaking ?? false,
    canSpeak: (speech?.getVoices().length ?? 0) > 0,
    speak: (text) => {
      speech?.cancel();
      speech?.speak(new SpeechSynthesisUtterance(speakableText(text)));
    },
    stopSpeech: () => speech?.cancel(),
    pressKey: pressKeyInPage,
    availableCommand: (id) => {
      const command = commands.get(id);
      if (!command || (command.when && !command.when())) return null;
      return () => commands.runById(id);
    },
    openPalette: (query) => ui.openPalette("commands", query),
    browse: (address) => browseTo(address, activeBrowserPane(), () => commands.runById("zuvo.browser.open", undefined, address)),
    showHelp: () => choose("Voice commands", VOICE_HELP, [{ label: "Close", value: "close", primary: true }]),
  };
}

const commandsOn = () => settingsStore.get().effective["voice.commands"] !== false;
const plan = (text: string) => planAction(recognise(text), voiceContext());

async function runVoiceAction(action: VoiceAction): Promise<void> {
  notify(action.refused ? "warning" : "info", `Voice: ${action.said}`, 2500);
  try {
    await action.run?.();
  } catch (error) {
    notify("error", `Voice: ${errorMessage(error)}`);
  }
}

async function handleText(text: string): Promise<void> {
  const action = commandsOn() ? plan(text) : null;
  if (action) await runVoiceAction(action);
  else await insertDictatedText(text);
}

function onDictation(event: DictationEvent): void {
  const step = applyDictationEvent(dictationStore.get(), event);
  dictationStore.set(step.state);
  if (step.noteFor) {
    clearTimeout(noteTimer);
    const take = event.take;
    noteTimer = setTimeout(() => {
      if (dictationStore.get().note?.take === take) dictationStore.update({ note: null });
    }, step.noteFor);
  }
  for (const effect of step.effects) {
    if (effect.kind === "offerKeySetup") void refreshDictationInfo().then(() => offerKeySetup());
    else if (effect.kind === "toast") notify("error", effect.text);
    else if (effect.kind === "handleText") void handleText(effect.text);
    else if (effect.kind === "stopSpeech") window.speechSynthesis?.cancel();
  }
}

export async function toggleDictation(): Promise<void> {
  try {
    const answer = await api.voice.dictationToggle();
    if (answer === "leftToOtherProgram") notify("info", "Tazuli takes dictation here: set a Groq API key for ZUVOFORGE's own");
  } catch (error) {
    notify("error", `Voice: ${errorMessage(error)}`);
  }
}

async function openDictionary(): Promise<void> {
  try {
    const path = (await api.voice.dictationDictionary()) as string;
    openFile(path);
  } catch (error) {
    notify("error", `The dictionary was not opened: ${errorMessage(error)}`);
  }
}

export const installDictation = once((): void => {
  void listen<DictationEvent>("dictation", onDictation);
  void listen<[number, number | null]>("dictation-level", (payload) =>
    dictationStore.set(applyDictationLevel(dictationStore.get(), payload)));
  void listen<Utterance>("voice-utterance", (utterance) =>
    void answerUtterance(utterance, {
      commandsOn,
      plan,
      reply: (id, handled, said) => api.voice.voiceReply({ id, handled, said }),
      run: runVoiceAction,
    }));
  void refreshDictationInfo();
  void import("./ComposerMicButton").then((m) => provideDictationButton(m.ComposerMicButton));
  const phase = () => dictationStore.get().phase;
  commands.register([
    { id: "zuvo.dictation.toggle", title: "Toggle Dictation", category: "Voice", run: toggleDictation },
    { id: "zuvo.dictation.start", title: "Start Dictation", category: "Voice", when: () => phase() !== "listening", run: toggleDictation },
    { id: "zuvo.dictation.stop", title: "Stop Dictation", category: "Voice", when: () => phase() === "listening",
      run: () => api.voice.dictationStop() },
    { id: "zuvo.dictation.cancel", title: "Cancel Dictation", category: "Voice", when: () => phase() !== "idle",
      run: () => api.voice.dictationCancel() },
    { id: "zuvo.dictation.setKey", title: "Set Groq API Key…", category: "Voice", run: setDictationKey },
    { id: "zuvo.dictation.removeKey", title: "Remove Groq API Key", category: "Voice",
      when: () => dictationStore.get().info?.hasKey === true, run: removeDictationKey },
    { id: "zuvo.dictation.importTazuli", title: "Use Tazuli's Key and Dictionary", category: "Voice",
      when: () => dictationStore.get().info?.tazuliHasKey === true, run: importTazuli },
    { id: "zuvo.dictation.microphone", title: "Select Microphone…", category: "Voice", run: pickMicrophone },
    { id: "zuvo.dictation.dictionary", title: "Edit Dictation Dictionary", category: "Voice", run: openDictionary },
  ]);
});
