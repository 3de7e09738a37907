// The microphone button of the message composers. Voice draws it and hands it in when it installs;
// composers stand below voice and only say how their input takes the focus. Until voice is
// installed no button shows.
import type { ComponentType } from "react";
import { createStore, useStore } from "../store/store";

export interface DictationButtonProps {
  // Gives the composer's input the keyboard, so the take's text is typed there.
  focusInput: () => void;
}

const slot = createStore<{ button: ComponentType<DictationButtonProps> | null }>({ button: null });

export function provideDictationButton(button: ComponentType<DictationButtonProps>): void {
  slot.set({ button });
}

export function DictationButton(props: DictationButtonProps) {
  const Button = useStore(slot, (s) => s.button);
  return Button ? <Button {...props} /> : null;
}
