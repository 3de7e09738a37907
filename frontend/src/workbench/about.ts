import { call } from "../ipc/api";
import { choose } from "../ui/dialogs";

// "About ZUVOFORGE": the version as the desktop framework reports it.
export async function showAbout(): Promise<void> {
  let version = "unknown";
  try {
    const v = await call<unknown>("plugin:app|version");
    if (typeof v === "string" && v) version = v;
  } catch {
    // the version stays "unknown"
  }
  await choose(
    "ZUVOFORGE",
    `Version ${version}\n\nA workbench for running coding agents side by side: a code editor, terminals, a browser and CLI coding agents.\n\nBuilt with open-source software: see THIRD_PARTY_NOTICES.txt in its folder.`,
    [{ label: "OK", value: "ok", primary: true }],
  );
}
