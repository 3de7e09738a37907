// Setting, removing and importing the speech-to-text key, each with what the user is told.
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import { confirm, prompt } from "../ui/dialogs";
import { notify, notifyWithActions } from "../ui/notify";
import { dictationStore } from "./dictationStore";
import { hotkeyLabel, type DictationInfo } from "./dictationState";

const CONSOLE = "https://console.groq.com/keys";

export async function refreshDictationInfo(): Promise<DictationInfo | null> {
  try {
    const info = (await api.voice.dictationInfo()) as DictationInfo;
    dictationStore.update({ info });
    return info;
  } catch {
    return null;
  }
}

function hotkey(): string {
  return hotkeyLabel(dictationStore.get().info?.hotkey);
}

export async function setDictationKey(): Promise<void> {
  const key = await prompt("Groq API Key", {
    message: `Speech to text runs on Groq's Whisper with your own key (free at ${CONSOLE} → API Keys). It is kept in the system's keyring.`,
    placeholder: "gsk_…",
    // A key is a secret: it is masked as it is typed or pasted, so it never shows on screen.
    password: true,
    validate: (text) => (!text.trim() ? "Paste the key" : /\s/u.test(text.trim()) ? "A key has no spaces" : null),
  });
  if (key === null) return;
  try {
    await api.voice.dictationSetKey({ key: key.trim() });
    await refreshDictationInfo();
    notify("info", `Dictation is ready: hold ${hotkey()} and talk to ZUVOFORGE`);
  } catch (error) {
    notify("error", `The key was not saved: ${errorMessage(error)}`);
  }
}

export async function removeDictationKey(): Promise<void> {
  const sure = await confirm("Remove the Groq API key?", "ZUVOFORGE's dictation stops working until a key is set again.", {
    confirmLabel: "Remove",
    danger: true,
  });
  if (!sure) return;
  try {
    await api.voice.dictationSetKey({ key: null });
    await refreshDictationInfo();
    notify("info", "The Groq API key was removed");
  } catch (error) {
    notify("error", `The key was not removed: ${errorMessage(error)}`);
  }
}

export async function importTazuli(): Promise<void> {
  try {
    const taken = (await api.voice.dictationImportTazuli()) as { key: boolean; words: number };
    await refreshDictationInfo();
    if (!taken.key && taken.words === 0) {
      notify("warning", "Tazuli has no Groq key or dictionary on this computer");
      return;
    }
    const parts: string[] = [];
    if (taken.key) parts.push("its Groq key");
    if (taken.words > 0) parts.push(`${taken.words} correction${taken.words === 1 ? "" : "s"} from its dictionary`);
    const hold = taken.key ? ` Hold ${hotkey()} and talk to ZUVOFORGE.` : "";
    notify("info", `Took ${parts.join(" and ")} from Tazuli.${hold}`);
  } catch (error) {
    notify("error", `Tazuli's settings were not read: ${errorMessage(error)}`);
  }
}

let offering = false;

// At most one offer at a time.
export async function offerKeySetup(): Promise<void> {
  if (offering) return;
  offering = true;
  try {
    const tazuli = dictationStore.get().info?.tazuliHasKey === true;
    const actions = tazuli ? ["Use Tazuli's key", "Set Groq API Key"] : ["Set Groq API Key"];
    const chosen = await notifyWithActions(
      "warning",
      `Dictation needs a Groq API key: speech to text runs on your own key (free at ${CONSOLE}).`,
      actions,
    );
    if (chosen === null) return;
    if (actions[chosen] === "Use Tazuli's key") await importTazuli();
    else await setDictationKey();
  } finally {
    offering = false;
  }
}
