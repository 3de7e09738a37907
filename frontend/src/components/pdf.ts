import * as pdfjs from "pdfjs-dist";

// The PDF renderer. Its worker is a build asset; character maps, standard fonts, colour profiles
// and decoders are fetched from /pdfjs/ only when a document needs them.
pdfjs.GlobalWorkerOptions.workerSrc = new URL("pdfjs-dist/build/pdf.worker.min.mjs", import.meta.url).href;

export const PDF_RESOURCES = {
  cMapUrl: "/pdfjs/cmaps/",
  cMapPacked: true,
  standardFontDataUrl: "/pdfjs/standard_fonts/",
  iccUrl: "/pdfjs/iccs/",
  wasmUrl: "/pdfjs/wasm/",
} as const;

export { pdfjs };
