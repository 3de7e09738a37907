// The heavy components each load as their own chunk, on first use.
export const loadMonaco = () => import("./monaco");
export const loadXterm = () => import("./xterm");
export const loadPdf = () => import("./pdf");

export const heavyComponents = { editor: loadMonaco, terminal: loadXterm, pdf: loadPdf };

declare global {
  interface Window {
    __zuvoComponents?: typeof heavyComponents;
  }
}

/** Diagnostics and tests load a component by name to check that its chunk and workers come up. */
export function exposeComponentLoaders(): void {
  window.__zuvoComponents = heavyComponents;
}
