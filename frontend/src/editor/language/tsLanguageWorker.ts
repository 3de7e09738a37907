import { initialize } from "monaco-editor/internal/common/initialize.js";
import type { CreateData, WorkerContext } from "monaco-editor/languages/features/typescript/tsWorker.js";
import { RestingTypeScriptWorker } from "./restingTsWorker";

// Entry of the editor's TypeScript/JavaScript worker: the editor's worker protocol, serving the
// resting worker instead of the stock one.
self.onmessage = () => initialize((ctx: WorkerContext, createData: CreateData) => new RestingTypeScriptWorker(ctx, createData));
