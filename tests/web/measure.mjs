// Measures the browser build in headless chromium at 390x844 with software GL: download sizes
// (raw and gzip -9), time to the first game frame, frames per second on level 1 (one-second
// counts: the median of the 30 from the start of the attack, so the fighting is in it, and the
// median of those before it), where a frame's time goes (the engine's frame, the draw list, the
// GL calls, and the busy time of chromium's GPU and page threads from a 5 s trace taken in the
// fighting), and the memory the tab holds after some minutes of autoplay.
// Usage: node tests/web/measure.mjs [autoplay-minutes=10] [extra query for the page]
// Prints one JSON line. GARRISON_MEASURE_PAGE=empty|triangles measures the ceiling pages in
// tests/web/ceiling.html instead of the game.
import { createRequire } from "node:module";
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import url from "node:url";

const require = createRequire(import.meta.url);
const { chromium } = require("playwright-core");
const ROOT = path.resolve(process.env.GARRISON_WEB_ROOT);
const HERE = path.dirname(url.fileURLToPath(import.meta.url));
const minutes = Number(process.argv[2] || 10);
const extraQuery = process.argv[3] || "";
const ceiling = process.env.GARRISON_MEASURE_PAGE || "";

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };
const server = http.createServer((req, res) => {
  const rel = path.normalize(decodeURIComponent(new URL(req.url, "http://x").pathname)).replace(/^\/+/, "") || "index.html";
  // The ceiling page lives with the tests, not in the build.
  const file = rel === "ceiling.html" ? path.join(HERE, rel) : path.join(ROOT, rel);
  if (rel !== "ceiling.html" && (!file.startsWith(ROOT + path.sep) || !fs.existsSync(file))) return res.writeHead(404).end();
  res.writeHead(200, { "Content-Type": TYPES[path.extname(file)] || "application/octet-stream" });
  fs.createReadStream(file).pipe(res);
});
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const base = `http://127.0.0.1:${server.address().port}/`;

const median = (values) => {
  if (!values.length) return null;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

const browser = await chromium.launch({
  executablePath: process.env.GARRISON_CHROMIUM || "/usr/bin/chromium", headless: true,
  args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
         "--enable-precise-memory-info"],
});
const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
const page = await context.newPage();

// Busy milliseconds per second of chromium's GPU main thread and the page's main thread, from
// the top-level tasks of a trace of `seconds`.
async function threadBusy(seconds) {
  await browser.startTracing(page, { categories: ["toplevel", "__metadata"] });
  await page.waitForTimeout(seconds * 1000);
  const trace = JSON.parse((await browser.stopTracing()).toString());
  const events = trace.traceEvents || trace;
  const names = new Map();
  for (const e of events) if (e.ph === "M" && e.name === "thread_name") names.set(`${e.pid}:${e.tid}`, e.args.name);
  const busy = {};
  for (const e of events) {
    if (e.ph !== "X" || !e.dur) continue;
    if (e.name !== "ThreadControllerImpl::RunTask" && e.name !== "ThreadPool_RunTask") continue;
    const thread = names.get(`${e.pid}:${e.tid}`) || "";
    if (thread !== "CrGpuMain" && thread !== "CrRendererMain" && thread !== "VizCompositorThread") continue;
    busy[thread] = (busy[thread] || 0) + e.dur / 1000;
  }
  for (const k of Object.keys(busy)) busy[k] = Math.round(busy[k] / seconds);
  return busy;
}

if (ceiling) {
  await page.goto(`${base}ceiling.html?${ceiling}`);
  await page.waitForFunction(() => window.frames_ > 0, null, { timeout: 30000 });
  const counts = [];
  let last = await page.evaluate(() => window.frames_);
  for (let i = 0; i < 30; i++) {
    await page.waitForTimeout(1000);
    const now = await page.evaluate(() => window.frames_);
    counts.push(now - last);
    last = now;
  }
  const busy = await threadBusy(5);
  console.log(JSON.stringify({ page: ceiling, fpsMedian: median(counts), fpsSamples: counts, busyMsPerSecond: busy,
    info: await page.evaluate(() => window.info_) }));
  await browser.close();
  server.close();
  process.exit(0);
}

const sizes = {};
for (const f of ["garrison.wasm", "garrison.js", "garrison.data"]) {
  const bytes = fs.readFileSync(path.join(ROOT, f));
  sizes[f] = { bytes: bytes.length, gzip: zlib.gzipSync(bytes, { level: 9 }).length };
}
const state = () => page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._garrison_state_json())));
const stats = () => page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._garrison_frame_stats())));

await page.goto(base + "?autoplay=1" + (extraQuery ? "&" + extraQuery : ""));
await page.waitForFunction(() => window.Module && Module.garrisonFirstFrame, null, { timeout: 60000 });
const firstFrameMs = await page.evaluate(() => Module.garrisonFirstFrame);
const bootMs = (await page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._garrison_state_json())).bootMs));
await page.waitForFunction(() => window.Module && Module.calledRun &&
  JSON.parse(Module.UTF8ToString(Module._garrison_state_json())).game.gameState === 1, null, { timeout: 60000 });

// One-second counts through level 1: building up, then from the attack on. The 5 s trace is
// taken once the attack has run 5 s, and its seconds are left out of the counts.
const seconds = [];
let last = (await state()).frames;
await stats();
let attackAt = -1, traced = null;
const started = Date.now();
while (Date.now() - started < 240000) {
  await page.waitForTimeout(1000);
  const s = await state();
  const frame = await stats();
  const attacking = !!s.game.startAttack.attacking;
  if (attacking && attackAt < 0) attackAt = seconds.length;
  seconds.push({ fps: s.frames - last, attacking, level: s.recentLevel, ...frame });
  last = s.frames;
  if (attackAt >= 0 && !traced && seconds.length - attackAt >= 5) {
    traced = { ...(await threadBusy(5)), enemiesAlive: (await state()).game.enemiesAlive };
    await stats();
    last = (await state()).frames;
  }
  if (attackAt >= 0 && seconds.length - attackAt >= 30) break;
}
const before = attackAt < 0 ? seconds : seconds.slice(0, attackAt);
const fight = attackAt < 0 ? [] : seconds.slice(attackAt);
const phase = (list) => ({
  fpsMedian: median(list.map((s) => s.fps)),
  intervalMs: median(list.map((s) => s.intervalMs[0])),
  simMs: median(list.map((s) => s.simMs[0])), simMsP90: median(list.map((s) => s.simMs[1])),
  fillMs: median(list.map((s) => s.fillMs[0])), drawMs: median(list.map((s) => s.drawMs[0])),
});

const memory = async () => page.evaluate(() => ({
  wasmHeapBytes: Module.HEAP8.length,
  jsHeapUsedBytes: performance.memory ? performance.memory.usedJSHeapSize : null,
}));
const memoryAtStart = await memory();
const elapsed = (Date.now() - started) / 60000;
await page.waitForTimeout(Math.max(0, (minutes - elapsed) * 60000));
const memoryAfter = await memory();
const end = await state();

console.log(JSON.stringify({
  viewport: "390x844", query: extraQuery, fpsMedian: phase(fight).fpsMedian, firstFrameMs: Math.round(firstFrameMs),
  bootMs: Object.fromEntries(Object.entries(bootMs).map(([k, v]) => [k, Math.round(v)])), buildUp: phase(before), fighting: phase(fight), gpuTraceInFight: traced,
  fpsSamples: seconds.map((s) => (s.attacking ? "A" : "") + s.fps).join(" "), sizes,
  autoplayMinutes: minutes, memoryAtStart, memoryAfter, levelReached: end.recentLevel, gameSeconds: end.game.gameSeconds,
}));
await browser.close();
server.close();
