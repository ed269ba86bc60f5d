// Turns a suite's report into "<passed> <failed>", or totals every suite.
import { readFileSync, readdirSync, existsSync } from "node:fs";
import { join } from "node:path";

const [mode, file, rcText] = process.argv.slice(2);
const rc = Number(rcText ?? 0);

function fromVitest(path) {
  if (!existsSync(path)) return [0, 1];
  const report = JSON.parse(readFileSync(path, "utf8"));
  let failed = report.numFailedTests;
  // A suite that fails to load has no failed tests but must still count.
  failed += report.numFailedTestSuites > 0 && failed === 0 ? 1 : 0;
  return [report.numPassedTests, failed || (rc !== 0 ? 1 : 0)];
}

function fromJunit(path) {
  if (!existsSync(path)) return [0, 1];
  const xml = readFileSync(path, "utf8");
  const cases = [...xml.matchAll(/<testcase\b[^>]*?(\/>|>([\s\S]*?)<\/testcase>)/g)];
  const failed = cases.filter((c) => /<(failure|error)\b/.test(c[2] ?? "")).length;
  return [cases.length - failed, failed || (rc !== 0 ? 1 : 0)];
}

if (mode === "total") {
  let passed = 0;
  let failed = 0;
  for (const name of readdirSync(file)
    .filter((n) => n.endsWith(".count"))
    .sort()) {
    const [p, f] = readFileSync(join(file, name), "utf8").trim().split(/\s+/).map(Number);
    console.log(`${name.replace(/\.count$/, "").padEnd(14)} ${p} passed, ${f} failed`);
    passed += p;
    failed += f;
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed > 0 ? 1 : 0);
}
const [p, f] = mode === "vitest" ? fromVitest(file) : fromJunit(file);
console.log(`${p} ${f}`);
