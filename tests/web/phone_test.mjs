// The game as it is played on a phone, in headless Chromium emulating one (390x844 CSS pixels at
// density 3, touch): the layout picker swiped and tapped, a whole game played by taps on the hint
// button and the hinted tiles, a pinch that zooms in and out about the fingers, a drag that pans,
// a turn of the phone mid-game that refits at once, and every control on every screen at least
// 44 CSS pixels a side where it takes a finger. Positions in the game's log are CSS pixels.
//   node phone_test.mjs BUILD_DIR OUTPUT_DIR
import fs from "node:fs";
import path from "node:path";
import { launchBrowser, serve, consoleOf, checker, smallestLayout } from "./lib.mjs";

const buildDir = path.resolve(process.argv[2] || "build-web");
const outDir = path.resolve(process.argv[3] || "build-web-test");
fs.mkdirSync(outDir, { recursive: true });
const t = checker();
const step = (ms) => new Promise((r) => setTimeout(r, ms));
const PORTRAIT = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const LANDSCAPE = { ...PORTRAIT, width: 844, height: 390 };
const MIN_TARGET = 44;

// The last "Buttons (Scene): name=x,y,w,h ..." line of a scene from line `from` on.
function buttonsOf(line) {
  const out = {};
  for (const m of (line || "").matchAll(/(\w+)=(-?\d+),(-?\d+),(\d+),(\d+)/g)) out[m[1]] = { x: +m[2], y: +m[3], w: +m[4], h: +m[5] };
  return out;
}
const centre = (b) => [b.x + b.w / 2, b.y + b.h / 2];
const viewOf = (line) => {
  const m = /^View: size ([\d.]+), fitted ([\d.]+), pan (-?[\d.]+),(-?[\d.]+)/.exec(line);
  return m ? { size: +m[1], fitted: +m[2], pan: [+m[3], +m[4]] } : null;
};

// Every control takes a finger over at least 44 x 44 CSS pixels, save where the window's edge or
// a list's mask cuts it (its on-screen part is what is logged).
function smallTargets(line, viewport) {
  const out = [];
  for (const [name, b] of Object.entries(buttonsOf(line))) {
    const cut = b.x <= 0 || b.y <= 0 || b.x + b.w >= viewport.width || b.y + b.h >= viewport.height;
    if (!cut && (b.w < MIN_TARGET - 0.5 || b.h < MIN_TARGET - 0.5)) out.push(`${name} ${b.w}x${b.h}`);
  }
  return out;
}

const site = await serve(path.join(buildDir, "site"));
const browser = await launchBrowser();
const layout = smallestLayout(buildDir);
console.log(`phone: layout Shape${layout.n}, ${layout.tiles} tiles; page ${site.base}`);

try {
  const page = await browser.newPage();
  await page.setViewport(PORTRAIT);
  const log = consoleOf(page);
  page.on("error", (e) => console.log(`phone: the page crashed: ${e.message}`));
  const cdp = await page.createCDPSession();
  const touch = (type, points) =>
    cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points.map(([x, y], id) => ({ x, y, id })) });
  const tap = async ([x, y]) => {
    await touch("touchStart", [[x, y]]);
    await step(40);
    await touch("touchEnd", []);
    await step(40);
  };
  // Fingers moved from `from` to `to` (one or two of them) in a few steps.
  const gesture = async (from, to, steps = 8) => {
    await touch("touchStart", from);
    for (let i = 1; i <= steps; i++) {
      await step(30);
      await touch("touchMove", from.map(([x, y], k) => [x + ((to[k][0] - x) * i) / steps, y + ((to[k][1] - y) * i) / steps]));
    }
    await step(30);
    await touch("touchEnd", []);
    await step(60);
  };
  const scene = async (name, from) => log.waitFor(new RegExp(`^Buttons \\(${name}\\):`), 30000, from);

  await page.goto(`${site.base}/?JADE_ADS=none&JADE_LOG_BUTTONS=1`);
  const menu = await scene("MainScene");
  t.check(smallTargets(menu, PORTRAIT).length === 0, "phone: the main menu's controls fit a finger", smallTargets(menu, PORTRAIT).join(", "));

  // The layout picker: a swipe scrolls the list and picks nothing; a tap picks.
  let mark = log.lines.length;
  await tap(centre(buttonsOf(menu).Thumb0));
  let picker = await scene("ShapesScene", mark);
  t.check(smallTargets(picker, PORTRAIT).length === 0, "phone: the layout picker's controls fit a finger", smallTargets(picker, PORTRAIT).join(", "));
  const before = buttonsOf(picker);
  mark = log.lines.length;
  await gesture([[195, 650]], [[195, 250]]);
  picker = await scene("ShapesScene", mark).catch(() => null);
  const moved = Object.keys(before).some((k) => buttonsOf(picker)[k] && buttonsOf(picker)[k].y !== before[k].y);
  t.check(picker !== null && moved, "phone: a swipe scrolls the layout list", picker || "no new picker line");
  t.check(!log.lines.slice(mark).some((l) => l.startsWith("Scene loaded: GameScene")), "phone: a swipe picks no layout");
  // The smallest layout's thumbnail, scrolled into view by swipes as needed.
  let thumb = null;
  for (let i = 0; i < 12 && !thumb; i++) {
    const b = buttonsOf(picker);
    const name = Object.keys(b).find((k) => k === String(layout.n));
    if (name && b[name].h >= MIN_TARGET) { thumb = b[name]; break; }
    mark = log.lines.length;
    const down = i < 6;
    await gesture([[195, down ? 650 : 250]], [[195, down ? 300 : 600]]);
    picker = await scene("ShapesScene", mark).catch(() => picker);
  }
  t.check(thumb !== null, `phone: the list scrolls to layout ${layout.n}`, Object.keys(buttonsOf(picker)).join(" "));
  if (!thumb) throw new Error("no thumbnail to tap");
  mark = log.lines.length;
  await tap(centre(thumb));
  await log.waitFor(new RegExp(`^Board: ${layout.tiles} tiles, 0 steps made`), 30000, mark);
  let game = await scene("GameScene", mark);
  t.check(smallTargets(game, PORTRAIT).length === 0, "phone: the play screen's buttons are at least 44 CSS px",
          smallTargets(game, PORTRAIT).join(", "));
  let view = viewOf(await log.waitFor(/^View: /, 10000, mark));
  t.check(view && Math.abs(view.size - view.fitted) < 1e-3, "phone: the dealt board is shown fitted", JSON.stringify(view));
  await page.screenshot({ path: path.join(outDir, "phone-deal.png") });

  // A whole game by taps: the hint button, then the two hinted tiles.
  let left = layout.tiles, asks = 0, zoomed = false, turned = false;
  while (left > 0 && asks < layout.tiles) {
    const seen = log.lines.length;
    await tap(centre(buttonsOf(game).ButtonHint));
    asks++;
    const hint = await log.waitFor(/^Hint at: /, 5000, seen).catch(() => null);
    if (!hint) continue;  // during a flight or a shuffle: ask again
    const [a, b] = hint.slice(9).split(" ").map((p) => p.split(",").map(Number));
    await tap(a);
    await tap(b);
    if (await log.waitFor(new RegExp(`^Board: ${left - 2} tiles`), 10000, seen).catch(() => null)) left -= 2;

    if (!zoomed && left < layout.tiles) {
      // Two fingers apart zoom in about their midpoint, a drag pans, fingers together zoom back
      // out to the whole board; none of it presses a tile.
      zoomed = true;
      const [cx, cy] = [195, 422];
      mark = log.lines.length;
      await gesture([[cx - 30, cy], [cx + 30, cy]], [[cx - 120, cy], [cx + 120, cy]]);
      view = viewOf(await log.waitFor(/^View: /, 5000, mark).catch(() => ""));
      t.check(view && view.size < view.fitted - 0.5, "phone: a pinch zooms in", JSON.stringify(view));
      mark = log.lines.length;
      await gesture([[cx, cy]], [[cx - 100, cy - 60]]);
      const panned = viewOf(await log.waitFor(/^View: /, 5000, mark).catch(() => ""));
      t.check(panned && (panned.pan[0] !== view.pan[0] || panned.pan[1] !== view.pan[1]), "phone: a drag pans the zoomed board",
              JSON.stringify(panned));
      await page.screenshot({ path: path.join(outDir, "phone-zoomed.png") });
      mark = log.lines.length;
      await gesture([[cx - 150, cy], [cx + 150, cy]], [[cx - 10, cy], [cx + 10, cy]]);
      view = viewOf(await log.waitFor(/^View: /, 5000, mark).catch(() => ""));
      t.check(view && Math.abs(view.size - view.fitted) < 1e-3 && view.pan[0] === 0 && view.pan[1] === 0,
              "phone: fingers together zoom back out to the whole board", JSON.stringify(view));
      t.check(!log.lines.slice(mark).some((l) => /^Board: /.test(l)), "phone: the gestures removed no tile");
    } else if (!turned && left <= layout.tiles / 2) {
      // A turn of the phone mid-game: the board and the HUD are fitted to the new window at once.
      turned = true;
      mark = log.lines.length;
      const at = Date.now();
      await page.setViewport(LANDSCAPE);
      const refit = viewOf(await log.waitFor(/^View: /, 5000, mark).catch(() => ""));
      const ms = Date.now() - at;
      t.check(refit && Math.abs(refit.fitted - view.fitted) > 0.05 && Math.abs(refit.size - refit.fitted) < 1e-3,
              `phone: a turn of the phone refits the board (${ms} ms)`, JSON.stringify(refit));
      game = await scene("GameScene", mark);
      const pause = buttonsOf(game).ButtonPause, hintButton = buttonsOf(game).ButtonHint;
      t.check(pause && hintButton && (pause.x < 150 || pause.x > LANDSCAPE.width - 150) && (hintButton.x < 150 || hintButton.x > LANDSCAPE.width - 150),
              "phone: in landscape the HUD stands in columns at the sides", game);
      t.check(smallTargets(game, LANDSCAPE).length === 0, "phone: in landscape the buttons are at least 44 CSS px",
              smallTargets(game, LANDSCAPE).join(", "));
      await page.screenshot({ path: path.join(outDir, "phone-landscape.png") });
    }
  }
  t.check(left === 0, "phone: a whole game played by taps", `${left} tiles left`);
  const finish = await log.waitFor(/^Buttons \(GameScene\):.*ButtonContinue=/, 30000).catch(() => null);
  t.check(finish !== null, "phone: the finish dialog comes up");
  if (finish) {
    const b = buttonsOf(finish);
    const small = ["ButtonContinue", "ButtonReplay"].filter((n) => !b[n] || b[n].w < MIN_TARGET || b[n].h < MIN_TARGET);
    t.check(small.length === 0, "phone: the finish dialog's buttons are at least 44 CSS px", small.map((n) => `${n} ${JSON.stringify(b[n])}`).join(", "));
  }
  await page.screenshot({ path: path.join(outDir, "phone-finish.png") });
  const errors = log.lines.filter((l) => l.startsWith("PAGEERROR"));
  t.check(errors.length === 0, "phone: no page errors", errors.join(" | "));
  await page.close();
} finally {
  await browser.close();
  await site.close();
}
console.log(t.failed ? `${t.failed} phone check(s) failed; pictures in ${outDir}` : `all phone checks passed; pictures in ${outDir}`);
process.exit(t.failed ? 1 : 0);
