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

export default defineConfig({
  base: "/",
  plugins: [react(), pdfjsResources()],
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
