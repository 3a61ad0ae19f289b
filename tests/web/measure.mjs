// Measures the browser build in headless chromium at 390x844 with software GL: download sizes
// (raw and gzip -9), time to the first game frame, frames per second over 30 s of level 1 (the
// median of one-second counts), and the memory the tab holds after some minutes of autoplay.
// Usage: node tests/web/measure.mjs [autoplay-minutes=10]; prints one JSON line.
import { createRequire } from "node:module";
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

const require = createRequire(import.meta.url);
const { chromium } = require("playwright-core");
const ROOT = path.resolve(process.env.GARRISON_WEB_ROOT);
const minutes = Number(process.argv[2] || 10);

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };
const server = http.createServer((req, res) => {
  const rel = path.normalize(decodeURIComponent(new URL(req.url, "http://x").pathname)).replace(/^\/+/, "") || "index.html";
  const file = path.join(ROOT, rel);
  if (!file.startsWith(ROOT + path.sep) || !fs.existsSync(file)) return res.writeHead(404).end();
  res.writeHead(200, { "Content-Type": TYPES[path.extname(file)] || "application/octet-stream" });
  fs.createReadStream(file).pipe(res);
});
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const base = `http://127.0.0.1:${server.address().port}/`;

const sizes = {};
for (const f of ["garrison.wasm", "garrison.js", "garrison.data"]) {
  const bytes = fs.readFileSync(path.join(ROOT, f));
  sizes[f] = { bytes: bytes.length, gzip: zlib.gzipSync(bytes, { level: 9 }).length };
}

const browser = await chromium.launch({
  executablePath: process.env.GARRISON_CHROMIUM || "/usr/bin/chromium", headless: true,
  args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
         "--enable-precise-memory-info"],
});
const context = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
const page = await context.newPage();
const state = () => page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._garrison_state_json())));

await page.goto(base + "?autoplay=1");
await page.waitForFunction(() => window.Module && Module.garrisonFirstFrame, null, { timeout: 60000 });
const firstFrameMs = await page.evaluate(() => Module.garrisonFirstFrame);
await page.waitForFunction(() => window.Module && Module.calledRun &&
  JSON.parse(Module.UTF8ToString(Module._garrison_state_json())).game.gameState === 1, null, { timeout: 60000 });

const counts = [];
let last = (await state()).frames;
for (let i = 0; i < 30; i++) {
  await page.waitForTimeout(1000);
  const now = (await state()).frames;
  counts.push(now - last);
  last = now;
}
const sorted = [...counts].sort((a, b) => a - b);
const fpsMedian = sorted[Math.floor(sorted.length / 2)];

const memory = async () => page.evaluate(() => ({
  wasmHeapBytes: Module.HEAP8.length,
  jsHeapUsedBytes: performance.memory ? performance.memory.usedJSHeapSize : null,
}));
const memoryAtStart = await memory();
const cdp = await context.newCDPSession(page);
await page.waitForTimeout(Math.max(0, minutes * 60000 - 30000));
const memoryAfter = await memory();
const { metrics } = await cdp.send("Performance.getMetrics").catch(() => ({ metrics: [] }));
const end = await state();

console.log(JSON.stringify({
  viewport: "390x844", fpsMedian, fpsSamples: counts, firstFrameMs: Math.round(firstFrameMs), sizes,
  autoplayMinutes: minutes, memoryAtStart, memoryAfter,
  processJsHeapBytes: (metrics.find((m) => m.name === "JSHeapTotalSize") || {}).value ?? null,
  levelReached: end.recentLevel, gameSeconds: end.game.gameSeconds,
}));
await browser.close();
server.close();
