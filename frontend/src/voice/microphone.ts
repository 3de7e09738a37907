// "Select Microphone…": the sound server's inputs in a picker; the system's default clears the
// setting so a later default device is followed.
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import { set, setting } from "../settings/useSettings";
import { pick } from "../ui/dialogs";
import { notify } from "../ui/notify";

const SETTING = "voice.dictation.microphone";
const DEFAULT_ID = "\u0000default";

export async function pickMicrophone(): Promise<void> {
  let devices: string[];
  try {
    devices = await api.voice.dictationMicrophones();
  } catch (error) {
    notify("error", `The microphones were not listed: ${errorMessage(error)}`);
    return;
  }
  const chosen = setting<string>(SETTING) || null;
  const item = await pick(
    [
      { id: DEFAULT_ID, label: "The system's default microphone", current: chosen === null },
      ...devices.map((name) => ({ id: name, label: name, current: name === chosen })),
    ],
    "Pick the microphone ZUVOFORGE records from",
    { title: "Microphone for dictation" },
  );
  if (!item) return;
  await set("user", SETTING, item.id === DEFAULT_ID ? undefined : item.id);
}
