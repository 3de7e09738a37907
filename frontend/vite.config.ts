/// <reference types="vitest/config" />
import { cpSync, existsSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import { defineConfig, type Plugin } from "vite";

const here = dirname(fileURLToPath(import.meta.url));

// The PDF viewer fetches its character maps, standard fonts, colour profiles and image decoders by
// URL at run time, so they are copied verbatim into dist/pdfjs/ rather than bundled.
function pdfjsResources(): Plugin {
  const folders = ["cmaps", "standard_fonts", "iccs", "wasm"];
  return {
    name: "zuvo-pdfjs-resources",
    apply: "build",
    writeBundle(options) {
      const out = options.dir ?? resolve(here, "dist");
      for (const folder of folders) {
        const from = join(here, "node_modules", "pdfjs-dist", folder);
        if (existsSync(from)) cpSync(from, join(out, "pdfjs", folder), { recursive: true });
      }
    },
  };
}

// React's renderer is a chunk of its own, which the entry chunk runs once its own top level has run;
// it comes first. The workbench shell is its own chunk so the first screen draws without it, but the
// page needs it at once: the browser fetches it (and its styles) while the entry chunk still runs. So is the
// docking library, which the shell runs right after its first frame; and the interface font
// start-up waits for (its Latin files), which the browser would ask for only once text using it is
// laid out.
const STARTUP_CHUNKS = ["/node_modules/react-dom/client.js", "/src/workbench/CockpitShell.tsx", "/src/dock/canvasDock.ts"];
const STARTUP_FONTS = /^assets\/inter-latin(-ext)?-wght-normal-[^/]+\.woff2$/;

function preloadShell(): Plugin {
  return {
    name: "zuvo-preload-shell",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler(_html, ctx) {
        const bundle = ctx.bundle ?? {};
        const entry = Object.values(bundle).find((c) => c.type === "chunk" && c.isEntry);
        const scripts = new Set<string>();
        const styles = new Set<string>();
        for (const suffix of STARTUP_CHUNKS) {
          // React's renderer is shared with the dock's chunk, so it lands in a chunk without a facade.
          const chunk = Object.values(bundle).find((c) => c.type === "chunk" && (c.facadeModuleId ?? c.moduleIds.find((id) => id.endsWith(suffix)))?.endsWith(suffix));
          if (!chunk || chunk.type !== "chunk") continue;
          for (const f of [chunk.fileName, ...chunk.imports]) if (f !== entry?.fileName) scripts.add(f);
          for (const f of chunk.viteMetadata?.importedCss ?? []) styles.add(f);
        }
        const fonts = Object.keys(bundle).filter((f) => STARTUP_FONTS.test(f));
        return [
          ...[...scripts].map((f) => ({ tag: "link", attrs: { rel: "modulepreload", crossorigin: true, href: `/${f}` }, injectTo: "head" as const })),
          // Fetched as the loader will ask for it (with CORS), so its stylesheet link reuses this answer.
          ...[...styles].map((f) => ({ tag: "link", attrs: { rel: "preload", as: "style", crossorigin: true, href: `/${f}` }, injectTo: "head" as const })),
          ...fonts.map((f) => ({ tag: "link", attrs: { rel: "preload", as: "font", type: "font/woff2", crossorigin: true, href: `/${f}` }, injectTo: "head" as const })),
        ];
      },
    },
  };
}

// The docking library's stylesheet carries a dozen colour themes of its own; the workbench draws
// the canvas with its own theme class, so the others' rules are dropped rather than shipped and
// matched against every element at start-up.
const DOCK_THEME = "dockview-theme-zuvo";
const otherDockTheme = new RegExp(`\\.dockview-theme-(?!${DOCK_THEME.slice("dockview-theme-".length)}\\b)[\\w-]+`);

const dropOtherDockThemes = {
  postcssPlugin: "zuvo-drop-other-dock-themes",
  Rule(rule: { selectors: string[]; selector: string; source?: { input?: { file?: string } }; parent?: { type: string; nodes?: unknown[]; remove(): void }; remove(): void }) {
    if (!rule.source?.input?.file?.includes("/node_modules/dockview")) return;
    const kept = rule.selectors.filter((s) => !otherDockTheme.test(s));
    if (kept.length === rule.selectors.length) return;
    const parent = rule.parent;
    if (kept.length > 0) rule.selector = kept.join(", ");
    else rule.remove();
    if (parent && parent.type === "atrule" && parent.nodes?.length === 0) parent.remove();
  },
};

// The editor hands every language its worker through MonacoEnvironment.getWorker, so the stock
// TypeScript worker that Monaco's worker manager names as a fallback is never started; without
// this, the build would still emit that 7 MB bundle beside the one the editor uses.
const STOCK_TS_WORKER = `createWorker: () => new Worker(new URL('ts.worker.js', import.meta.url), { type: "module" }),`;

function dropStockTsWorker(): Plugin {
  return {
    name: "zuvo-drop-stock-ts-worker",
    apply: "build",
    transform(code, id) {
      if (!id.endsWith("/languages/features/typescript/workerManager.js")) return null;
      if (!code.includes(STOCK_TS_WORKER)) this.error("Monaco's TypeScript worker manager no longer names its stock worker as expected");
      return { code: code.replace(STOCK_TS_WORKER, ""), map: null };
    },
  };
}

export default defineConfig({
  base: "/",
  plugins: [react(), pdfjsResources(), preloadShell(), dropStockTsWorker()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2022",
    sourcemap: false,
    chunkSizeWarningLimit: 8000,
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
  },
  css: { postcss: { plugins: [dropOtherDockThemes] } },
  worker: { format: "es" },
  test: {
    environment: "jsdom",
    include: ["tests/**/*.test.ts", "tests/**/*.test.tsx"],
    // Tests import large modules on first use; a loaded CI machine must not turn that into a failure.
    testTimeout: 30_000,
    hookTimeout: 30_000,
  },
});
