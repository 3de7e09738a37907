// The one dictation state of the window, moved by the back end's events.
import { createStore } from "../store/store";
import { initialDictationState, type DictationState } from "./dictationState";

export const dictationStore = createStore<DictationState>(initialDictationState);
