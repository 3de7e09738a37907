// What the namespaces of every extension share: the editor mirror, content providers, the
// language providers and the sessions of quick inputs and progress.
import type { Host } from "../host";
import { Editors } from "./editors";
import { LanguageProviders } from "./providers";
import { Uri } from "../types";
import { Tree, attachTrees } from "./treeViews";
import { WebviewRegistry, attachWebviews } from "./webviews";
import { Watcher, attachWatchers } from "./workspace";
import { DiagnosticsStore } from "./languages";

export interface ContentProvider {
  provideTextDocumentContent(uri: Uri, token: unknown): string | null | undefined | PromiseLike<string | null | undefined>;
  onDidChange?: (listener: (uri: Uri) => unknown) => { dispose(): void };
}

export class Services {
  readonly editors: Editors;
  readonly providers: LanguageProviders;
  readonly contentProviders = new Map<string, ContentProvider>();
  readonly quickInputs = new Map<number, (event: any) => void>();
  readonly progressCancels = new Map<number, () => void>();
  readonly diagnostics = new DiagnosticsStore();
  readonly watchers = new Set<Watcher>();
  readonly trees = new Map<string, Tree>();
  readonly webviews = new WebviewRegistry();

  constructor(readonly host: Host) {
    this.editors = new Editors(host);
    this.providers = new LanguageProviders(host);
    host.rpc.on("content.provide", async (uri: string, token) => {
      const parsed = Uri.parse(uri);
      const provider = this.contentProviders.get(parsed.scheme);
      if (!provider) return null;
      const text = await provider.provideTextDocumentContent(parsed, token);
      return typeof text === "string" ? text : null;
    });
    host.rpc.on("quickInput.event", (session: number, event: unknown) => this.quickInputs.get(session)?.(event));
    host.rpc.on("progress.cancel", (id: number) => this.progressCancels.get(id)?.());
    attachTrees(host, this.trees);
    host.commands.treeElement = (viewId, handle) => this.trees.get(viewId)?.element(handle);
    attachWebviews(host, this.webviews);
    attachWatchers(host, this.watchers);
  }

  session(): number {
    return this.host.nextId();
  }
}
