// `require("vscode")` inside an extension answers that extension's API object.
import Module from "node:module";
import * as path from "node:path";

type Load = (request: string, parent: { filename?: string } | undefined, isMain: boolean) => unknown;

export function installVscodeModule(apiFor: (callerFile: string | undefined) => unknown): void {
  const loader = Module as unknown as { _load: Load };
  const original = loader._load;
  loader._load = function (request, parent, isMain) {
    if (request === "vscode") return apiFor(parent?.filename ? path.resolve(parent.filename) : undefined);
    return original.call(this, request, parent, isMain);
  };
}
