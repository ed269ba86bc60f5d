import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// Date tests must run where the clocks change, so calendar stepping across daylight-saving
// days is proven rather than assumed. Set here, before any worker starts, so every way of
// running the unit suite gets it.
process.env.TZ = "America/New_York";

export default defineConfig({
  plugins: [react()],
  test: {
    root: "page",
    environment: "jsdom",
    include: ["**/*.test.{ts,tsx}"],
    setupFiles: ["./test-setup.ts"],
  },
});
