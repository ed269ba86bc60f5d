import { defineConfig } from "vitest/config";

// The real executable (build/host/norva) under Xvfb + openbox with a private session bus.
export default defineConfig({
  test: {
    root: ".",
    environment: "node",
    include: ["e2e/app/**/*.test.ts"],
    fileParallelism: false,
    testTimeout: 120_000,
    hookTimeout: 120_000,
  },
});
