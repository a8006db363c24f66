// The whole game in headless Chromium, from the web build's folder served on 127.0.0.1:
//   1. a demo game on the smallest layout reaches the finish dialog and stores no result;
//   2. a game played as a player plays it (H for a hint, a press on each hinted tile) reaches the
//      finish dialog; the hinted tiles are drawn where the game's camera puts them, and after a
//      reload the layout's games-played count is one up: the storage kept it;
//   3. the promotion panel against a feed server on another loopback port: a good feed opens the
//      panel and its store link opens in a new context without opener, a reply that is no XML
//      and a store link that is no http(s) leave the panel shut and open nothing;
//   4. N after five pairs and the finish dialog's replay deal anew, and each deal finished counts
//      one game;
//   5.-7. the browser's storage full, refused in a sandboxed frame, and refused while playing:
//      the failed save is told on screen, the game goes on, and once storage is back a later save
//      is kept.
//   8. at rest the main menu and the paused play screen run (nearly) no animation frames and the
//      running play screen one a second, a key or tap after a rest acts at once, and the game
//      clock counts the time rested;
//   9. on a phone at 3x density a tap at the logged hint point takes the hinted tile.
// The game's debug log is the page's console; JADE_* query keys are its environment.
//   node game_test.mjs BUILD_DIR OUTPUT_DIR
import fs from "node:fs";
import path from "node:path";
import { launchBrowser, serve, consoleOf, checker, png, smallestLayout } from "./lib.mjs";

const buildDir = path.resolve(process.argv[2] || "build-web");
const outDir = path.resolve(process.argv[3] || "build-web-test");
fs.mkdirSync(outDir, { recursive: true });
const t = checker();
const step = (ms) => new Promise((r) => setTimeout(r, ms));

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
const layout = smallestLayout(buildDir);
const shape = `Shape${layout.n}`;
console.log(`layout ${shape}, ${layout.tiles} tiles; page ${site.base}, feed ${feed.base}`);

// `at`: another server's base (another origin); `before(page)`: runs before the page loads;
// `viewport` (else 1024x640 at density 1); `init`: a script run in the page before its own.
async function openGame(params, { at = site.base, before = null, viewport = null, init = null } = {}) {
  const page = await browser.newPage();
  if (before) await before(page);
  await page.setViewport(viewport || { width: 1024, height: 640, deviceScaleFactor: 1 });
  // What the game hands to window.open, kept instead of opening it.
  await page.evaluateOnNewDocument(() => {
    window.__opened = [];
    window.open = (...args) => { window.__opened.push(args); return null; };
  });
  if (init) await page.evaluateOnNewDocument(init);
  const log = consoleOf(page);
  const query = new URLSearchParams({ JADE_ADS: "none", JADE_LOG_BUTTONS: "1", ...params });
  await page.goto(`${at}/?${query}`);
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

// Logged positions are window coordinates, the page's CSS pixels from the canvas's top-left.
async function toPage(page, [x, y]) {
  const r = await page.evaluate(() => {
    const b = document.getElementById("canvas").getBoundingClientRect();
    return { left: b.left, top: b.top };
  });
  return [r.left + x, r.top + y];
}
async function press(page, point) {
  const [x, y] = await toPage(page, point);
  await page.mouse.click(x, y);
}

// The tiles on the board as the last "Board: ..." line has it.
function tilesNow(log) {
  const line = [...log.lines].reverse().find((l) => l.startsWith("Board: "));
  return line ? Number(/^Board: (\d+)/.exec(line)[1]) : 0;
}
// Takes up to `pairs` pairs by pressing the tiles of a hint each time; returns the tiles left.
async function playPairs(page, log, pairs = Infinity) {
  let left = tilesNow(log);
  for (let taken = 0, asks = 0; left > 0 && taken < pairs && asks < 3 * layout.tiles; asks++) {
    const seen = log.lines.length;
    await page.keyboard.press("h");
    const hint = await log.waitFor(/^Hint at: /, 5000, seen).catch(() => null);
    if (!hint) continue;  // a press during a shuffle or a flight: ask again
    const [a, b] = hint.slice(9).split(" ").map((p) => p.split(",").map(Number));
    await press(page, a);
    await press(page, b);
    if (await log.waitFor(new RegExp(`^Board: ${left - 2} tiles`), 5000, seen).catch(() => null)) taken++;
    left = tilesNow(log);
  }
  return left;
}
// The board dealt on the next play screen after line `from` (its empty board before the deal left
// out).
async function nextBoard(log, from) {
  const loaded = await log.waitFor(/^Scene loaded: GameScene/, 30000, from);
  return log.waitFor(/^Board: [1-9]\d* tiles, \d+ steps made/, 30000, log.lines.indexOf(loaded, from));
}
const dealtAnew = new RegExp(`^Board: ${layout.tiles} tiles, 0 steps made`);
const stepsNow = (log) => Number((/, (\d+) steps made/.exec([...log.lines].reverse().find((l) => l.startsWith("Board: ")) || "") || [0, -1])[1]);

// The storage layer's counters (web_storage.js).
const storageOf = (page) => page.evaluate(() => {
  const s = globalThis.jadeStorage;
  return s && { state: s.state, syncs: s.syncs, failures: s.failures, problem: s.problem || "", busy: s.pending || s.running };
});
// Waits until `test(storage)` holds (up to 10 s); the storage as it is then.
async function storageWhen(page, test) {
  await page.waitForFunction(`(${test})(globalThis.jadeStorage)`, { timeout: 10000 }).catch(() => {});
  return storageOf(page);
}
// The clock's rectangle in a "Board: ..." line, which still() leaves out.
function clockOf(line) {
  const m = /timer at (-?\d+),(-?\d+),(\d+),(\d+)/.exec(line || "");
  return m ? { x: +m[1], y: +m[2], w: +m[3], h: +m[4] } : null;
}

// Every animation-frame callback's start and every input event's time, on the page's clock.
const watchFrames = () => {
  const raf = window.requestAnimationFrame.bind(window);
  window.__frames = [];
  window.__inputs = [];
  window.requestAnimationFrame = (cb) => raf((t) => { window.__frames.push(performance.now()); cb(t); });
  for (const type of ["pointerdown", "touchstart", "keydown"])
    window.addEventListener(type, () => window.__inputs.push(performance.now()), true);
};
// Animation frames run over the next `ms`.
async function framesOver(page, ms) {
  const from = await page.evaluate(() => performance.now());
  await step(ms);
  return page.evaluate((a, b) => window.__frames.filter((f) => f >= a && f <= b).length, from, from + ms);
}
// From the last input event to the first animation frame after it, in ms (waits up to 1 s).
async function inputToFrame(page) {
  await page.waitForFunction(() => window.__frames.some((f) => f >= window.__inputs[window.__inputs.length - 1]),
                             { timeout: 1000 }).catch(() => {});
  return page.evaluate(() => {
    const at = window.__inputs[window.__inputs.length - 1];
    const frame = window.__frames.find((f) => f >= at);
    return frame === undefined ? Infinity : frame - at;
  });
}
// The clock of the saved game in progress, in seconds.
const savedTimer = (page, name) => page.evaluate((file) => {
  try {
    const m = /^timer (\S+)$/m.exec(new TextDecoder().decode(Module.FS.readFile(file)));
    return m ? Number(m[1]) : null;
  } catch (e) { return null; }
}, `/data/game-${name}.txt`);
// Asks for a hint (H) until one comes: [[x, y], [x, y]] in window coordinates, or null.
async function hintOf(page, log) {
  for (let tries = 0; tries < 20; tries++) {
    const seen = log.lines.length;
    await page.keyboard.press("h");
    const line = await log.waitFor(/^Hint at: /, 1000, seen).catch(() => null);
    if (line) return line.slice(9).split(" ").map((p) => p.split(",").map(Number));
  }
  return null;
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
    t.check(/[?&]os=web(&|$)/.test(feedHits[hits] || ""), "promo: the feed is told the platform is the web", feedHits[hits]);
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

  // 4. A new deal (N) and the finish dialog's replay drop the game left: neither brings back a
  //    position of it, and a finished deal is counted once.
  {
    const { page, log } = await openGame({ shape: String(layout.n) });
    const clock = clockOf(await log.waitFor(dealtAnew, 30000));
    await still(page, clock);
    const before = intOf(await readPreferences(page), `${shape}PLD`) || 0;
    t.check(await playPairs(page, log, 5) === layout.tiles - 10, "new deal: five pairs taken");
    await settled(page);
    let from = log.lines.length;
    await page.keyboard.press("n");
    await page.keyboard.press("y");  // five pairs are off the board: N asks first
    let board = await nextBoard(log, from);
    t.check(dealtAnew.test(board) && !log.lines.slice(from).some((l) => l.startsWith("Resumed")),
            "new deal: N deals anew", `${board} | ${log.lines.slice(from).filter((l) => l.startsWith("Resumed")).join(" | ")}`);

    await still(page, clock);
    t.check(await playPairs(page, log) === 0, "new deal: the new deal is played to its end");
    const dialog = await log.waitFor(/^Buttons \(GameScene\):.*ButtonReplay=/, 30000).catch(() => null);
    t.check(dialog !== null, "new deal: the finish dialog comes up");
    await settled(page);
    t.check(intOf(await readPreferences(page), `${shape}PLD`) === before + 1, "replay: the finished deal is counted");
    from = log.lines.length;
    await press(page, centre(buttons(log).ButtonReplay));
    board = await nextBoard(log, from);
    t.check(dealtAnew.test(board) && !log.lines.slice(from).some((l) => l.startsWith("Resumed")),
            "replay: the finish dialog's replay deals anew", board);
    await still(page, clock);
    t.check(await playPairs(page, log) === 0, "replay: the replayed deal is played to its end");
    await log.waitFor(/^Buttons \(GameScene\):.*ButtonReplay=/, 30000, from).catch(() => null);
    await settled(page);
    const counted = intOf(await readPreferences(page), `${shape}PLD`);
    t.check(counted === before + 2, "replay: two deals finished count two games", `before ${before}, after ${counted}`);
    await page.close();
  }

  // 5. The browser's storage full: the failed save is told on screen, the game goes on, every
  //    later save is tried, and one made once there is room again is kept. On an origin of its
  //    own whose quota is set before its first use: the browser takes a database's room left
  //    from a reckoning it keeps for half a minute while there was room, so a quota cut on an
  //    origin in use bites late.
  {
    const fresh = await serve(path.join(buildDir, "site"));
    let cdp;
    const quota = async (page, quotaSize) => {
      cdp = cdp || await page.createCDPSession();
      await cdp.send("Storage.overrideQuotaForOrigin", quotaSize ? { origin: fresh.base, quotaSize } : { origin: fresh.base });
    };
    const { page, log } = await openGame({ shape: String(layout.n) }, { at: fresh.base, before: (p) => quota(p, 1) });
    await still(page, clockOf(await log.waitFor(dealtAnew, 30000)));
    await playPairs(page, log, 1);
    const notice = await log.waitFor("Notice on screen: save_failed", 10000).catch(() => null);
    let st = await storageOf(page);
    t.check(notice !== null && st.state === 1 && st.failures > 0, "storage full: the failed save is told on screen",
            `${JSON.stringify(st)} ${log.lines.filter((l) => l.startsWith("Storage")).join(" | ")}`);
    await page.screenshot({ path: path.join(outDir, "storage-full.png") });
    t.check(await playPairs(page, log, 1) === layout.tiles - 4, "storage full: the game goes on");
    const failed = await storageWhen(page, `(s) => s.failures > ${st.failures}`);
    t.check(failed.failures > st.failures, "storage full: the next save is tried too", JSON.stringify(failed));
    await quota(page, 0);
    await playPairs(page, log, 1);
    st = await storageWhen(page, `(s) => s.syncs > ${failed.syncs} && !s.pending && !s.running`);
    t.check(st.syncs > failed.syncs && st.problem === "", "storage full: once there is room a later save is kept", JSON.stringify(st));
    const steps = stepsNow(log);
    const from = log.lines.length;
    await page.reload();
    const resumed = await log.waitFor(/^Resumed the saved game/, 30000, from).catch(() => null);
    t.check(resumed !== null && resumed.includes(`: ${steps} steps made`), "storage full: after a reload the game goes on from the last save",
            `${resumed} (${steps} steps made before)`);
    await page.close();
    await fresh.close();
  }

  // 6. Storage refused: the game in a frame sandboxed without allow-same-origin, whose origin is
  //    opaque and may keep nothing. The page's files are fetched from there as from another site.
  {
    const host = await serve(path.join(buildDir, "site"), {
      "/sandboxed": (req, res, url) => {
        res.writeHead(200, { "Content-Type": "text/html" });
        res.end(`<!doctype html><style>html, body { margin: 0; height: 100% } iframe { border: 0; display: block; width: 100%; height: 100% }</style>
<iframe sandbox="allow-scripts" src="/?${url.searchParams}"></iframe>`);
      },
    }, { "Access-Control-Allow-Origin": "*" });
    const page = await browser.newPage();
    await page.setViewport({ width: 1024, height: 640, deviceScaleFactor: 1 });
    const log = consoleOf(page);
    await page.goto(`${host.base}/sandboxed?${new URLSearchParams({ JADE_ADS: "none", JADE_LOG_BUTTONS: "1", shape: String(layout.n) })}`);
    const dealt = await log.waitFor(dealtAnew, 30000).catch(() => null);
    t.check(dealt !== null, "storage refused: the game starts in a sandboxed frame", log.lines.slice(-5).join(" | "));
    const frame = page.frames().find((f) => f !== page.mainFrame());
    const st = frame && await storageOf(frame);
    t.check(st && st.state === 2, "storage refused: the frame's storage is unavailable", JSON.stringify(st));
    const notice = await log.waitFor("Notice on screen: save_failed", 10000).catch(() => null);
    t.check(notice !== null, "storage refused: the failed save is told on screen");
    if (frame && dealt) {
      // The frame fills the page: its canvas pixels map to the page as the game page's do.
      await still(page, clockOf(dealt));
      await page.focus("iframe");
      const seen = log.lines.length;
      await page.keyboard.press("h");
      const hint = await log.waitFor(/^Hint at: /, 5000, seen).catch(() => null);
      for (const p of hint ? hint.slice(9).split(" ").map((q) => q.split(",").map(Number)) : []) {
        const [x, y] = await toPage(frame, p);
        await page.mouse.click(x, y);
      }
      const taken = await log.waitFor(`Board: ${layout.tiles - 2} tiles`, 10000, seen).catch(() => null);
      t.check(taken !== null, "storage refused: the game goes on");
    }
    t.check(!log.lines.some((l) => l.startsWith("PAGEERROR")), "storage refused: no page error",
            log.lines.filter((l) => l.startsWith("PAGEERROR")).join(" | "));
    await page.close();
    await host.close();
  }

  // 7. Storage refused while the game runs (the site's storage blocked in the browser), then
  //    allowed again: the failed save is told, the game goes on, and a later save is kept.
  {
    const { page, log } = await openGame({ shape: String(layout.n) });
    await still(page, clockOf(await log.waitFor(dealtAnew, 30000)));
    await playPairs(page, log, 1);
    let st = await storageWhen(page, (s) => s.syncs > 0 && !s.pending && !s.running);
    await page.evaluate(() => {
      const refuse = () => { throw new DOMException("The user denied permission to access the database.", "SecurityError"); };
      window.__allowed = { open: IDBFactory.prototype.open, transaction: IDBDatabase.prototype.transaction };
      IDBFactory.prototype.open = refuse;
      IDBDatabase.prototype.transaction = refuse;
    });
    const seen = log.lines.length;
    await playPairs(page, log, 1);
    const notice = await log.waitFor("Notice on screen: save_failed", 10000, seen).catch(() => null);
    const refused = await storageOf(page);
    t.check(notice !== null && refused.failures > st.failures, "storage refused: a save refused while playing is told on screen",
            JSON.stringify(refused));
    t.check(await playPairs(page, log, 1) === layout.tiles - 6, "storage refused: the game goes on while refused");
    await page.evaluate(() => {
      IDBFactory.prototype.open = window.__allowed.open;
      IDBDatabase.prototype.transaction = window.__allowed.transaction;
    });
    st = await storageOf(page);
    await playPairs(page, log, 1);
    st = await storageWhen(page, `(s) => s.syncs > ${st.syncs} && !s.pending && !s.running`);
    t.check(st.problem === "" && st.syncs > refused.syncs, "storage refused: allowed again, a later save is kept", JSON.stringify(st));
    const steps = stepsNow(log);
    const from = log.lines.length;
    await page.reload();
    const resumed = await log.waitFor(/^Resumed the saved game/, 30000, from).catch(() => null);
    t.check(resumed !== null && resumed.includes(`: ${steps} steps made`), "storage refused: after a reload the game goes on from the last save",
            `${resumed} (${steps} steps made before)`);
    await page.close();
  }

  // 8. At rest. The main menu waits for input only; its entrance is over once its buttons are
  // reported.
  {
    const { page, log } = await openGame({}, { init: watchFrames });
    const line = await log.waitFor(/^Buttons \(MainScene\):/, 30000);
    await step(300);
    const idle = await framesOver(page, 2000);
    t.check(idle <= 2, "rest: the main menu runs no animation frames at rest", `${idle} in 2 s`);
    const thumb = /Thumb0=(-?\d+),(-?\d+),(\d+),(\d+)/.exec(line);
    if (thumb) {
      const seen = log.lines.length;
      await press(page, centre({ x: +thumb[1], y: +thumb[2], w: +thumb[3], h: +thumb[4] }));
      const late = await inputToFrame(page);
      t.check(late < 100, "rest: a press on the resting main menu is taken in the next frame", `${late} ms`);
      t.check(await log.waitFor(/^Scene loaded: ShapesScene/, 5000, seen).then(() => true, () => false),
              "rest: the press on the main menu acts (the layout picker opens)");
    }
    await page.close();
  }
  // The play screen: its clock ticks once a second; paused, nothing changes.
  {
    const { page, log } = await openGame({ shape: String(layout.n) }, { init: watchFrames });
    // A new deal, or the game an earlier section left, taken up again.
    const first = await log.waitFor(/^Board: [1-9]\d* tiles/, 30000);
    const m = /timer at (-?\d+),(-?\d+),(\d+),(\d+)/.exec(first);
    await still(page, m ? { x: +m[1], y: +m[2], w: +m[3], h: +m[4] } : null);
    const ticking = await framesOver(page, 2000);
    t.check(ticking <= 6, "rest: the play screen runs only its clock's frames at rest", `${ticking} in 2 s`);
    // What those frames draw reaches the screen: the clock's picture changes every second.
    if (m) {
      const clip = { x: +m[1], y: +m[2], width: +m[3], height: +m[4] };
      const shots = [];
      for (let i = 0; i < 4; i++) {
        shots.push((await page.screenshot({ clip })).toString("base64"));
        await step(1200);
      }
      const same = shots.slice(1).filter((s, i) => s === shots[i]).length;
      t.check(same === 0, "rest: the resting play screen shows its clock ticking", `${same} of 3 seconds not shown`);
    }
    await page.keyboard.press("p");
    await step(500);
    const paused = await framesOver(page, 2000);
    t.check(paused <= 2, "rest: the paused play screen runs no animation frames", `${paused} in 2 s`);
    await page.keyboard.press("p");
    const asked = Date.now();
    const pair = await hintOf(page, log);
    t.check(pair !== null && Date.now() - asked < 500, "rest: a key after a rest acts at once", `${Date.now() - asked} ms to the hint`);
    // The clock over a rest: two pairs taken 3 s apart, the game's clock against the wall's.
    const take = async (p) => {
      const seen = log.lines.length;
      await press(page, p[0]);
      await press(page, p[1]);
      await log.waitFor(/^Board: \d+ tiles, [1-9]\d* steps made/, 5000, seen);
      return { at: Date.now(), timer: await savedTimer(page, shape) };
    };
    if (pair) {
      const a = await take(pair);
      await step(3000);
      const next = await hintOf(page, log);
      const b = next ? await take(next) : null;
      const game = b && a.timer !== null && b.timer !== null ? b.timer - a.timer : NaN;
      const wall = b ? (b.at - a.at) / 1000 : NaN;
      t.check(Math.abs(game - wall) < 0.3, "rest: the game clock counts the time rested",
              `clock ${game.toFixed(2)} s, wall ${wall.toFixed(2)} s`);
    }
    await page.close();
  }

  // 9. A phone at 3x density, played by taps: the logged hint points are where to tap.
  {
    const viewport = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
    const { page, log } = await openGame({ shape: String(layout.n) }, { viewport });
    // The game the rest test left is taken up again.
    const tiles = Number(/^Board: (\d+) tiles/.exec(await log.waitFor(/^Board: [1-9]\d* tiles/, 30000))[1]);
    await step(2500);  // the deal-in
    const pair = await hintOf(page, log);
    let taken = false;
    if (pair) {
      const seen = log.lines.length;
      for (const p of pair) {
        const [x, y] = await toPage(page, p);
        await page.touchscreen.tap(x, y);
      }
      taken = await log.waitFor(new RegExp(`^Board: ${tiles - 2} tiles`), 5000, seen).then(() => true, () => false);
    }
    t.check(taken, "phone: taps at the logged hint points at 3x density take the hinted pair", JSON.stringify(pair));
    await page.screenshot({ path: path.join(outDir, "phone-3x.png") });
    await page.close();
  }
} finally {
  await browser.close();
  await site.close();
  await feed.close();
}
console.log(t.failed ? `${t.failed} check(s) failed; pictures in ${outDir}` : `all game checks passed; pictures in ${outDir}`);
process.exit(t.failed ? 1 : 0);
