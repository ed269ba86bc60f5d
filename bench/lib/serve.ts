// Serves the built page for the Chromium measurements: dist/, or the unminified build that
// `run.sh --profile` makes so a profile names the page's own functions.
import { resolve } from "node:path";
import { preview, type PreviewServer } from "vite";
import type { TestProject } from "vitest/node";

let server: PreviewServer | undefined;

export async function setup(project: TestProject) {
  const outDir = process.env.NORVA_BENCH_PAGE_DIR ?? "dist";
  server = await preview({
    configFile: "vite.config.ts",
    build: { outDir: resolve(outDir) },
    preview: { port: 0, strictPort: false, host: "127.0.0.1" },
    logLevel: "warn",
  });
  const url = server.resolvedUrls?.local[0];
  if (!url) throw new Error("vite preview did not report its address");
  project.provide("baseUrl", url.replace(/\/$/, ""));
}

export async function teardown() {
  await server?.close();
}
