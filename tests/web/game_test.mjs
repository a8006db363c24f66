// The whole game in headless Chromium, from the web build's folder served on 127.0.0.1:
//   1. a demo game on the smallest layout reaches the finish dialog and stores no result;
//   2. a game played as a player plays it (H for a hint, a press on each hinted tile) reaches the
//      finish dialog; the hinted tiles are drawn where the game's camera puts them, and after a
//      reload the layout's games-played count is one up: the storage kept it;
//   3. the promotion panel against a feed server on another loopback port: a good feed opens the
//      panel and its store link opens in a new context without opener, a reply that is no XML
//      and a store link that is no http(s) leave the panel shut and open nothing.
// The game's debug log is the page's console; JADE_* query keys are its environment.
//   node game_test.mjs BUILD_DIR OUTPUT_DIR
import fs from "node:fs";
import path from "node:path";
import { launchBrowser, serve, consoleOf, checker, png } from "./lib.mjs";

const buildDir = path.resolve(process.argv[2] || "build-web");
const outDir = path.resolve(process.argv[3] || "build-web-test");
fs.mkdirSync(outDir, { recursive: true });
const t = checker();
const step = (ms) => new Promise((r) => setTimeout(r, ms));

// The layout with the fewest tiles, as the desktop end-to-end tests pick it.
function smallestLayout() {
  let best = null;
  const shapes = path.join(buildDir, "assets", "Shapes");
  for (const name of fs.readdirSync(shapes)) {
    const m = /^Shape(\d+)\.xml$/.exec(name);
    if (!m) continue;
    const tiles = (fs.readFileSync(path.join(shapes, name), "latin1").match(/<tile /g) || []).length;
    const n = Number(m[1]);
    if (!best || tiles < best.tiles || (tiles === best.tiles && n < best.n)) best = { n, tiles };
  }
  return best;
}

// The preferences file as the game writes it: a header, records, a count and a checksum.
function fnv1a(text) {
  let h = 0x811c9dc5;
  for (const b of Buffer.from(text, "utf8")) h = Math.imul(h ^ b, 16777619) >>> 0;
  return h.toString(16).padStart(8, "0");
}
function preferencesFile(ints) {
  let text = "jade-prefs 1\n";
  const keys = Object.keys(ints).sort();
  for (const k of keys) text += `i ${k} ${ints[k]}\n`;
  return text + `end ${keys.length} ${fnv1a(text)}\n`;
}
function intOf(prefs, key) {
  const m = new RegExp(`^i ${key} (-?\\d+)$`, "m").exec(prefs || "");
  return m ? Number(m[1]) : null;
}

// The feed server, on an origin of its own as a real one is: it must allow the page to read it.
const STORE = "https://store.example/apps/jade-solitaire";
const feedHits = [];
let feed;
const cors = { "Access-Control-Allow-Origin": "*" };
const record = (clickURL) => `<?xml version="1.0" encoding="utf-8"?>
<promo><record clickURL="${clickURL}" imageURL="${feed.base}/files/image.png" iconURL="${feed.base}/files/icon.png"
  title="Jade Solitaire" statsURL="${feed.base}/stats?app=jade-solitaire" description="Patience with the jade tiles."
  animateImage="false" animateButton="false" storeButton="true"/></promo>`;
feed = await serve(outDir, {
  "/feed-good": (req, res) => { feedHits.push(req.url); res.writeHead(200, { "Content-Type": "text/xml", ...cors }); res.end(record(STORE)); },
  "/feed-not-xml": (req, res) => { feedHits.push(req.url); res.writeHead(200, { "Content-Type": "text/html", ...cors }); res.end("<html><body>Service unavailable</body"); },
  "/feed-bad-link": (req, res) => { feedHits.push(req.url); res.writeHead(200, { "Content-Type": "text/xml", ...cors }); res.end(record("javascript:alert(1)")); },
  "/files/image.png": (req, res) => { res.writeHead(200, { "Content-Type": "image/png", ...cors }); res.end(png(760, 285, [40, 120, 90])); },
  "/files/icon.png": (req, res) => { res.writeHead(200, { "Content-Type": "image/png", ...cors }); res.end(png(140, 140, [200, 60, 60])); },
  "/stats": (req, res) => { feedHits.push(req.url); res.writeHead(200, { "Content-Type": "text/plain", ...cors }); res.end("ok"); },
});
const site = await serve(path.join(buildDir, "site"), {
  "/blank": (req, res) => { res.writeHead(200, { "Content-Type": "text/html" }); res.end("<!doctype html><title>blank</title>"); },
});
const browser = await launchBrowser();
const layout = smallestLayout();
const shape = `Shape${layout.n}`;
console.log(`layout ${shape}, ${layout.tiles} tiles; page ${site.base}, feed ${feed.base}`);

async function openGame(params) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 640, deviceScaleFactor: 1 });
  // What the game hands to window.open, kept instead of opening it.
  await page.evaluateOnNewDocument(() => {
    window.__opened = [];
    window.open = (...args) => { window.__opened.push(args); return null; };
  });
  const log = consoleOf(page);
  const query = new URLSearchParams({ JADE_ADS: "none", JADE_LOG_BUTTONS: "1", ...params });
  await page.goto(`${site.base}/?${query}`);
  return { page, log };
}

// Every change of the data folder has reached IndexedDB.
async function settled(page) {
  await page.waitForFunction(() => globalThis.jadeStorage && globalThis.jadeStorage.state === 1 &&
                             !globalThis.jadeStorage.pending && !globalThis.jadeStorage.running, { timeout: 20000 });
}
const readPreferences = (page) => page.evaluate(() => {
  try { return new TextDecoder().decode(Module.FS.readFile("/data/preferences.txt")); } catch (e) { return null; }
});

// Replaces the kept preferences, the game closed: from a page of the same origin, straight into
// the IndexedDB store the data folder lives in.
async function keepPreferences(ints) {
  const page = await browser.newPage();
  await page.goto(`${site.base}/blank`);
  await page.evaluate((text) => new Promise((resolve, reject) => {
    const open = indexedDB.open("/data", 21);
    open.onupgradeneeded = () => {
      const store = open.result.createObjectStore("FILE_DATA");
      store.createIndex("timestamp", "timestamp", { unique: false });
    };
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const tx = open.result.transaction(["FILE_DATA"], "readwrite");
      tx.objectStore("FILE_DATA").put({ timestamp: new Date(), mode: 0o100644, contents: new TextEncoder().encode(text) },
                                      "/data/preferences.txt");
      tx.oncomplete = () => { open.result.close(); resolve(); };
      tx.onerror = () => reject(tx.error);
    };
  }), preferencesFile(ints));
  await page.close();
}

// The last "Buttons (GameScene): name=x,y,w,h ..." line as { name: {x, y, w, h} }.
function buttons(log) {
  const line = [...log.lines].reverse().find((l) => l.startsWith("Buttons (GameScene):"));
  const out = {};
  for (const m of (line || "").matchAll(/(\w+)=(-?\d+),(-?\d+),(\d+),(\d+)/g))
    out[m[1]] = { x: +m[2], y: +m[3], w: +m[4], h: +m[5] };
  return out;
}
const centre = (b) => [b.x + b.w / 2, b.y + b.h / 2];

// Pixels of a screenshot, read back in the page itself (no image library needed here).
async function pixelsAt(page, png, points) {
  return page.evaluate(async (data, pts) => {
    const img = new Image();
    img.src = `data:image/png;base64,${data}`;
    await img.decode();
    const c = document.createElement("canvas");
    c.width = img.width; c.height = img.height;
    const g = c.getContext("2d");
    g.drawImage(img, 0, 0);
    return pts.map(([x, y]) => Array.from(g.getImageData(Math.round(x), Math.round(y), 1, 1).data.slice(0, 3)));
  }, png.toString("base64"), points);
}
// Waits until the picture holds still (the deal-in flights are over): two samplings of a grid of
// points, a quarter of a second apart, the same, leaving out the clock, which ticks.
async function still(page, clock) {
  const points = [];
  for (let y = 8; y < 640; y += 24)
    for (let x = 8; x < 1024; x += 24)
      if (!clock || x < clock.x - 8 || x > clock.x + clock.w + 8 || y < clock.y - 8 || y > clock.y + clock.h + 8)
        points.push([x, y]);
  let last = "";
  for (let i = 0; i < 80; i++) {
    const now = JSON.stringify(await pixelsAt(page, await page.screenshot(), points));
    if (now === last) return true;
    last = now;
    await step(250);
  }
  return false;
}

// Engine screen pixels are the canvas's pixels; the page maps them to CSS pixels.
async function toPage(page, [x, y]) {
  const r = await page.evaluate(() => {
    const c = document.getElementById("canvas");
    const b = c.getBoundingClientRect();
    return { left: b.left, top: b.top, sx: b.width / c.width, sy: b.height / c.height };
  });
  return [r.left + x * r.sx, r.top + y * r.sy];
}
async function press(page, point) {
  const [x, y] = await toPage(page, point);
  await page.mouse.click(x, y);
}

try {
  // 1. The demo game.
  {
    const { page, log } = await openGame({ shape: String(layout.n), demo: "1", JADE_DEMO_PACE: "0.05" });
    await log.waitFor("Demo: finish dialog on screen", 120000);
    await step(600);
    await page.screenshot({ path: path.join(outDir, "demo-finish.png") });
    await settled(page);
    const prefs = await readPreferences(page);
    t.check(intOf(prefs, `${shape}PLD`) === null && intOf(prefs, `${shape}BST`) === null,
            "demo: the attract mode stores no result", prefs);
    await page.close();
  }

  // 2. A game played with hints and presses.
  {
    let { page, log } = await openGame({ shape: String(layout.n) });
    const board = /^Board: (\d+) tiles, (\d+) steps made/;
    const first = await log.waitFor(new RegExp(`^Board: ${layout.tiles} tiles, 0 steps made`), 30000);
    const m = /timer at (-?\d+),(-?\d+),(\d+),(\d+)/.exec(first);
    const clock = m ? { x: +m[1], y: +m[2], w: +m[3], h: +m[4] } : null;
    t.check(await still(page, clock), "game: the dealt board comes to rest");
    const before = intOf(await readPreferences(page), `${shape}PLD`) || 0;
    let left = layout.tiles, hints = 0, checkedShot = false;
    while (left > 0 && hints < layout.tiles) {
      const seen = log.lines.length;
      await page.keyboard.press("h");
      hints++;
      let hint;
      for (let wait = 0; wait < 100 && !hint; wait++) {
        hint = log.lines.slice(seen).find((l) => l.startsWith("Hint at: "));
        if (!hint) await step(50);
      }
      if (!hint) continue;  // a press during a shuffle or a flight: ask again
      const [a, b] = hint.slice(9).split(" ").map((p) => p.split(",").map(Number));
      if (!checkedShot) {
        // The felt is one green (a slight vignette); a tile, face, art or slab, hinted or not, is
        // something else. Around each hinted tile's press point nearly all of the picture must be
        // tile, and the window's corners felt.
        const shot = await page.screenshot({ path: path.join(outDir, "board-hint.png") });
        const corner = await pixelsAt(page, shot, [[2, 2], [1021, 2], [2, 637], [1021, 637]]);
        const felt = corner[0];
        const isFelt = (q) => Math.abs(q[0] - felt[0]) + Math.abs(q[1] - felt[1]) + Math.abs(q[2] - felt[2]) <= 40;
        t.check(corner.every(isFelt), "game: the window's corners show the felt", JSON.stringify(corner));
        const around = (p) => {
          const out = [];
          for (let dy = -12; dy <= 12; dy += 4) for (let dx = -12; dx <= 12; dx += 4) out.push([p[0] + dx, p[1] + dy]);
          return out;
        };
        for (const p of [a, b]) {
          const px = await pixelsAt(page, shot, around(p));
          const tile = px.filter((q) => !isFelt(q)).length;
          t.check(p[0] >= 0 && p[1] >= 0 && p[0] < 1024 && p[1] < 640 && tile >= 0.8 * px.length,
                  `game: a hinted tile is drawn where the camera puts it (${p})`, `${hint}: ${tile} of ${px.length} tile pixels`);
        }
        checkedShot = true;
      }
      await press(page, a);
      await press(page, b);
      const after = await log.waitFor(new RegExp(`^Board: ${left - 2} tiles`), 10000).catch(() => null);
      if (after) left -= 2;
    }
    t.check(left === 0, "game: every pair taken by pressing the hinted tiles", `${left} tiles left`);
    await log.waitFor(/^Buttons \(GameScene\):.*ButtonContinue=/, 30000);
    await page.screenshot({ path: path.join(outDir, "game-finish.png") });
    await settled(page);
    t.check(intOf(await readPreferences(page), `${shape}PLD`) === before + 1, "game: the finished game is counted");

    const reloads = log.lines.length;
    await page.reload();
    await page.waitForFunction(() => globalThis.jadeStorage && globalThis.jadeStorage.state === 1, { timeout: 30000 });
    await log.waitFor(/^Scene loaded: GameScene/, 30000, reloads);
    const kept = intOf(await readPreferences(page), `${shape}PLD`);
    t.check(kept === before + 1, "game: after a reload the games-played count is one up",
            `before ${before}, after the reload ${kept}`);

    // A second tab while this one plays: it must not start on the same results.
    const second = await openGame({ shape: String(layout.n) });
    const told = await second.log.waitFor(/is already running with the data folder/, 20000).catch(() => null);
    t.check(told !== null, "game: a second tab does not start on the same data folder", second.log.lines.slice(-5).join(" | "));
    t.check(!second.log.lines.some((l) => l.startsWith("Scene loaded:")), "game: the second tab loads no scene");
    await second.page.close();
    await page.close();
  }

  // 3. The promotion panel, opened by the schedule at the next start.
  const promo = async (name) => {
    await keepPreferences({ AdsCounter: 8 });
    const hits = feedHits.length;
    const game = await openGame({ shape: String(layout.n), JADE_PROMO_FEED: `${feed.base}/feed-${name}` });
    await game.log.waitFor(/^PROMO URL: /, 30000);
    return { ...game, hits };
  };
  {
    const { page, log, hits } = await promo("good");
    const line = await log.waitFor(/^Buttons \(GameScene\):.*PromoDownload=/, 30000).catch(() => null);
    t.check(line !== null, "promo: a good feed opens the panel", log.lines.filter((l) => l.startsWith("PROMO")).join(" | "));
    t.check(/[?&]pid=/.test(feedHits[hits] || ""), "promo: the feed is asked with the app's query", feedHits[hits]);
    if (line) {
      await press(page, centre(buttons(log).PromoDownload));
      await page.waitForFunction(() => window.__opened.length > 0, { timeout: 10000 }).catch(() => {});
      const opened = await page.evaluate(() => window.__opened);
      t.check(JSON.stringify(opened) === JSON.stringify([[STORE, "_blank", "noopener,noreferrer"]]),
              "promo: the store link opens in a new context without opener", JSON.stringify(opened));
      t.check(feedHits.slice(hits).some((h) => h.startsWith("/stats")), "promo: the click is reported");
    }
    await page.screenshot({ path: path.join(outDir, "promo.png") });
    await page.close();
  }
  {
    const { page, log } = await promo("not-xml");
    const line = await log.waitFor(/^PROMO xml exception/, 20000).catch(() => null);
    t.check(line !== null, "promo: a reply that is no XML is logged", log.lines.filter((l) => l.startsWith("PROMO")).join(" | "));
    await log.waitFor(/^Board: \d+ tiles/, 20000);
    await step(1500);
    t.check(!("PromoDownload" in buttons(log)), "promo: a reply that is no XML leaves the panel shut");
    await page.close();
  }
  {
    const { page, log } = await promo("bad-link");
    const refused = await log.waitFor("PROMO: store link refused: javascript:alert(1)", 20000).catch(() => null);
    t.check(refused !== null, "promo: a store link that is no http(s) is refused",
            log.lines.filter((l) => l.startsWith("PROMO")).join(" | "));
    await log.waitFor(/^Board: \d+ tiles/, 20000);
    await step(1500);
    t.check(!("PromoDownload" in buttons(log)), "promo: a refused store link leaves the panel shut");
    t.check((await page.evaluate(() => window.__opened.length)) === 0, "promo: nothing is opened");
    await page.close();
  }
} finally {
  await browser.close();
  await site.close();
  await feed.close();
}
console.log(t.failed ? `${t.failed} check(s) failed; pictures in ${outDir}` : `all game checks passed; pictures in ${outDir}`);
process.exit(t.failed ? 1 : 0);
