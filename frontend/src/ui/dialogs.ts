import { uiStore, ui, type DialogButton, type PickItem } from "./useUi";

// Modal questions. One dialog at a time: opening one resolves the open one with null first.

function openDialog(make: (resolve: (v: string | null) => void) => NonNullable<ReturnType<typeof uiStore.get>["dialog"]>): Promise<string | null> {
  uiStore.get().dialog?.resolve(null);
  return new Promise((resolve) => {
    let done = false;
    const finish = (value: string | null) => {
      if (done) return;
      done = true;
      if (uiStore.get().dialog === dialog) uiStore.update({ dialog: null });
      resolve(value);
    };
    const dialog = make(finish);
    uiStore.update({ dialog });
  });
}

export function choose(title: string, message: string, buttons: DialogButton[]): Promise<string | null> {
  return openDialog((resolve) => ({ kind: "confirm", title, message, buttons, resolve }));
}

export async function confirm(title: string, message: string, options: { confirmLabel?: string; danger?: boolean } = {}): Promise<boolean> {
  const value = await choose(title, message, [
    { label: "Cancel", value: "cancel" },
    { label: options.confirmLabel ?? "OK", value: "ok", primary: true, danger: options.danger },
  ]);
  return value === "ok";
}

export function prompt(
  title: string,
  options: { value?: string; message?: string; placeholder?: string; validate?: (text: string) => string | null | undefined; password?: boolean } = {},
): Promise<string | null> {
  return openDialog((resolve) => ({
    kind: "prompt",
    title,
    value: options.value ?? "",
    message: options.message,
    placeholder: options.placeholder,
    validate: options.validate,
    password: options.password,
    resolve,
  }));
}

/** Resolves the open dialog (Escape, a press outside it, or a button). */
export function resolveDialog(value: string | null): void {
  uiStore.get().dialog?.resolve(value);
}

/** Opens the palette as a picker; resolves to the chosen item, or null once the palette shows anything else. */
export function pick(items: PickItem[], placeholder?: string, options: { title?: string; custom?: (text: string) => string } = {}): Promise<PickItem | null> {
  ui.closePalette();
  return new Promise((resolve) => {
    let done = false;
    const finish = (item: PickItem | null) => {
      if (done) return;
      done = true;
      const palette = uiStore.get().palette;
      if (palette?.pick?.resolve === finish) uiStore.update({ palette: null });
      resolve(item);
    };
    uiStore.update({ palette: { mode: "pick", text: "", pick: { items, placeholder, ...options, resolve: finish } } });
  });
}
