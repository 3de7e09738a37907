// What the namespaces of every extension share: the editor mirror, content providers, the
// language providers and the sessions of quick inputs and progress.
import type { Host } from "../host";
import { Editors } from "./editors";
import { LanguageProviders } from "./providers";
import { Uri } from "../types";
import { attachTrees } from "./treeViews";
import { attachWebviews } from "./webviews";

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
  private nextSession = 1;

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
    attachTrees(host);
    attachWebviews(host);
  }

  session(): number {
    return this.nextSession++;
  }
}
