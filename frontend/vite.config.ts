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

// The workbench shell is its own chunk so the first screen draws without it, but the page needs it
// at once: the browser fetches it (and its styles) while the entry chunk still runs. So with the
// interface font start-up waits for (its Latin files), which the browser would ask for only once
// text using it is laid out.
const STARTUP_FONTS = /^assets\/inter-latin(-ext)?-wght-normal-[^/]+\.woff2$/;

function preloadShell(): Plugin {
  return {
    name: "zuvo-preload-shell",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler(_html, ctx) {
        const bundle = ctx.bundle ?? {};
        const shell = Object.values(bundle).find((c) => c.type === "chunk" && c.facadeModuleId?.endsWith("/src/workbench/CockpitShell.tsx"));
        if (!shell || shell.type !== "chunk") return [];
        const entry = Object.values(bundle).find((c) => c.type === "chunk" && c.isEntry);
        const scripts = [shell.fileName, ...shell.imports.filter((f) => f !== entry?.fileName)];
        const styles = [...(shell.viteMetadata?.importedCss ?? [])];
        const fonts = Object.keys(bundle).filter((f) => STARTUP_FONTS.test(f));
        return [
          ...scripts.map((f) => ({ tag: "link", attrs: { rel: "modulepreload", crossorigin: true, href: `/${f}` }, injectTo: "head" as const })),
          ...styles.map((f) => ({ tag: "link", attrs: { rel: "preload", as: "style", href: `/${f}` }, injectTo: "head" as const })),
          ...fonts.map((f) => ({ tag: "link", attrs: { rel: "preload", as: "font", type: "font/woff2", crossorigin: true, href: `/${f}` }, injectTo: "head" as const })),
        ];
      },
    },
  };
}

export default defineConfig({
  base: "/",
  plugins: [react(), pdfjsResources(), preloadShell()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2022",
    sourcemap: false,
    chunkSizeWarningLimit: 8000,
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
  },
  worker: { format: "es" },
  test: {
    environment: "jsdom",
    include: ["tests/**/*.test.ts", "tests/**/*.test.tsx"],
    // Tests import large modules on first use; a loaded CI machine must not turn that into a failure.
    testTimeout: 30_000,
    hookTimeout: 30_000,
  },
});
