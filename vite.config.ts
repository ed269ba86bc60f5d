import { defineConfig, type Plugin, type Rollup } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

/** The module whose chunk the main window imports once the page's script runs. */
const MAIN_VIEW = "/views/main-layout.tsx";

/** Every chunk `name` needs, itself first. */
function chunkWithImports(
  bundle: Rollup.OutputBundle,
  name: string,
  seen = new Set<string>(),
): string[] {
  const chunk = bundle[name];
  if (seen.has(name) || chunk?.type !== "chunk") return [];
  seen.add(name);
  return [name, ...chunk.imports.flatMap((next) => chunkWithImports(bundle, next, seen))];
}

/**
 * The main window's view is loaded with a dynamic import (the popup must not pay for it), which
 * starts only after the entry script has run. The page's head asks for it at once instead, in
 * the main window only, so it arrives while the entry script is parsed.
 */
function preloadMainView(): Plugin {
  return {
    name: "norva-preload-main-view",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler(html, context) {
        const bundle = context.bundle;
        if (!bundle) return html;
        const view = Object.values(bundle).find(
          (item): item is Rollup.OutputChunk =>
            item.type === "chunk" && (item.facadeModuleId ?? "").endsWith(MAIN_VIEW),
        );
        if (!view) throw new Error(`no chunk in the build holds ${MAIN_VIEW}`);
        const entry = Object.values(bundle).find(
          (item): item is Rollup.OutputChunk => item.type === "chunk" && item.isEntry,
        );
        // What the entry loads anyway is already on its way.
        const loaded = new Set(entry ? chunkWithImports(bundle, entry.fileName) : []);
        const files = chunkWithImports(bundle, view.fileName).filter((file) => !loaded.has(file));
        const hrefs = JSON.stringify(files.map((file) => `/${file}`));
        return {
          html,
          tags: [
            {
              tag: "script",
              injectTo: "head",
              children:
                // The popup test of page/views/page-root.tsx.
                `if (new URLSearchParams(location.search).get("mode") !== "popup")` +
                ` for (const href of ${hrefs}) {` +
                ` const link = document.createElement("link");` +
                ` link.rel = "modulepreload"; link.href = href; document.head.append(link); }`,
            },
          ],
        };
      },
    },
  };
}

export default defineConfig({
  root: "page",
  base: "/",
  plugins: [react(), tailwindcss(), preloadMainView()],
  clearScreen: false,
  server: { port: 1420, strictPort: true },
  preview: { port: 1420, strictPort: true },
  // One script for the whole page, charts included; it is about a megabyte by design.
  build: { outDir: "../dist", emptyOutDir: true, chunkSizeWarningLimit: 1500 },
});
