import { defineConfig } from "vitest/config";

// The benchmark, run by bench/run.sh: measuring files one after another, never in parallel.
export default defineConfig({
  test: {
    root: ".",
    environment: "node",
    include: [process.env.NORVA_BENCH_ONLY ?? "bench/*.measure.ts"],
    globalSetup: ["bench/lib/serve.ts", "bench/lib/report.ts"],
    testTimeout: 3 * 3600_000,
    hookTimeout: 300_000,
    fileParallelism: false,
  },
});
