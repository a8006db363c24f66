// Shared by the browser tests: the system's Chromium through puppeteer-core, a loopback static
// server, and waiting for console lines.
import http from "node:http";
import { spawn } from "node:child_process";
import { fileURLToPath } from "node:url";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import puppeteer from "puppeteer-core";

export const chromiumPath = process.env.CHROMIUM || "/usr/bin/chromium";

// `options.sound === false`: the browser's own policy, no sound before a press (else pages may
// start sound by themselves).
export async function launchBrowser(options = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "jade-chromium-"));
  const browser = await puppeteer.launch({
    executablePath: chromiumPath,
    headless: true,
    userDataDir: profile,
    // Chromium will not start as root with its sandbox (CI runs as root); anyone else keeps it.
    // WebGL on the CPU, so the page draws without a GPU.
    args: [...(process.getuid?.() === 0 ? ["--no-sandbox"] : []), "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--no-first-run",
           "--no-default-browser-check",
           ...(options.sound === false ? [] : ["--autoplay-policy=no-user-gesture-required"])],
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream",
                ".png": "image/png", ".json": "application/json", ".css": "text/css" };

// Serves `root` on 127.0.0.1 (a free port); `routes` maps a path to a handler (req, res) first;
// `headers` go with every file served (e.g. CORS for a page in a sandboxed frame).
export function serve(root, routes = {}, headers = {}) {
  const sockets = new Set();
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    const route = routes[url.pathname];
    if (route) return route(req, res, url);
    let name = path.normalize(decodeURIComponent(url.pathname)).replace(/^(\.\.[/\\])+/, "");
    if (name.endsWith("/")) name += "index.html";
    const file = path.join(root, name);
    if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404, { "Content-Type": "text/plain" });
      return res.end("not found");
    }
    res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream", "Cache-Control": "no-store",
                         ...headers });
    fs.createReadStream(file).pipe(res);
  });
  server.on("connection", (s) => { sockets.add(s); s.on("close", () => sockets.delete(s)); });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => {
    const base = `http://127.0.0.1:${server.address().port}`;
    resolve({ base, close: () => { for (const s of sockets) s.destroy(); return new Promise((r) => server.close(r)); } });
  }));
}

// The web command's own server (web/serve.py) on the site folder, on a free loopback port. `command`
// (JADE_SITE_SERVER, "{root}" and "{port}" filled in) serves it with another server instead.
export function serveSite(root, command = process.env.JADE_SITE_SERVER) {
  const serveScript = path.join(path.dirname(fileURLToPath(import.meta.url)), "../../web/serve.py");
  return new Promise((resolve, reject) => {
    const free = http.createServer();
    free.listen(0, "127.0.0.1", () => {
      const port = free.address().port;
      free.close(() => {
        const argv = command
          ? ["sh", "-c", command.replaceAll("{root}", root).replaceAll("{port}", String(port))]
          : ["python3", serveScript, root, "--port", String(port), "--quiet"];
        // A group of its own, so that a command's children go with it.
        const child = spawn(argv[0], argv.slice(1), { stdio: ["ignore", "ignore", "inherit"], detached: true });
        const stop = () => { try { process.kill(-child.pid, "SIGTERM"); } catch { /* gone */ } };
        process.once("exit", stop);  // also when the test dies on an error
        const base = `http://127.0.0.1:${port}`;
        const close = () => new Promise((r) => {
          if (child.exitCode !== null || child.signalCode !== null) return r();
          child.once("exit", () => r());
          stop();
        });
        child.once("error", reject);
        // Up once it answers.
        const poll = (tries) => http.get(`${base}/`, (res) => { res.resume(); resolve({ base, port, close }); })
          .on("error", () => (tries > 0 && child.exitCode === null ? setTimeout(() => poll(tries - 1), 50)
                                                                   : reject(new Error(`no server on ${base}`))));
        poll(100);
      });
    });
  });
}

// Console lines of a page, and a way to wait for one.
export function consoleOf(page) {
  const lines = [];
  const waiters = [];
  // The page hands over the game's log a frame's lines at a time: each line is a line here.
  page.on("console", (m) => {
    for (const text of m.text().split("\n")) {
      lines.push(text);
      if (process.env.JADE_WEB_VERBOSE) console.log(`  [page] ${text}`);
      for (const w of [...waiters]) if (w.test(text)) { waiters.splice(waiters.indexOf(w), 1); w.resolve(text); }
    }
  });
  page.on("pageerror", (e) => lines.push(`PAGEERROR ${e.message}`));
  return {
    lines,
    // The first line from line `from` on (already seen or yet to come) that matches; fails after
    // `ms`.
    waitFor(pattern, ms = 30000, from = 0) {
      const test = (t) => (pattern instanceof RegExp ? pattern.test(t) : t.includes(pattern));
      const seen = lines.slice(from).find(test);
      if (seen !== undefined) return Promise.resolve(seen);
      return new Promise((resolve, reject) => {
        const w = { test, resolve };
        waiters.push(w);
        setTimeout(() => {
          if (waiters.includes(w)) {
            waiters.splice(waiters.indexOf(w), 1);
            reject(new Error(`no console line ${pattern} within ${ms} ms; last lines:\n  ${lines.slice(-15).join("\n  ")}`));
          }
        }, ms);
      });
    },
  };
}

// The layout with the fewest tiles in a build's assets (ties to the lower number), as the desktop
// end-to-end tests pick it: { n, tiles }.
export function smallestLayout(buildDir) {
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

// A tiny test runner: named checks, a summary, a non-zero exit on any failure.
export function checker() {
  let failed = 0;
  return {
    check(ok, name, detail = "") {
      console.log(`${ok ? "ok  " : "FAIL"} ${name}${!ok && detail ? `: ${detail}` : ""}`);
      if (!ok) failed++;
    },
    get failed() { return failed; },
  };
}

// A PNG of w x h pixels of one RGB colour, made here so the tests need no picture files.
export function png(w, h, rgb) {
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
    const len = Buffer.alloc(4); len.writeUInt32BE(data.length);
    const crc = Buffer.alloc(4); crc.writeUInt32BE(zlib.crc32(body));
    return Buffer.concat([len, body, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0); ihdr.writeUInt32BE(h, 4); ihdr[8] = 8; ihdr[9] = 2;
  const row = Buffer.concat([Buffer.from([0]), Buffer.concat(Array(w).fill(Buffer.from(rgb)))]);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk("IHDR", ihdr),
                        chunk("IDAT", zlib.deflateSync(Buffer.concat(Array(h).fill(row)))), chunk("IEND", Buffer.alloc(0))]);
}
