import { defineConfig } from "vitest/config";

// Real Chromium against the built page in dist/, served over http by `vite preview`.
export default defineConfig({
  test: {
    root: ".",
    environment: "node",
    include: ["e2e/browser/**/*.test.ts"],
    globalSetup: ["e2e/browser/global-setup.ts"],
    testTimeout: 60_000,
    hookTimeout: 60_000,
    fileParallelism: false,
  },
});
