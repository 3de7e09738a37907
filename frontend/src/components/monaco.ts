import * as monaco from "monaco-editor";
import { setupCodeEditor } from "../editor/highlight/setupEditor";

import CssWorker from "monaco-editor/language/css/css.worker.js?worker";
import EditorWorker from "monaco-editor/editor/editor.worker.js?worker";
import HtmlWorker from "monaco-editor/language/html/html.worker.js?worker";
import JsonWorker from "monaco-editor/language/json/json.worker.js?worker";
import TsWorker from "../editor/language/tsLanguageWorker.ts?worker";

// The code editor and its language workers; loaded only when an editor view needs it.

const workers: Record<string, new () => Worker> = { json: JsonWorker, css: CssWorker, html: HtmlWorker, typescript: TsWorker, editor: EditorWorker };
const LABEL_WORKER: Record<string, string> = { json: "json", css: "css", scss: "css", less: "css", html: "html", handlebars: "html", razor: "html", typescript: "typescript", javascript: "typescript" };

(self as unknown as { MonacoEnvironment: { getWorker(id: string, label: string): Worker } }).MonacoEnvironment = {
  getWorker: (_id, label) => new (workers[LABEL_WORKER[label] ?? "editor"] ?? workers.editor)(),
};

setupCodeEditor(monaco);

export { monaco };
