// `extensions`: the loaded extensions as the API describes them.
import type { Host } from "../host";
import type { LoadedExtension } from "../extensions";
import { ExtensionKind, Uri } from "../types";

function describe(host: Host, extension: LoadedExtension) {
  return {
    id: extension.id,
    extensionUri: Uri.file(extension.dir),
    extensionPath: extension.dir,
    get isActive() { return extension.status.state === "active"; },
    packageJSON: extension.manifest,
    extensionKind: ExtensionKind.Workspace,
    get exports() { return extension.exports; },
    activate: () => host.activateOne(extension, "requested by another extension").then(() => extension.exports),
  };
}

export function createExtensions(host: Host) {
  return {
    getExtension: (id: string) => {
      const extension = host.extensions.get(String(id).toLowerCase());
      return extension ? describe(host, extension) : undefined;
    },
    get all() {
      return [...host.extensions.values()].map((e) => describe(host, e));
    },
    get allAcrossExtensionHosts() {
      return this.all;
    },
    onDidChange: host.extensionsChanged.event,
  };
}
