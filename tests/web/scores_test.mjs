// The web game posts daily results to a best-times server on another origin: the site served on
// 127.0.0.1, the real jade-scores on another port allowing only the site's origin (a fresh SQLite
// file), the page opened with ?scores=URL. Driving a whole daily game here would take minutes,
// so the game's queue is filled as a closed game leaves it (the desktop's queue filler writes the
// posts; they go into the page's storage before the game starts): at start the game must send
// them, through the CORS preflight, and GET /top must list them. A page whose scores address is
// not http(s) sends nothing, and a site built with a server (its "scores" setting) names it with
// no query.
//   node scores_test.mjs BUILD_DIR NATIVE_BUILD_DIR OUTPUT_DIR
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { spawn, execFileSync } from "node:child_process";
import { launchBrowser, serve, consoleOf, checker } from "./lib.mjs";

const buildDir = path.resolve(process.argv[2] || "build-web");
const nativeDir = path.resolve(process.argv[3] || "build");
const outDir = path.resolve(process.argv[4] || "build-web-test");
fs.mkdirSync(outDir, { recursive: true });
const t = checker();
const work = fs.mkdtempSync(path.join(os.tmpdir(), "jade-web-scores-"));

// The server, stopped whatever happens (also when this script dies on an error).
function startScores(origin) {
  const child = spawn(path.join(nativeDir, "server", "jade-scores"),
                      ["--db", `sqlite:${work}/scores.db`, "--salt-file", `${work}/salt`, "--listen", "127.0.0.1:0",
                       "--allow-origin", origin, "--assets", path.join(nativeDir, "assets")],
                      { stdio: ["ignore", "pipe", "inherit"] });
  const stop = () => { try { child.kill("SIGTERM"); } catch { /* gone */ } };
  process.once("exit", stop);
  return new Promise((resolve, reject) => {
    let out = "";
    const timer = setTimeout(() => { stop(); reject(new Error(`jade-scores did not start: ${out}`)); }, 20000);
    child.once("exit", (code) => { clearTimeout(timer); reject(new Error(`jade-scores ended (${code}): ${out}`)); });
    child.stdout.on("data", (d) => {
      out += d;
      const m = /listening on 127\.0\.0\.1:(\d+)/.exec(out);
      if (!m) return;
      clearTimeout(timer);
      child.removeAllListeners("exit");
      resolve({ base: `http://127.0.0.1:${m[1]}`,
                close: () => new Promise((r) => { if (child.exitCode !== null) return r(); child.once("exit", r); stop(); }) });
    });
  });
}

// The queue's posts as the IndexedDB entries of the page's data folder.
function queueEntries(version, count) {
  const queue = path.join(work, "daily-queue");
  const day = execFileSync(path.join(nativeDir, "tests", "e2e", "jade_daily_queue_fill"),
                           [queue, String(version), path.join(nativeDir, "assets"), String(count)]).toString().trim();
  const entries = [["/data/daily-queue", { mode: 0o40755 }]];
  for (const name of fs.readdirSync(queue).sort())
    entries.push([`/data/daily-queue/${name}`, { mode: 0o100644, contents: [...fs.readFileSync(path.join(queue, name))] }]);
  return { day, entries };
}

// The page as web/build_site.py --scores-server writes it: its site setting holds the address.
let builtWith = "";
const siteDir = path.join(buildDir, "site");
const site = await serve(siteDir, {
  "/blank": (req, res) => { res.writeHead(200, { "Content-Type": "text/html" }); res.end("<!doctype html><title>blank</title>"); },
  "/built.html": (req, res) => {
    const page = fs.readFileSync(path.join(siteDir, "index.html"), "utf8")
      .replace(/(<script id="jade-site" type="application\/json">)\{/, `$1{"scores":${JSON.stringify(builtWith)},`);
    res.writeHead(200, { "Content-Type": "text/html", "Cache-Control": "no-store" });
    res.end(page);
  },
});
let scores = null;
let browser = null;
try {
  scores = await startScores(site.base);
  browser = await launchBrowser();
  const today = new Date().toISOString().slice(0, 10);
  const deal = await (await fetch(`${scores.base}/v1/daily/${today}`)).json();
  const { day, entries } = queueEntries(deal.version, 2);
  console.log(`page ${site.base}, scores ${scores.base}; ${entries.length - 1} queued posts of ${day}`);

  // Into the page's storage, the game closed: a page of the same origin writes IndexedDB.
  const blank = await browser.newPage();
  await blank.goto(`${site.base}/blank`);
  await blank.evaluate((list) => new Promise((resolve, reject) => {
    const open = indexedDB.open("/data", 21);
    open.onupgradeneeded = () => {
      const store = open.result.createObjectStore("FILE_DATA");
      store.createIndex("timestamp", "timestamp", { unique: false });
    };
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const tx = open.result.transaction(["FILE_DATA"], "readwrite");
      for (const [key, e] of list) {
        const value = { timestamp: new Date(), mode: e.mode };
        if (e.contents) value.contents = new Uint8Array(e.contents);
        tx.objectStore("FILE_DATA").put(value, key);
      }
      tx.oncomplete = () => { open.result.close(); resolve(); };
      tx.onerror = () => reject(tx.error);
    };
  }), entries);
  await blank.close();

  // Not http(s): nothing goes, and the posts stay queued for a page that names a server.
  {
    const page = await browser.newPage();
    const log = consoleOf(page);
    await page.goto(`${site.base}/?${new URLSearchParams({ JADE_ADS: "none", scores: "javascript:alert(1)" })}`);
    const line = await log.waitFor(/^Daily results (go to|are not sent)/, 60000).catch((e) => e.message);
    t.check(/^Daily results are not sent/.test(line), "a scores address that is no http(s) sends nothing", line);
    await page.close();
  }

  const page = await browser.newPage();
  const log = consoleOf(page);
  await page.goto(`${site.base}/?${new URLSearchParams({ JADE_ADS: "none", scores: scores.base })}`);
  const goes = await log.waitFor(/^Daily results go to /, 60000).catch((e) => e.message);
  t.check(goes === `Daily results go to ${scores.base}`, "the page's ?scores= is the game's server", goes);
  let delivered = [];
  for (const rank of [1, 2]) {
    const line = await log.waitFor(new RegExp(`^Daily result for ${day} delivered: rank ${rank}, `), 30000)
      .catch((e) => e.message);
    delivered.push(line);
  }
  t.check(delivered.every((l) => l.startsWith(`Daily result for ${day} delivered`)), "the queued posts are delivered",
          delivered.join(" | "));
  const top = await (await fetch(`${scores.base}/v1/daily/${day}/top?n=10`)).json();
  const names = top.entries.map((e) => e.name).join(",");
  t.check(names === "Queued 1,Queued 2", "GET /top lists them in order", JSON.stringify(top));
  fs.writeFileSync(path.join(outDir, "scores_test.log"), log.lines.join("\n") + "\n");
  await page.close();

  {
    builtWith = scores.base;
    const built = await browser.newPage();
    const blog = consoleOf(built);
    await built.goto(`${site.base}/built.html?JADE_ADS=none`);
    const line = await blog.waitFor(/^Daily results (go to|are not sent)/, 60000).catch((e) => e.message);
    t.check(line === `Daily results go to ${scores.base}`, "a site built with a server names it without a query", line);
    await built.close();
  }
} catch (e) {
  t.check(false, "scores test", e.stack || String(e));
} finally {
  if (browser) await browser.close();
  if (scores) await scores.close();
  await site.close();
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(t.failed ? `scores_test: ${t.failed} failed` : "scores_test: all passed");
process.exit(t.failed ? 1 : 0);
