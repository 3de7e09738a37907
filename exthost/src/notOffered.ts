// What this program does not offer of the extension API: every use throws an Error naming it.

export function notOfferedError(api: string): Error {
  return new Error(`${api} is not offered: ZUVOFORGE does not offer this part of the extension API.`);
}

export function notOffered(api: string): (...args: unknown[]) => never {
  return () => {
    throw notOfferedError(api);
  };
}

/** An event that never fires: listening to what is not offered is harmless. */
export const silentEvent = () => ({ dispose() {} });

/** A namespace whose every function throws when called; its events never fire. */
export function notOfferedNamespace(name: string): Record<string, unknown> {
  return new Proxy(
    {},
    {
      get(_target, member) {
        if (typeof member === "symbol" || member === "then" || member === "toJSON") return undefined;
        if (/^onDid|^onWill/.test(member)) return silentEvent;
        return notOffered(`${name}.${member}`);
      },
    },
  );
}
