// The web build's figures, in the system's headless Chromium, the site (build-web/site) served by
// the web command's own server: the bytes of a first visit on the wire, navigation to the first
// drawn frame (unthrottled, with the CPU throttled 4x, and once on a 1.6 Mbit/s link), the
// main-thread time of a frame while the tiles fly in, the page's memory after a demo game, and at
// rest (the main menu, the play screen with its clock running) the main-thread time per 10 s and
// the renderer's memory on the play screen.
//
//   node tests/web/measure.mjs [build-web folder]     (JADE_WEB_RUNS: loads to take medians of)
import fs from "node:fs";
import net from "node:net";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { launchBrowser, serveSite, consoleOf } from "./lib.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(process.argv[2] || path.join(here, "../../build-web"));
const runs = Number(process.env.JADE_WEB_RUNS || 5);
const MB = 1024 * 1024;
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s.length ? s[Math.floor((s.length - 1) / 2)] : NaN; };
const quantile = (xs, q) => { const s = [...xs].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor(q * s.length))]; };

// A first visit's bytes on the wire, counted by a loopback proxy in front of the web command's own
// server (web/serve.py: brotli or gzip as the browser asks, and the caching headers), headers and
// all: the page, the code, the packs the first screen and the stored tile set need, the manifest
// and icons the browser asks for, and the service worker's install, until the network is quiet.
function countingProxy(target) {
  const counter = { bytes: 0, last: Date.now() };
  const sockets = new Set();
  const server = net.createServer((client) => {
    const upstream = net.connect(target, "127.0.0.1");
    for (const s of [client, upstream]) { sockets.add(s); s.on("close", () => sockets.delete(s)); s.on("error", () => {}); }
    client.pipe(upstream);
    upstream.on("data", (chunk) => { counter.bytes += chunk.length; counter.last = Date.now(); });
    upstream.pipe(client);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve({
    base: `http://127.0.0.1:${server.address().port}`, counter,
    close: () => { for (const s of sockets) s.destroy(); return new Promise((r) => server.close(r)); },
  })));
}
const quiet = async (counter, ms) => { while (Date.now() - counter.last < ms) await new Promise((r) => setTimeout(r, 100)); };

// Every animation frame's callback timed on the page itself, and each console line's time.
const probe = () => {
  const raf = window.requestAnimationFrame.bind(window);
  window.__frames = [];
  window.__lines = [];
  window.requestAnimationFrame = (cb) => raf((t) => {
    const start = performance.now();
    try { cb(t); } finally { window.__frames.push([start, performance.now() - start]); }
  });
  const log = console.log.bind(console);
  console.log = (...a) => { const at = performance.now(); for (const l of String(a[0]).split("\n")) window.__lines.push([at, l]); log(...a); };
};

// The largest renderer process's private and resident bytes (the game's tab).
async function rendererMemory(browser) {
  const session = await browser.target().createCDPSession();
  const { processInfo } = await session.send("SystemInfo.getProcessInfo");
  let rss = 0, own = 0;
  for (const p of processInfo.filter((p) => p.type === "renderer")) {
    try {
      const rollup = fs.readFileSync(`/proc/${p.id}/smaps_rollup`, "utf8");
      const kb = (field) => Number(new RegExp(`^${field}:\\s+(\\d+) kB`, "m").exec(rollup)[1]) * 1024;
      const priv = kb("Private_Clean") + kb("Private_Dirty");
      if (priv > own) { own = priv; rss = kb("Rss"); }
    } catch { /* gone */ }
  }
  await session.detach();
  return { own, rss };
}

// Main-thread time of the page over `ms` (the renderer's TaskDuration: script, style, layout,
// paint and the browser's own work on that thread), and the animation frames run meanwhile.
async function atRest(page, ms) {
  const session = await page.createCDPSession();
  await session.send("Performance.enable");
  const read = async () => {
    const { metrics } = await session.send("Performance.getMetrics");
    return Object.fromEntries(metrics.map((m) => [m.name, m.value]));
  };
  const frames = () => page.evaluate(() => window.__frames.length);
  const a = await read(), fa = await frames();
  await new Promise((r) => setTimeout(r, ms));
  const b = await read(), fb = await frames();
  await session.detach();
  return { task: (b.TaskDuration - a.TaskDuration) * 1000, script: (b.ScriptDuration - a.ScriptDuration) * 1000, frames: fb - fa };
}

const server = await serveSite(path.join(root, "site"));
const proxy = await countingProxy(server.port);
const browser = await launchBrowser();
try {
  // The first visit, in a browser context of its own (an empty cache).
  {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width: 1280, height: 800 });
    const log = consoleOf(page);
    const files = new Map();
    const cdp = await page.createCDPSession();
    await cdp.send("Network.enable");
    const urls = new Map();
    cdp.on("Network.requestWillBeSent", (e) => urls.set(e.requestId, e.request.url));
    cdp.on("Network.loadingFinished", (e) => {
      const url = (urls.get(e.requestId) || "").replace(proxy.base + "/", "");
      if (!url.startsWith("blob:")) files.set(url || "(page)", (files.get(url) || 0) + e.encodedDataLength);
    });
    const before = proxy.counter.bytes;
    await page.goto(`${proxy.base}/`);
    await log.waitFor(/First frame on screen \d+ ms/, 60000);
    await page.waitForFunction(() => window.jadeOffline && window.jadeOffline.ready, { timeout: 30000 }).catch(() => {});
    await quiet(proxy.counter, 2000);
    const bytes = proxy.counter.bytes - before;
    const list = [...files].sort((a, b) => b[1] - a[1]).map(([f, n]) => `${f.replace(/\.[0-9a-f]{12}\./, ".")} ${(n / MB).toFixed(3)}`);
    console.log(`first visit on the wire: ${(bytes / MB).toFixed(2)} MB (${bytes} bytes, all responses with headers, ` +
                `the service worker's too)  [page's requests, MB: ${list.join(", ")}]`);
    await context.close();
  }

  // Navigation to the first drawn frame: the game logs performance.now() at its first present.
  // Each load a first visit (a fresh context); `throttle` slows the CPU, `network` the link.
  const firstFrame = async (throttle, network) => {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width: 1280, height: 800 });
    const cdp = await page.createCDPSession();
    if (throttle > 1) await cdp.send("Emulation.setCPUThrottlingRate", { rate: throttle });
    if (network) {
      await cdp.send("Network.enable");
      await cdp.send("Network.emulateNetworkConditions", { offline: false, latency: network.latency,
                     downloadThroughput: network.bytesPerSecond, uploadThroughput: network.bytesPerSecond });
    }
    const log = consoleOf(page);
    await page.goto(`${server.base}/`);
    const line = await log.waitFor(/First frame on screen \d+ ms/, 120000);
    await context.close();
    return Number(/First frame on screen (\d+) ms/.exec(line)[1]);
  };
  for (const throttle of [1, 4]) {
    const firsts = [];
    for (let i = 0; i < runs; i++) firsts.push(await firstFrame(throttle, null));
    console.log(`navigation to first frame${throttle > 1 ? `, CPU throttled ${throttle}x` : ""}: median ${median(firsts)} ms ` +
                `of ${runs} loads [${firsts.join(", ")}]`);
  }
  const slow = await firstFrame(1, { latency: 150, bytesPerSecond: 1.6e6 / 8 });
  console.log(`navigation to first frame on a 1.6 Mbit/s link with 150 ms latency: ${slow} ms`);

  // Frames while the tiles fly in (they start half a second after the layout is read), then a
  // whole demo game and the memory once its finish dialog is up.
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  await page.evaluateOnNewDocument(probe);
  const log = consoleOf(page);
  await page.goto(`${server.base}/?shape=0&demo=1&JADE_DEMO_PACE=0.05`);
  await log.waitFor("Shapes/Shape0", 30000);
  await new Promise((r) => setTimeout(r, 3000));
  const { frames, lines } = await page.evaluate(() => ({ frames: window.__frames, lines: window.__lines }));
  const layoutAt = lines.find(([, t]) => t === "Shapes/Shape0")[0];
  const flying = frames.filter(([t]) => t >= layoutAt + 500 && t <= layoutAt + 2000).map(([, d]) => d);
  console.log(`frame while the tiles fly: median ${median(flying).toFixed(2)} ms, 95th percentile ` +
              `${quantile(flying, 0.95).toFixed(2)} ms, longest ${Math.max(...flying).toFixed(2)} ms ` +
              `of main-thread time over ${flying.length} frames`);

  // The same with the CPU throttled 4x, as a slower phone: the deal-in's frames, then a shuffle's
  // (S, once the tiles have landed), in a context of its own.
  {
    const context = await browser.createBrowserContext();
    const slow = await context.newPage();
    await slow.setViewport({ width: 1280, height: 800 });
    await slow.evaluateOnNewDocument(probe);
    const cdp = await slow.createCDPSession();
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: 4 });
    const slowLog = consoleOf(slow);
    await slow.goto(`${server.base}/?shape=0&JADE_ADS=none&JADE_LOG_BUTTONS=1`);
    await slowLog.waitFor("Shapes/Shape0", 60000);
    await slowLog.waitFor(/^Buttons \(GameScene\):/, 30000);
    // S only once the deal-in's window is over, so that no frame counts for both.
    await slow.waitForFunction(() => {
      const read = window.__lines.find(([, t]) => t === "Shapes/Shape0");
      return read && performance.now() > read[0] + 2500;
    }, { timeout: 30000 });
    const pressed = await slow.evaluate(() => performance.now());
    const seen = slowLog.lines.length;
    await slow.keyboard.press("s");
    const shuffled = await slowLog.waitFor(/^Board: \d+ tiles/, 5000, seen).then(() => true, () => false);
    await new Promise((r) => setTimeout(r, 2500));
    const got = await slow.evaluate(() => ({ frames: window.__frames, lines: window.__lines }));
    const readAt = got.lines.find(([, t]) => t === "Shapes/Shape0")[0];
    const dealing = got.frames.filter(([t]) => t >= readAt + 500 && t <= readAt + 2000).map(([, d]) => d);
    const shuffling = got.frames.filter(([t]) => t >= pressed && t <= pressed + 2000).map(([, d]) => d);
    for (const [what, xs] of [["the tiles fly in", dealing], [shuffled ? "a shuffle runs" : "S was pressed (no shuffle seen)", shuffling]])
      console.log(`frame while ${what}, CPU throttled 4x: median ${median(xs).toFixed(2)} ms, 95th percentile ` +
                  `${quantile(xs, 0.95).toFixed(2)} ms, longest ${Math.max(...xs).toFixed(2)} ms over ${xs.length} frames`);
    await context.close();
  }

  await log.waitFor("Demo: finish dialog on screen", 600000);
  const session = await page.createCDPSession();
  await session.send("HeapProfiler.collectGarbage");
  await session.send("Performance.enable");
  const { metrics } = await session.send("Performance.getMetrics");
  const metric = (name) => (metrics.find((m) => m.name === name) || { value: 0 }).value;
  const wasm = await page.evaluate(() => (window.Module && Module.HEAP8 ? Module.HEAP8.length : 0));
  // Private memory is the tab's own (what the browser's task manager calls its footprint); the
  // resident figure also counts the browser's shared code and fonts.
  const { own, rss } = await rendererMemory(browser);
  console.log(`memory after a game: renderer ${(own / MB).toFixed(1)} MB private, ${(rss / MB).toFixed(1)} MB resident; JS heap ` +
              `${(metric("JSHeapUsedSize") / MB).toFixed(1)} MB used of ${(metric("JSHeapTotalSize") / MB).toFixed(1)} MB; ` +
              `wasm memory ${(wasm / MB).toFixed(1)} MB`);
  await context.close();

  // At rest, 10 s each, medians of the runs: the main menu once its entrance is over, the play
  // screen (the default layout) once its tiles have landed, its clock running; with the sound
  // off, as browsers keep it until the first press (the desktop's figures are without a sound
  // card), and with the music playing; then the renderer's memory on that play screen.
  const silent = await launchBrowser({ sound: false });
  try {
    for (const [label, b] of [["no sound", silent], ["music playing", browser]]) {
      const rest = { menu: [], play: [], own: [], rss: [] };
      for (let i = 0; i < runs; i++) {
        for (const [name, query, settle] of [["menu", "", 3000], ["play", "?shape=0", 4000]]) {
          const context = await b.createBrowserContext();
          const page = await context.newPage();
          await page.setViewport({ width: 1280, height: 800 });
          await page.evaluateOnNewDocument(probe);
          const log = consoleOf(page);
          await page.goto(`${server.base}/${query}`);
          await log.waitFor(/First frame on screen \d+ ms/, 30000);
          await new Promise((r) => setTimeout(r, settle));
          rest[name].push(await atRest(page, 10000));
          if (name === "play") {
            const { own, rss } = await rendererMemory(b);
            rest.own.push(own);
            rest.rss.push(rss);
          }
          await context.close();
        }
      }
      for (const name of ["menu", "play"]) {
        const xs = rest[name];
        console.log(`at rest, ${name === "menu" ? "main menu" : "play screen"}, ${label}: main-thread time ` +
                    `${median(xs.map((x) => x.task)).toFixed(1)} ms per 10 s [${xs.map((x) => x.task.toFixed(1)).join(", ")}], ` +
                    `script ${median(xs.map((x) => x.script)).toFixed(1)} ms, ${median(xs.map((x) => x.frames))} animation frames`);
      }
      console.log(`memory on the play screen, ${label}: renderer ${(median(rest.own) / MB).toFixed(1)} MB private ` +
                  `[${rest.own.map((x) => (x / MB).toFixed(1)).join(", ")}], ${(median(rest.rss) / MB).toFixed(1)} MB resident`);
    }
  } finally {
    await silent.close();
  }
} finally {
  await browser.close();
  await proxy.close();
  await server.close();
}
