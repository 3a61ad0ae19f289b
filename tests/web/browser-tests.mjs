// The game in a real browser: Debian's chromium, headless with software GL, a 390x844 touch
// phone. Each test gets a fresh browser profile (fresh IndexedDB) unless it says otherwise.
// Prints one line per test and ends with "N passed, M failed".
import { createRequire } from "node:module";
import http from "node:http";
import fs from "node:fs";
import path from "node:path";

const require = createRequire(import.meta.url);
const { chromium } = require("playwright-core");

const ROOT = process.env.GARRISON_WEB_ROOT;
const BROWSER = process.env.GARRISON_CHROMIUM || "/usr/bin/chromium";
const only = process.argv[2] ? new RegExp(process.argv[2]) : null;
const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 1, isMobile: true, hasTouch: true };

// A plain static server for build-web/www on the loopback address.
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream" };
function serve(root) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    const rel = path.normalize(decodeURIComponent(url.pathname)).replace(/^([/\\])+/, "") || "index.html";
    const file = path.join(root, rel);
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "Content-Type": TYPES[path.extname(file)] || "application/octet-stream" });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

async function launch() {
  return chromium.launch({
    executablePath: BROWSER,
    headless: true,
    args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
           "--autoplay-policy=no-user-gesture-required"],
  });
}

async function state(page) {
  return page.evaluate(() => (window.Module && Module.calledRun)
    ? JSON.parse(Module.UTF8ToString(Module._garrison_state_json())) : null);
}

async function waitFor(page, what, predicate, timeoutMs) {
  const until = Date.now() + timeoutMs;
  let last = null;
  while (Date.now() < until) {
    last = await state(page);
    if (last && predicate(last)) return last;
    await page.waitForTimeout(250);
  }
  throw new Error(`timed out waiting for ${what}; last state: ${JSON.stringify(last && { ...last, game: { ...last.game, zones: undefined, barracks: undefined } })}`);
}

async function message(page, id) {
  return page.evaluate((id) => { const e = document.getElementById(id); return e && !e.hidden ? e.textContent : ""; }, id);
}

function check(condition, text) { if (!condition) throw new Error(text); }

const tests = [];
// options: context options over PHONE's, for a test that needs another screen.
const test = (name, fn, options = {}) => tests.push({ name, fn, options });

test("the page loads into one portrait canvas and draws the game", async ({ context, base }) => {
  const page = await context.newPage();
  await page.goto(base);
  const s = await waitFor(page, "the first frames", (s) => s.frames > 30, 30000);
  const box = await page.evaluate(() => { const r = Module.canvas.getBoundingClientRect(); return [r.width, r.height, Module.canvas.width, Module.canvas.height]; });
  check(box[0] === 390 && box[1] === 844, `canvas ${box} does not fill the 390x844 viewport`);
  check(box[2] === 390 && box[3] === 844, `canvas backing store ${box.slice(2)} is not the viewport's pixels`);
  check(await message(page, "message") === "", `unexpected message: ${await message(page, "message")}`);
  check(await message(page, "loading") === "", "the loading note is still shown after the first frame");
  check(s.saving === true, "the save is not on persistent storage");
  // Something other than the clear colour: the scene or the loading bar was drawn. The picture
  // is taken as the page shows it (the GL buffer itself is gone once presented).
  const png = (await page.screenshot({ path: process.env.GARRISON_WEB_SHOT || undefined })).toString("base64");
  const colours = await page.evaluate(async (png) => {
    const img = new Image(); img.src = "data:image/png;base64," + png; await img.decode();
    const c = document.createElement("canvas"); c.width = 39; c.height = 84;
    const g = c.getContext("2d"); g.drawImage(img, 0, 0, 39, 84);
    const d = g.getImageData(0, 0, 39, 84).data; const seen = new Set();
    for (let i = 0; i < d.length; i += 4) seen.add((d[i] >> 4) * 256 + (d[i + 1] >> 4) * 16 + (d[i + 2] >> 4));
    return seen.size;
  }, png);
  check(colours > 8, `the canvas shows only ${colours} colours`);
});

// A 3x phone would otherwise fill nine times the pixels; multisampling cost a third of the frames.
test("on a 3x screen the canvas draws at CSS pixels, without multisampling", async ({ context, base }) => {
  const page = await context.newPage();
  await page.goto(base);
  await waitFor(page, "the first frames", (s) => s.frames > 10, 30000);
  const got = await page.evaluate(() => {
    const c = Module.canvas;
    const attributes = c.getContext("webgl2").getContextAttributes();  // the game's own context
    return { ratio: devicePixelRatio, css: [c.clientWidth, c.clientHeight], store: [c.width, c.height], antialias: attributes.antialias };
  });
  check(got.ratio === 3, `the page sees a pixel ratio of ${got.ratio}, not 3`);
  check(got.store[0] === got.css[0] && got.store[1] === got.css[1], `backing store ${got.store} for a CSS size of ${got.css}`);
  check(got.antialias === false, "the context multisamples");
}, { deviceScaleFactor: 3 });

test("autoplay wins level 1, and a reload keeps the level and the gold", async ({ context, base }) => {
  const page = await context.newPage();
  await page.goto(base + "?autoplay=1");
  const won = await waitFor(page, "the level-1 win", (s) => s.recentLevel >= 2, 400000);
  await page.waitForFunction(() => Module.garrisonSaved(), null, { timeout: 10000 });
  const saved = (await state(page)).prefs;
  check(saved.recentlevel >= 2, `saved level ${saved.recentlevel}`);
  await page.reload();
  const after = await waitFor(page, "the reloaded game", (s) => s.frames > 10 && s.game.gameState === 1, 30000);
  check(after.recentLevel === won.recentLevel, `level after reload ${after.recentLevel}, before ${won.recentLevel}`);
  for (const key of Object.keys(saved).filter((k) => k.startsWith("Gold_")))
    check(after.prefs[key] === saved[key], `${key} after reload ${after.prefs[key]}, before ${saved[key]}`);
  check(after.game.curLevel === won.recentLevel, `the reloaded game plays level ${after.game.curLevel}, not ${won.recentLevel}`);
});

test("a touch drag (or a mouse drag) steers the commander the way it points", async ({ context, base }) => {
  const page = await context.newPage();
  await page.goto(base);
  await waitFor(page, "play", (s) => s.game.gameState === 1 && s.commander, 30000);
  const cdp = await context.newCDPSession(page);
  const fingers = {
    touch: {
      down: (x, y) => cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y, id: 1 }] }),
      move: (x, y) => cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [{ x, y, id: 1 }] }),
      up: () => cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] }),
    },
    mouse: {
      down: async (x, y) => { await page.mouse.move(x, y); await page.mouse.down(); },
      move: (x, y) => page.mouse.move(x, y),
      up: () => page.mouse.up(),
    },
  };
  // Right is +x; up the screen is +z (north, toward the enemy base); left and down the reverse.
  const drags = [
    { input: "touch", dx: 80, dy: 0, axis: 0, sign: 1 },
    { input: "touch", dx: 0, dy: -80, axis: 2, sign: 1 },
    { input: "mouse", dx: 0, dy: 80, axis: 2, sign: -1 },
    { input: "touch", dx: -80, dy: 0, axis: 0, sign: -1 },
  ];
  for (const d of drags) {
    const f = fingers[d.input];
    const before = (await state(page)).commander;
    const x0 = 195, y0 = 600;
    await f.down(x0, y0);
    for (let i = 1; i <= 10; i++) { await f.move(x0 + d.dx * i / 10, y0 + d.dy * i / 10); await page.waitForTimeout(30); }
    await page.waitForTimeout(800);
    const held = (await state(page)).commander;
    await f.up();
    await page.waitForTimeout(200);
    const moved = (held[d.axis] - before[d.axis]) * d.sign;
    const across = Math.abs(held[2 - d.axis] - before[2 - d.axis]);
    const what = `${d.input} drag (${d.dx},${d.dy})`;
    check(moved > 0.5, `${what} moved the commander ${moved} the way it points (from ${before} to ${held})`);
    check(across < moved, `${what} moved him more across (${across}) than along (${moved})`);
  }
});

test("a second tab of the game is refused with a message", async ({ context, base }) => {
  const first = await context.newPage();
  await first.goto(base);
  await waitFor(first, "the first tab", (s) => s.frames > 5, 30000);
  const second = await context.newPage();
  await second.goto(base);
  await second.waitForFunction(() => !document.getElementById("message").hidden, null, { timeout: 10000 });
  const text = await message(second, "message");
  check(/already open in another tab/.test(text), `second tab says "${text}"`);
  check(await second.evaluate(() => !window.Module || !Module.calledRun), "the second tab started the game");
});

test("without WebGL2 the page says so in one sentence", async ({ context, base }) => {
  const page = await context.newPage();
  await page.addInitScript(() => {
    const real = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (type, ...rest) { return type === "webgl2" ? null : real.call(this, type, ...rest); };
  });
  await page.goto(base);
  await page.waitForFunction(() => !document.getElementById("message").hidden, null, { timeout: 10000 });
  check(await message(page, "message") === "This browser cannot run the game: it has no WebGL2.", `says "${await message(page, "message")}"`);
});

test("refused storage is said on the page and the game runs unsaved", async ({ context, base }) => {
  const page = await context.newPage();
  await page.addInitScript(() => {
    // What a browser that refuses storage looks like to the page: opening the database fails.
    indexedDB.open = function () { throw new DOMException("refused", "SecurityError"); };
  });
  await page.goto(base);
  const s = await waitFor(page, "frames without storage", (s) => s.frames > 30, 30000);
  check(s.saving === false, "the game claims to be saving");
  check(/will not be saved/.test(await message(page, "storage")), `storage note: "${await message(page, "storage")}"`);
  check(await message(page, "message") === "", `unexpected message: ${await message(page, "message")}`);
});

const server = await serve(path.resolve(ROOT));
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await launch();
let passed = 0, failed = 0;
for (const t of tests) {
  if (only && !only.test(t.name)) continue;
  const context = await browser.newContext({ ...PHONE, ...t.options });
  const errors = [];
  context.on("page", (p) => p.on("pageerror", (e) => errors.push(String(e))));
  const started = Date.now();
  try {
    await t.fn({ context, base });
    check(errors.length === 0, `page errors: ${errors.join("; ")}`);
    passed++;
    console.log(`ok    ${t.name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
  } catch (e) {
    failed++;
    console.log(`FAIL  ${t.name}: ${e.message}`);
  } finally {
    await context.close();
  }
}
await browser.close();
server.close();
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
