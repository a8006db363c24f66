// The site the web command builds and serves (build-web/site, web/serve.py), in headless Chromium:
//   1. the folder holds only the page's files, and nothing of the build tree can be fetched;
//   2. the server sends each file brotli- or gzip-compressed as the browser asks, with its type and
//      caching headers, and answers an unchanged file's revalidation with a 304;
//   3. the loading bar counts every byte of the first load: the code, the module and the data;
//   4. the page can be installed: a manifest with a name, a theme colour and the icons, a favicon,
//      and a full-screen control of a thumb's size where the browser allows full screen;
//   5. picking another tile set fetches it, and the next board shows it;
//   6. after a first visit, a reload without a network starts the game and plays a pair;
//   7. once installed, every pack is fetched and kept, for offline play as a whole.
//   node site_test.mjs SITE_DIR OUTPUT_DIR      (JADE_SITE_SERVER: another server, see lib.mjs)
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import zlib from "node:zlib";
import { launchBrowser, serveSite, consoleOf, checker } from "./lib.mjs";

const siteDir = path.resolve(process.argv[2] || "build-web/site");
const outDir = path.resolve(process.argv[3] || "build-web-test");
fs.mkdirSync(outDir, { recursive: true });
const t = checker();
const step = (ms) => new Promise((r) => setTimeout(r, ms));
const MB = 1048576;

function walk(dir, base = dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const file = path.join(dir, e.name);
    return e.isDirectory() ? walk(file, base) : [path.relative(base, file).split(path.sep).join("/")];
  });
}

function get(base, file, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(`${base}/${file}`, { headers }, (res) => {
      const chunks = [];
      res.on("data", (c) => chunks.push(c));
      res.on("end", () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    }).on("error", reject);
  });
}
const decode = (r) => (r.headers["content-encoding"] === "br" ? zlib.brotliDecompressSync(r.body)
                      : r.headers["content-encoding"] === "gzip" ? zlib.gunzipSync(r.body) : r.body);

// Width and height from a PNG's header.
const pngSize = (b) => (b.length > 24 && b.readUInt32BE(12) === 0x49484452 ? [b.readUInt32BE(16), b.readUInt32BE(20)] : null);

// The smallest layout, as the other browser tests pick it (the site's own folder holds none).
function smallestLayout() {
  const shapes = path.join(path.dirname(siteDir), "assets", "Shapes");
  let best = null;
  for (const name of fs.existsSync(shapes) ? fs.readdirSync(shapes) : []) {
    const m = /^Shape(\d+)\.xml$/.exec(name);
    if (!m) continue;
    const tiles = (fs.readFileSync(path.join(shapes, name), "latin1").match(/<tile /g) || []).length;
    if (!best || tiles < best.tiles || (tiles === best.tiles && +m[1] < best.n)) best = { n: +m[1], tiles };
  }
  return best || { n: 0, tiles: 144 };
}
const layout = smallestLayout();

// A button of the last "Buttons (Scene): name=x,y,w,h ..." line of a scene, in CSS pixels.
async function buttonOf(log, scene, name, from = 0) {
  const line = await log.waitFor(new RegExp(`^Buttons \\(${scene}\\):`), 30000, from);
  const m = new RegExp(`(?:^|\\s)${name}=(-?\\d+),(-?\\d+),(\\d+),(\\d+)`).exec(line);
  if (!m) throw new Error(`no ${name} in ${line}`);
  return [+m[1] + +m[3] / 2, +m[2] + +m[4] / 2];
}

// The colour most of a tile's face shows around a point of the screenshot (sixteen levels a channel).
async function faceColour(page, [x, y]) {
  const shot = await page.screenshot();
  return page.evaluate(async (data, px, py) => {
    const img = new Image();
    img.src = `data:image/png;base64,${data}`;
    await img.decode();
    const c = document.createElement("canvas");
    c.width = img.width; c.height = img.height;
    const g = c.getContext("2d");
    g.drawImage(img, 0, 0);
    const counts = new Map();
    const d = g.getImageData(Math.round(px) - 10, Math.round(py) - 10, 21, 21).data;
    for (let i = 0; i < d.length; i += 4) {
      const key = [d[i] >> 4, d[i + 1] >> 4, d[i + 2] >> 4].join(",");
      counts.set(key, (counts.get(key) || 0) + 1);
    }
    return [...counts].sort((a, b) => b[1] - a[1])[0][0];
  }, shot.toString("base64"), x, y);
}

// Presses H until a hint comes; its two points.
async function hint(page, log) {
  for (let tries = 0; tries < 20; tries++) {
    const from = log.lines.length;
    await page.keyboard.press("h");
    const line = await log.waitFor(/^Hint at: /, 3000, from).catch(() => null);
    if (line) return line.slice(9).split(" ").map((p) => p.split(",").map(Number));
  }
  throw new Error("no hint");
}

const browser = await launchBrowser();
let server = await serveSite(siteDir);
const open = async (context, query = {}) => {
  const page = await context.newPage();
  await page.setViewport({ width: 1024, height: 640, deviceScaleFactor: 1 });
  const log = consoleOf(page);
  const q = new URLSearchParams({ JADE_ADS: "none", JADE_LOG_BUTTONS: "1", ...query });
  await page.goto(`${server.base}/?${q}`);
  return { page, log };
};
console.log(`site ${siteDir} at ${server.base}; layout Shape${layout.n}, ${layout.tiles} tiles`);

try {
  // 1. Only the page's files.
  {
    const files = walk(siteDir);
    const allowed = [/^(index\.html|sw\.js|manifest\.webmanifest)(\.gz|\.br)?$/, /^jade\.[0-9a-f]{12}\.(js|wasm)(\.gz|\.br)?$/,
                     /^packs\/[a-z0-9-]+\.[0-9a-f]{12}\.data(\.gz|\.br)?$/, /^icons\/[a-z0-9-]+\.[0-9a-f]{12}\.png$/];
    const strangers = files.filter((f) => !allowed.some((re) => re.test(f)));
    t.check(strangers.length === 0, "listing: the site folder holds only the page's files", strangers.slice(0, 12).join(", "));
    t.check(!files.some((f) => /(^|\/)(CMakeCache\.txt|compile_commands\.json|build\.ninja)$|\.a$/.test(f)),
            "listing: no CMakeCache.txt, compile_commands.json, build.ninja or .a library");
    const fetched = [];
    for (const f of ["CMakeCache.txt", "compile_commands.json", "build.ninja", "libjade_game.a", "assets/Shapes/Shape0.xml",
                     "packs/", "index.html.br", "../CMakeCache.txt", "%2e%2e/CMakeCache.txt"]) {
      const r = await get(server.base, f);
      // A folder may be refused rather than not found; either way nothing is listed.
      if (r.status !== 404 && !(f.endsWith("/") && r.status === 403)) fetched.push(`${f} ${r.status}`);
    }
    t.check(fetched.length === 0, "listing: nothing of the build tree, no folder listing, no compressed twin by name", fetched.join(", "));
    const twins = files.filter((f) => /\.(gz|br)$/.test(f));
    const bad = twins.filter((f) => {
      const raw = fs.readFileSync(path.join(siteDir, f.slice(0, -3)));
      const packed = fs.readFileSync(path.join(siteDir, f));
      return !(f.endsWith(".br") ? zlib.brotliDecompressSync(packed) : zlib.gunzipSync(packed)).equals(raw);
    });
    t.check(twins.length > 0 && bad.length === 0, "listing: each .gz and .br holds its file's bytes", bad.join(", "));
  }

  // 2. Encodings, types and caching headers.
  {
    const files = walk(siteDir);
    const pick = (re) => files.find((f) => re.test(f));
    const cases = [
      ["index.html", /^text\/html/, "no-cache"], [pick(/^jade\.[0-9a-f]{12}\.wasm$/), /^application\/wasm$/, "immutable"],
      [pick(/^jade\.[0-9a-f]{12}\.js$/), /^text\/javascript/, "immutable"], [pick(/^packs\/core\./), /^application\/octet-stream$/, "immutable"],
      ["sw.js", /^text\/javascript/, "no-cache"], ["manifest.webmanifest", /^application\/manifest\+json\b/, "no-cache"],
    ];
    for (const [file, type, caching] of cases) {
      if (!file || !fs.existsSync(path.join(siteDir, file))) {
        t.check(false, `encoding: the site has ${file || "its code and core pack"}`);
        continue;
      }
      const raw = fs.readFileSync(path.join(siteDir, file));
      for (const [accept, want] of [["gzip, deflate, br", "br"], ["gzip", "gzip"], ["br;q=0, gzip", "gzip"], ["identity", undefined], [undefined, undefined]]) {
        const r = await get(server.base, file, accept ? { "Accept-Encoding": accept } : {});
        t.check(r.status === 200 && r.headers["content-encoding"] === want && decode(r).equals(raw),
                `encoding: ${file} asked with ${accept || "no Accept-Encoding"} comes ${want || "as it is"}`,
                `${r.status} ${r.headers["content-encoding"]}`);
      }
      const r = await get(server.base, file, { "Accept-Encoding": "br" });
      const cc = r.headers["cache-control"] || "";
      t.check(type.test(r.headers["content-type"] || "") && (caching === "immutable" ? /immutable/.test(cc) && /max-age=\d{7,}/.test(cc)
                                                                              : /no-cache/.test(cc)) && /Accept-Encoding/i.test(r.headers.vary || ""),
              `headers: ${file} is ${r.headers["content-type"]}, ${cc}`, JSON.stringify(r.headers));
      const again = await get(server.base, file, { "Accept-Encoding": "br", "If-None-Match": r.headers.etag || '"none"' });
      t.check(again.status === 304 && again.body.length === 0, `headers: ${file} unchanged costs a 304`, String(again.status));
    }
  }

  // 3-4. A first visit: the loading bar, the manifest, icons and the full-screen control.
  {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width: 1024, height: 640, deviceScaleFactor: 1 });
    // The loading message as it changes, and when the status gives way to the game.
    await page.evaluateOnNewDocument(() => {
      window.__loading = [];
      document.addEventListener("DOMContentLoaded", () => {
        const message = document.getElementById("message"), status = document.getElementById("status");
        new MutationObserver(() => window.__loading.push(message.textContent)).observe(message, { childList: true, characterData: true, subtree: true });
        new MutationObserver(() => { if (status.classList.contains("hidden") && !window.__shownAt) window.__shownAt = performance.now(); })
          .observe(status, { attributes: true });
      });
    });
    const log = consoleOf(page);
    const encodings = new Map();
    page.on("response", (r) => encodings.set(r.url().replace(server.base + "/", ""), r.headers()["content-encoding"]));
    await page.goto(`${server.base}/?JADE_ADS=none`);
    await log.waitFor(/^Scene loaded: MainScene/, 30000);
    await page.waitForFunction(() => window.__shownAt, { timeout: 30000 });
    const { messages, firstLoad } = await page.evaluate(() => ({
      messages: window.__loading,
      // Every byte of code and data fetched before the game showed.
      firstLoad: performance.getEntriesByType("resource").filter((e) => /\.(js|wasm|data)$/.test(e.name) && e.startTime < window.__shownAt)
        .reduce((n, e) => n + e.decodedBodySize, 0),
    }));
    const last = [...messages].reverse().map((m) => /([\d.]+) of ([\d.]+) MB/.exec(m)).find(Boolean);
    const want = Math.round(firstLoad / MB * 10) / 10;
    t.check(last && Math.abs(+last[2] - want) <= 0.1 && last[1] === last[2],
            `loading: the bar counts the whole first load (${want} MB of code and data) and reaches its end`,
            last ? `it said ${last[0]}` : `no progress among ${JSON.stringify(messages.slice(-3))}`);
    const big = [...encodings].filter(([u]) => /\.(wasm|js|data)$/.test(u) && !u.startsWith("blob:"));
    t.check(big.length >= 3 && big.every(([, e]) => e === "br"), "encoding: the browser gets the code and data as brotli",
            JSON.stringify(big));

    const head = await page.evaluate(() => ({
      manifest: document.querySelector('link[rel="manifest"]')?.href,
      icon: document.querySelector('link[rel="icon"]')?.href,
      touch: document.querySelector('link[rel="apple-touch-icon"]')?.href,
      theme: document.querySelector('meta[name="theme-color"]')?.content,
    }));
    const rel = (u) => (u || "").replace(server.base + "/", "");
    const manifestReply = head.manifest ? await get(server.base, rel(head.manifest)) : null;
    let manifest = {};
    try { manifest = JSON.parse(decode(manifestReply).toString("utf8")); } catch { /* checked below */ }
    t.check(manifest.name === "Jade Mahjong" && manifest.short_name && /^#[0-9a-f]{6}$/i.test(manifest.theme_color || "") &&
            manifest.theme_color === head.theme && manifest.start_url && /standalone|fullscreen/.test(manifest.display || ""),
            "install: a manifest with the name, the page's theme colour, a start and a display mode", JSON.stringify(manifest).slice(0, 300));
    const icons = manifest.icons || [];
    for (const [sizes, purpose] of [["192x192", "any"], ["512x512", "any"], ["512x512", "maskable"]]) {
      const icon = icons.find((i) => i.sizes === sizes && (i.purpose || "any").split(" ").includes(purpose));
      const reply = icon ? await get(server.base, new URL(icon.src, head.manifest).href.replace(server.base + "/", "")) : null;
      const size = reply && reply.status === 200 ? pngSize(reply.body) : null;
      t.check(size && `${size[0]}x${size[1]}` === sizes && icon.type === "image/png", `install: an icon of ${sizes} (${purpose})`,
              JSON.stringify(icon));
    }
    for (const [what, url, side] of [["favicon", head.icon, 32], ["home-screen icon", head.touch, 180]]) {
      const reply = url && !url.startsWith("data:") ? await get(server.base, rel(url)) : null;
      const size = reply && reply.status === 200 ? pngSize(reply.body) : null;
      t.check(size && size[0] === side && size[1] === side, `install: a ${what} of ${side} px`, String(url));
    }

    const control = async () => page.evaluate(() => {
      const b = document.getElementById("fullscreen");
      const r = b && b.getBoundingClientRect();
      return b && { visible: getComputedStyle(b).display !== "none" && getComputedStyle(b).visibility === "visible", w: r.width, h: r.height,
                    x: r.x + r.width / 2, y: r.y + r.height / 2 };
    });
    const shown = await control();
    t.check(shown && shown.visible && shown.w >= 44 && shown.h >= 44, "full screen: the main menu shows a control of at least 44 CSS px",
            JSON.stringify(shown));
    if (shown && shown.visible) {
      await page.mouse.click(shown.x, shown.y);
      const on = await page.waitForFunction(() => !!document.fullscreenElement, { timeout: 5000 }).then(() => true).catch(() => false);
      t.check(on, "full screen: a press on it takes the page to full screen");
      const off = await page.evaluate(() => document.exitFullscreen().then(() => true, () => false));
      t.check(off, "full screen: and back");
    }
    await page.screenshot({ path: path.join(outDir, "site-main-menu.png") });
    await context.close();

    // Where the browser allows no full screen, no control.
    const other = await browser.createBrowserContext();
    const refused = await other.newPage();
    await refused.evaluateOnNewDocument(() => {
      for (const name of ["fullscreenEnabled", "webkitFullscreenEnabled"])
        Object.defineProperty(Document.prototype, name, { get: () => false, configurable: true });
    });
    const refusedLog = consoleOf(refused);
    await refused.goto(`${server.base}/?JADE_ADS=none`);
    await refusedLog.waitFor(/^Scene loaded: MainScene/, 30000);
    const hidden = await refused.evaluate(() => {
      const b = document.getElementById("fullscreen");
      return !!b && getComputedStyle(b).display === "none";
    });
    t.check(hidden, "full screen: hidden where the browser allows none");
    await other.close();
  }

  // 5. Another tile set, picked: fetched then, and on the next board.
  {
    const context = await browser.createBrowserContext();
    const { page, log } = await open(context, { shape: String(layout.n) });
    await log.waitFor(new RegExp(`^Board: ${layout.tiles} tiles, 0 steps made`), 30000);
    await step(1500);  // the tiles have flown in
    const before = await faceColour(page, (await hint(page, log))[0]);
    const requested = [];
    page.on("request", (r) => requested.push(r.url()));
    // Back to the main menu (the picker first), then the tile-set picker.
    let from = log.lines.length;
    await page.keyboard.press("Escape");
    await log.waitFor(/^Scene loaded: ShapesScene/, 20000, from);
    from = log.lines.length;
    await page.keyboard.press("Escape");
    await page.mouse.click(...(await buttonOf(log, "MainScene", "Thumb1", from)));
    from = log.lines.length;
    await page.mouse.click(...(await buttonOf(log, "TilesScene", "Thumb1", from)));
    const fetched = await log.waitFor(/^Assets: tiles1 in/, 20000, from).catch(() => null);
    t.check(fetched !== null && requested.some((u) => /\/packs\/tiles1\.[0-9a-f]{12}\.data$/.test(u)),
            "tile sets: a pick fetches the tile set then", log.lines.slice(-4).join(" | "));
    t.check(!requested.some((u) => /\/packs\/tiles2\./.test(u)), "tile sets: and only the one picked");
    from = log.lines.length;
    await page.reload();
    await log.waitFor(new RegExp(`^Board: ${layout.tiles} tiles, 0 steps made`), 30000, from);
    await step(1500);
    const after = await faceColour(page, (await hint(page, log))[0]);
    await page.screenshot({ path: path.join(outDir, "site-tile-set-1.png") });
    t.check(before !== after, "tile sets: the next board shows the picked set", `faces ${before} before, ${after} after`);
    await context.close();
  }

  // 6. Offline after a first visit.
  {
    const context = await browser.createBrowserContext();
    const { page, log } = await open(context, { shape: String(layout.n) });
    await log.waitFor(new RegExp(`^Board: ${layout.tiles} tiles, 0 steps made`), 30000);
    const kept = await page.waitForFunction(async () => {
      const o = window.jadeOffline;
      if (!o || !o.ready || !navigator.serviceWorker.controller) return false;
      const cache = await caches.open(o.cache);
      for (const f of ["index.html", ...o.files()]) if (!(await cache.match(f))) return false;
      return true;
    }, { timeout: 30000, polling: 250 }).then(() => true).catch(() => false);
    t.check(kept, "offline: after the first visit the service worker keeps every file the game used");
    // No network at all: the browser offline, and the server gone.
    await page.setOfflineMode(true);
    await server.close();
    const from = log.lines.length;
    await page.reload().catch(() => {});
    const board = await log.waitFor(new RegExp(`^Board: ${layout.tiles} tiles`), 30000, from).catch(() => null);
    t.check(board !== null, "offline: a reload without a network starts the game", log.lines.slice(-3).join(" | "));
    if (board) {
      await step(1500);
      const [a, b] = await hint(page, log);
      await page.mouse.click(...a);
      await page.mouse.click(...b);
      const pair = await log.waitFor(new RegExp(`^Board: ${layout.tiles - 2} tiles`), 10000, from).catch(() => null);
      t.check(pair !== null, "offline: and a pair is played");
    }
    await page.screenshot({ path: path.join(outDir, "site-offline.png") });
    t.check(!log.lines.slice(from).some((l) => /could not be (loaded|fetched)|PAGEERROR/.test(l)), "offline: nothing failed to load",
            log.lines.slice(from).filter((l) => /could not|PAGEERROR/.test(l)).join(" | "));
    await context.close();
  }

  // 7. Installed: everything kept. (The offline test took the first server down.)
  {
    server = await serveSite(siteDir);
    const context = await browser.createBrowserContext();
    const { page, log } = await open(context);
    await log.waitFor(/^Scene loaded: MainScene/, 30000);
    await page.waitForFunction(() => window.jadeOffline && window.jadeOffline.ready, { timeout: 30000 });
    await page.evaluate(() => window.dispatchEvent(new Event("appinstalled")));
    const all = await page.waitForFunction(async () => {
      const site = JSON.parse(document.getElementById("jade-site").textContent);
      const cache = await caches.open(window.jadeOffline.cache);
      for (const name of Object.keys(site.packs)) if (!(await cache.match(site.packs[name].url))) return false;
      return true;
    }, { timeout: 30000, polling: 250 }).then(() => true).catch(() => false);
    t.check(all, "install: once installed, every pack is fetched and kept",
            log.lines.filter((l) => l.startsWith("Assets:")).join(" | "));
    await context.close();
  }
} finally {
  await browser.close();
  await server.close();
}
console.log(t.failed ? `${t.failed} site check(s) failed; pictures in ${outDir}` : `all site checks passed; pictures in ${outDir}`);
process.exit(t.failed ? 1 : 0);
