// The browser's platform layer (HTTP, storage, URL opener) in headless Chromium: the probes that
// tests/web/platform/build.sh builds, each against a loopback server of this script.
//   node run_platform.mjs PROBE_DIR
import { launchBrowser, serve, consoleOf, checker, png } from "./lib.mjs";

const dir = process.argv[2];
if (!dir) throw new Error("usage: node run_platform.mjs PROBE_DIR");
const t = checker();

const MB = 1 << 20;
const hold = []; // replies kept open on purpose
const dropped = { opened: 0, closed: 0 };
const chunked = { sent: -1 };
const routes = {
  "/hello": (req, res) => { res.writeHead(200, { "Content-Type": "text/plain" }); res.end("hello, browser"); },
  "/missing": (req, res) => { res.writeHead(404, { "Content-Type": "text/plain" }); res.end("no such thing"); },
  "/broken": (req, res) => { res.writeHead(500, { "Content-Type": "text/plain" }); res.end("oops"); },
  "/exact": (req, res) => { res.writeHead(200, { "Content-Length": MB }); res.end(Buffer.alloc(MB, 0x61)); },
  "/big-declared": (req, res) => { res.writeHead(200, { "Content-Length": 2 * MB }); res.end(Buffer.alloc(2 * MB, 0x61)); },
  // No length: 64 KB every 10 ms up to 8 MB, unless the client gives up first.
  "/big-chunked": (req, res) => {
    res.writeHead(200, { "Content-Type": "application/octet-stream" });
    let sent = 0;
    const timer = setInterval(() => {
      if (sent >= 8 * MB) { clearInterval(timer); return res.end(); }
      sent += 64 * 1024;
      res.write(Buffer.alloc(64 * 1024, 0x62));
    }, 10);
    res.on("close", () => { clearInterval(timer); chunked.sent = sent; });
  },
  "/silent": (req, res) => { hold.push(res); },
  "/trickle": (req, res) => {
    res.writeHead(200, { "Content-Type": "text/plain" });
    const timer = setInterval(() => res.write("."), 100);
    res.on("close", () => clearInterval(timer));
    hold.push(res);
  },
  // The transfer the probe lets go in flight: the browser must stop it at once.
  "/trickle-dropped": (req, res) => {
    dropped.opened++;
    res.writeHead(200, { "Content-Type": "text/plain" });
    const timer = setInterval(() => res.write("."), 100);
    res.on("close", () => { clearInterval(timer); dropped.closed++; });
    hold.push(res);
  },
  "/moved": (req, res) => { res.writeHead(302, { Location: "/hello" }); res.end(); },
  "/moved-to-data": (req, res) => { res.writeHead(302, { Location: "data:text/plain,elsewhere" }); res.end(); },
  // A post's method, type and body sent back, as the scores server's 201 would carry its answer.
  "/echo": (req, res) => {
    let body = "";
    req.on("data", (chunk) => { body += chunk; });
    req.on("end", () => {
      res.writeHead(201, { "Content-Type": "application/json" });
      res.end(JSON.stringify({ method: req.method, type: req.headers["content-type"] || "", body }));
    });
  },
  "/refuse": (req, res) => { req.resume(); res.writeHead(422, { "Content-Type": "application/json" }); res.end('{"error":"no"}'); },
  "/picture.png": (req, res) => { res.writeHead(200, { "Content-Type": "image/png" }); res.end(png(3, 2, [0x80, 0x80, 0x80])); },
};

const server = await serve(dir, routes);
const browser = await launchBrowser();
const probe = (js, ...args) => `${server.base}/probe.html?js=${js}${args.map((a) => `&arg=${encodeURIComponent(a)}`).join("")}`;

async function open(url) {
  const page = await browser.newPage();
  const log = consoleOf(page);
  await page.goto(url);
  return { page, log };
}

try {
  // HTTP: every case reports itself.
  {
    const { page, log } = await open(probe("http_probe", server.base));
    const done = await log.waitFor(/^DONE/, 60000);
    for (const line of log.lines.filter((l) => /^(PASS|FAIL) /.test(l)))
      t.check(line.startsWith("PASS"), `http: ${line.replace(/^(PASS|FAIL) /, "")}`);
    const started = Number((log.lines.find((l) => l.startsWith("STARTED")) || "STARTED 0").split(" ")[1]);
    t.check(log.lines.filter((l) => /^(PASS|FAIL) /.test(l)).length === started && started > 0, "http: every case reported");
    t.check(done === "DONE active=0", "http: no transfer left running", done);
    // The reply without a length goes on to 8 MB unless the client stops it.
    t.check(chunked.sent >= 0 && chunked.sent < 8 * MB, "http: an oversized reply is stopped on the way", `${chunked.sent} bytes sent`);
    // Its time-out is a minute away: only an abort closes it this soon.
    t.check(dropped.opened === dropped.closed, "http: a request let go stops its transfer", JSON.stringify(dropped));
    t.check(!log.lines.some((l) => l.startsWith("PAGEERROR")), "http: no page error", log.lines.filter((l) => l.startsWith("PAGEERROR")).join("; "));
    await page.close();
  }

  // Storage: each step is a page load of its own.
  const step = async (args, until) => {
    const { page, log } = await open(probe("storage_probe", ...args));
    await log.waitFor(until, 30000);
    return { page, log };
  };
  {
    let s = await step(["read"], "SYNCED");
    t.check(s.log.lines.includes("FILE (none)"), "storage: a new profile has no file", s.log.lines.join(" | "));
    await s.page.close();

    s = await step(["save", "first save"], /^(SAVED|FAIL)/);
    t.check(s.log.lines.includes("SAVED"), "storage: a save is kept", s.log.lines.join(" | "));
    await s.page.reload();
    await s.log.waitFor("SAVED");
    await s.page.goto(probe("storage_probe", "read"));
    await s.log.waitFor("SYNCED");
    t.check(s.log.lines.includes("FILE first save"), "storage: after a reload the file is there", s.log.lines.join(" | "));
    t.check(s.log.lines.includes("LOCK held"), "storage: the only tab holds the folder");

    // A second tab while the first one lives.
    const other = await step(["hold"], /^LOCK/);
    t.check(other.log.lines.includes("LOCK busy"), "storage: a second tab finds the folder busy", other.log.lines.join(" | "));
    await other.page.close();
    await s.page.close();

    // Closed between the temp file and the rename: the old file, whole.
    s = await step(["half", "second save, never finished"], "HALF");
    await s.page.close({ runBeforeUnload: false });
    s = await step(["read"], "SYNCED");
    t.check(s.log.lines.includes("FILE first save"), "storage: a save cut off before its rename leaves the old file", s.log.lines.join(" | "));
    t.check(s.log.lines.some((l) => /^TEMP \d+ 0$/.test(l)), "storage: the cut-off save's temp file is cleared", s.log.lines.join(" | "));
    await s.page.close();

    // Killed while saving version after version: one version, whole.
    s = await step(["burst"], /^VERSION \d+ synced [3-9]/);
    const last = Number(s.log.lines.filter((l) => l.startsWith("VERSION")).pop().split(" ")[1]);
    const cdp = await s.page.createCDPSession();
    cdp.send("Page.crash").catch(() => {});
    await new Promise((r) => setTimeout(r, 300));
    await s.page.close().catch(() => {});
    s = await step(["read"], "SYNCED");
    const check = s.log.lines.find((l) => l.startsWith("CHECK"));
    t.check(/^CHECK version \d+$/.test(check || ""), "storage: a page killed while saving leaves one whole version", check);
    const kept = Number((check || "0 0 0").split(" ")[2]);
    t.check(kept >= 2 && kept <= last + 1, "storage: the version kept is one of the last saved", `kept ${kept}, last printed ${last}`);
    await s.page.close();

    // Saved over and removed as the game does it: each read back sees the last step only.
    s = await step(["replace"], /^(REPLACED|FAIL)/);
    const expected = [["save-1", "replace 1"], ["save-2", "replace 2"], ["remove", "(none)"], ["save-3", "replace 3"],
                      ["save-4", "replace 4"], ["save-5", "replace 5"], ["remove", "(none)"], ["remove-again", "(none)"],
                      ["save-6", "replace 6"], ["aside", "(none)"], ["save-7", "replace 7"], ["save-last", "replace last"]];
    const seen = s.log.lines.filter((l) => l.startsWith("STEP "));
    for (let i = 0; i < expected.length; i++) {
      const [what, text] = expected[i];
      t.check(seen[i] === `STEP ${what} ${text}`, `storage: after ${what} the file reads ${text}`, seen[i]);
    }
    t.check(s.log.lines.includes("REPLACED"), "storage: the saves over the file are kept", s.log.lines.slice(-3).join(" | "));
    await s.page.close();
    s = await step(["read"], "SYNCED");
    t.check(s.log.lines.includes("FILE replace last"), "storage: after a reload the last save over the file is there",
            s.log.lines.join(" | "));
    await s.page.close();
  }

  // URL opener: what reaches window.open.
  {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(() => {
      window.__opened = [];
      window.open = (...args) => { window.__opened.push(args); return null; };
    });
    const log = consoleOf(page);
    await page.goto(probe("url_probe"));
    await log.waitFor("DONE");
    const opened = await page.evaluate(() => window.__opened);
    t.check(JSON.stringify(opened) === JSON.stringify([["https://store.example/app?id=1", "_blank", "noopener,noreferrer"],
                                                       ["HTTP://Example.org/x", "_blank", "noopener,noreferrer"]]),
            "url: only the http and https links open, in a new context without opener", JSON.stringify(opened));
    for (const url of ["javascript:alert(1)", "file:///etc/passwd", "data:text/html,hi", "market://details?id=x",
                       "https://example.org/a b", "intent://x#Intent;end"]) {
      t.check(log.lines.includes(`OPEN ${url} no`) && log.lines.includes(`LOG Refused to open URL: ${url}`),
              `url: refused and logged: ${url}`);
    }
    await page.close();
  }
} finally {
  for (const res of hold) res.destroy();
  await browser.close();
  await server.close();
}
console.log(t.failed ? `${t.failed} check(s) failed` : "all platform checks passed");
process.exit(t.failed ? 1 : 0);
