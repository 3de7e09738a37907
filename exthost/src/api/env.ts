// `env`: the application's name, language, machine and session ids, the shell, the clipboard and
// opening links.
import type { Host } from "../host";
import { LogLevel, UIKind, Uri } from "../types";
import { Emitter } from "../event";
import type { Services } from "./services";

export function createEnv(host: Host, _services: Services) {
  const params = () => host.params;
  const logLevelChanged = new Emitter<LogLevel>();
  return {
    get appName() { return params()?.appName ?? "ZUVOFORGE"; },
    get appRoot() { return params()?.appRoot ?? ""; },
    appHost: "desktop",
    uriScheme: "zuvoforge",
    get language() { return params()?.language ?? "en"; },
    get machineId() { return params()?.machineId ?? "someValue.machineId"; },
    get sessionId() { return params()?.sessionId ?? ""; },
    isNewAppInstall: false,
    isTelemetryEnabled: false,
    onDidChangeTelemetryEnabled: new Emitter<boolean>().event,
    createTelemetryLogger: (sender: unknown) => ({
      logUsage() {},
      logError() {},
      dispose() {},
      isUsageEnabled: false,
      isErrorsEnabled: false,
      onDidChangeEnableStates: new Emitter<unknown>().event,
      sender,
    }),
    remoteName: undefined,
    remoteAuthority: undefined,
    // The default shell the workbench found ($SHELL, else bash, zsh, fish, sh, else /bin/sh).
    get shell() { return params()?.shell || "/bin/sh"; },
    onDidChangeShell: new Emitter<string>().event,
    uiKind: UIKind.Desktop,
    get logLevel() { return LogLevel.Info; },
    onDidChangeLogLevel: logLevelChanged.event,
    clipboard: {
      readText: () => host.rpc.call<string | null>("window.clipboard.read").then((t) => t ?? ""),
      writeText: (text: string) => host.rpc.call("window.clipboard.write", String(text)).then(() => undefined),
    },
    openExternal: (uri: Uri) => host.rpc.call<boolean>("window.openExternal", uri.toString()).then((ok) => ok === true),
    asExternalUri: async (uri: Uri) => uri,
  };
}
