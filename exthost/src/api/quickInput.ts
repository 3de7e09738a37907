// Quick picks and input boxes: the state goes to the workbench's one quick input
// ("window.quickInput.show/update/hide"), its events come back as "quickInput.event".
import { Emitter } from "../event";
import type { Host } from "../host";
import type { Services } from "./services";
import { QuickInputButtons } from "../types";

type QuickEvent =
  | { type: "value"; value: string }
  | { type: "accept" }
  | { type: "hide" }
  | { type: "active"; items: number[] }
  | { type: "selection"; items: number[] }
  | { type: "button"; index: number };

const ITEM_FIELDS = ["label", "description", "detail", "picked", "alwaysShow", "kind"] as const;

function wireItems(items: readonly any[]): Record<string, unknown>[] {
  return items.map((item) => Object.fromEntries(ITEM_FIELDS.filter((f) => item[f] !== undefined).map((f) => [f, item[f]])));
}

export function createQuickInput(host: Host, services: Services, type: "quickPick" | "inputBox") {
  const session = services.session();
  const state: Record<string, unknown> = { type, title: undefined, value: "", enabled: true, busy: false, ignoreFocusOut: false };
  let items: readonly any[] = [];
  let activeItems: readonly any[] = [];
  let selectedItems: readonly any[] = [];
  let buttons: readonly any[] = [];
  let visible = false;
  const didChangeValue = new Emitter<string>();
  const didAccept = new Emitter<void>();
  const didHide = new Emitter<void>();
  const didChangeActive = new Emitter<readonly any[]>();
  const didChangeSelection = new Emitter<readonly any[]>();
  const didTriggerButton = new Emitter<any>();

  const send = (changes: Record<string, unknown>) => {
    if (visible) void host.rpc.call("window.quickInput.update", session, changes).catch(() => undefined);
  };
  const set = (key: string, value: unknown) => {
    state[key] = value;
    send({ [key]: value });
  };
  const indices = (chosen: readonly any[]) => chosen.map((item) => items.indexOf(item)).filter((i) => i >= 0);
  const wireButtons = () => buttons.map((b) => ({ tooltip: b.tooltip, back: b === QuickInputButtons.Back }));

  services.quickInputs.set(session, (event: QuickEvent) => {
    switch (event.type) {
      case "value":
        state.value = event.value;
        return didChangeValue.fire(event.value);
      case "accept":
        return didAccept.fire();
      case "hide":
        visible = false;
        return didHide.fire();
      case "active":
        activeItems = event.items.map((i) => items[i]).filter(Boolean);
        return didChangeActive.fire(activeItems);
      case "selection":
        selectedItems = event.items.map((i) => items[i]).filter(Boolean);
        return didChangeSelection.fire(selectedItems);
      case "button": {
        const button = buttons[event.index];
        if (button) didTriggerButton.fire(button);
      }
    }
  });

  const input: any = {
    show() {
      if (visible) return;
      visible = true;
      void host.rpc
        .call("window.quickInput.show", session, { ...state, items: wireItems(items), activeItems: indices(activeItems), selectedItems: indices(selectedItems), buttons: wireButtons() })
        .catch(() => undefined);
    },
    hide() {
      if (!visible) return;
      visible = false;
      void host.rpc.call("window.quickInput.hide", session).catch(() => undefined);
      didHide.fire();
    },
    dispose() {
      input.hide();
      services.quickInputs.delete(session);
    },
    get items() { return items; },
    set items(value: readonly any[]) {
      items = value;
      send({ items: wireItems(value) });
    },
    get activeItems() { return activeItems; },
    set activeItems(value: readonly any[]) {
      activeItems = value;
      send({ activeItems: indices(value) });
    },
    get selectedItems() { return selectedItems; },
    set selectedItems(value: readonly any[]) {
      selectedItems = value;
      send({ selectedItems: indices(value) });
    },
    get buttons() { return buttons; },
    set buttons(value: readonly any[]) {
      buttons = value;
      send({ buttons: wireButtons() });
    },
    onDidChangeValue: didChangeValue.event,
    onDidAccept: didAccept.event,
    onDidHide: didHide.event,
    onDidChangeActive: didChangeActive.event,
    onDidChangeSelection: didChangeSelection.event,
    onDidTriggerButton: didTriggerButton.event,
    onDidTriggerItemButton: new Emitter<unknown>().event,
  };
  for (const key of ["title", "step", "totalSteps", "placeholder", "value", "prompt", "password", "busy", "enabled", "ignoreFocusOut", "validationMessage", "canSelectMany", "matchOnDescription", "matchOnDetail", "keepScrollPosition", "sortByLabel", "valueSelection"]) {
    Object.defineProperty(input, key, { get: () => state[key], set: (value) => set(key, value), enumerable: true });
  }
  return input;
}

/** `showQuickPick`: resolves with the chosen item(s), or undefined when dismissed. */
export function showQuickPick(host: Host, services: Services, itemsOrPromise: any, options: any = {}, token?: any): Promise<any> {
  return Promise.resolve(itemsOrPromise).then(
    (given: any[]) =>
      new Promise((resolve) => {
        const strings = given.length > 0 && typeof given[0] === "string";
        const items = strings ? given.map((label) => ({ label })) : given;
        const pick = createQuickInput(host, services, "quickPick");
        Object.assign(pick, {
          title: options.title,
          placeholder: options.placeHolder,
          canSelectMany: options.canPickMany === true,
          matchOnDescription: options.matchOnDescription,
          matchOnDetail: options.matchOnDetail,
          ignoreFocusOut: options.ignoreFocusOut,
        });
        pick.items = items;
        pick.selectedItems = items.filter((i: any) => i.picked);
        let done = false;
        const finish = (value: any) => {
          if (done) return;
          done = true;
          resolve(value === undefined ? undefined : strings ? (Array.isArray(value) ? value.map((v: any) => v.label) : value.label) : value);
          pick.dispose();
        };
        pick.onDidChangeActive((active: any[]) => active[0] && options.onDidSelectItem?.(strings ? active[0].label : active[0]));
        pick.onDidAccept(() => finish(pick.canSelectMany ? [...pick.selectedItems] : (pick.selectedItems[0] ?? pick.activeItems[0])));
        pick.onDidHide(() => finish(undefined));
        token?.onCancellationRequested(() => finish(undefined));
        pick.show();
      }),
  );
}

/** `showInputBox`: resolves with the accepted text, or undefined when dismissed. */
export function showInputBox(host: Host, services: Services, options: any = {}, token?: any): Promise<string | undefined> {
  return new Promise((resolve) => {
    const box = createQuickInput(host, services, "inputBox");
    Object.assign(box, { title: options.title, value: options.value ?? "", prompt: options.prompt, placeholder: options.placeHolder, password: options.password, ignoreFocusOut: options.ignoreFocusOut });
    let done = false;
    const finish = (value: string | undefined) => {
      if (done) return;
      done = true;
      resolve(value);
      box.dispose();
    };
    const validate = async (value: string) => {
      const message = options.validateInput ? await options.validateInput(value) : undefined;
      box.validationMessage = typeof message === "string" ? message : (message?.message ?? undefined);
      return !box.validationMessage;
    };
    box.onDidChangeValue((value: string) => void validate(value));
    box.onDidAccept(async () => {
      if (await validate(box.value)) finish(box.value);
    });
    box.onDidHide(() => finish(undefined));
    token?.onCancellationRequested(() => finish(undefined));
    box.show();
  });
}
