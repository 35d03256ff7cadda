// The browser build played in Debian's headless chromium over the DevTools protocol, as a phone
// player would: touches only, on a page served from this machine's loopback.
//   node web/test-web.mjs [SITE_DIR] [--shots DIR]
// Checks: the page loads and draws the level menu (screenshots in landscape and portrait), a tap
// on mission 1 starts the game, a drag on the virtual stick (with a second finger tapping Jump
// meanwhile) moves the animal, and the sound setting switched off in the pause panel is still
// off after a reload. Prints the start-to-first-frame time; exits 1 on the first failed check.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { startServer } from './serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const argv = process.argv.slice(2);
const shotsAt = argv.indexOf('--shots');
const shots = shotsAt >= 0 ? argv.splice(shotsAt, 2)[1] : path.join(here, '..', 'build-web', 'shots');
const site = argv[0] || path.join(here, '..', 'build-web', 'site');
const browserPath = process.env.CHROMIUM || '/usr/bin/chromium';
// Software WebGL draws a few frames a second: the game's waits are long in real time.
const slow = { timeout: 120000, polling: 250 };

const LANDSCAPE = { width: 844, height: 390, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const PORTRAIT = { ...LANDSCAPE, width: 390, height: 844 };

let failures = 0;
function check(ok, what, detail = '') {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? ` (${detail})` : ''}`);
  if (!ok) failures++;
  return ok;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function main() {
  if (!fs.existsSync(path.join(site, 'index.html'))) {
    console.error(`test-web: no ${site}/index.html; build it with "make web"`);
    return 2;
  }
  fs.mkdirSync(shots, { recursive: true });
  const server = await startServer(site, 0);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'wildkin-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    // WebGL 2 without a GPU: chromium's own software rasteriser.
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: browserPath, headless: true, userDataDir: profile, args,
    defaultViewport: LANDSCAPE,
  });
  try {
    const page = await browser.newPage();
    const log = [];
    page.on('console', (m) => log.push(m.text()));
    page.on('pageerror', (e) => log.push(`page error: ${e.message}`));
    const cdp = await page.createCDPSession();
    const touch = (type, points) =>
      cdp.send('Input.dispatchTouchEvent', {
        type, touchPoints: points.map(([x, y, id]) => ({ x, y, id, radiusX: 4, radiusY: 4, force: 1 })),
      });
    const report = () => page.evaluate(() => window.wildkin.report());
    const rect = (p) => page.evaluate((p) => window.wildkin.elementRect(p), p);
    const frames = () => page.evaluate(() => window.wildkin.report().frames);
    const waitFrames = async (n) => {
      const start = await frames();
      await page.waitForFunction((f) => window.wildkin.report().frames >= f, slow, start + n);
    };
    const tap = async (p, what) => {
      const r = await rect(p);
      if (!check(r && r.w > 0, `${what} is on the page`, p)) return false;
      const x = r.x + r.w / 2, y = r.y + r.h / 2;
      await touch('touchStart', [[x, y, 1]]);
      await waitFrames(2);
      await touch('touchEnd', []);
      return true;
    };
    const firstFrame = () =>
      page.waitForFunction(() => window.wildkin && window.wildkin.firstFrameAt, slow)
        .then(() => page.evaluate(() => window.wildkin.firstFrameAt));

    // 1. The page loads and draws the level menu.
    await page.goto(url);
    const startMs = await firstFrame();
    check(startMs > 0, 'the page draws its first frame', `${Math.round(startMs)} ms after the page began`);
    await waitFrames(3);
    let r = await report();
    check(r.scene === 'menu', 'the level menu is up', `scene ${r.scene}`);
    const landscapeCanvas = await page.evaluate(() => [window.wildkin.canvas.width, window.wildkin.canvas.height]);
    check(landscapeCanvas[0] === 1688 && landscapeCanvas[1] === 780,
      'the canvas has the page size times the pixel ratio', landscapeCanvas.join(' x '));
    await page.screenshot({ path: path.join(shots, 'menu-landscape.png') });

    await page.setViewport(PORTRAIT);
    await waitFrames(3);
    const portraitCanvas = await page.evaluate(() => [window.wildkin.canvas.width, window.wildkin.canvas.height]);
    check(portraitCanvas[0] === 780 && portraitCanvas[1] === 1688, 'the canvas follows a turn to portrait',
      portraitCanvas.join(' x '));
    await page.screenshot({ path: path.join(shots, 'menu-portrait.png') });
    // The rest plays at one canvas pixel per page pixel: software WebGL draws a few times faster.
    await page.setViewport({ ...LANDSCAPE, deviceScaleFactor: 1 });
    await waitFrames(3);

    // 2. A tap on mission 1 starts the game.
    await tap('MenuCanvas/LevelPanel/Levels/Block_1/1', 'the mission 1 button');
    await page.waitForFunction(() => window.wildkin.report().scene === 'game', slow).catch(() => {});
    r = await report();
    check(r.scene === 'game' && r.mission_level === 1, 'a tap on mission 1 starts it',
      `scene ${r.scene}, mission ${r.mission_level}`);

    // 3. A drag on the stick moves the animal; a second finger taps Jump meanwhile.
    // The opening advertisement holds the game (time scale 0) until its Close button is tapped.
    const adClose = 'AdsManager/NetworkAd/NetworkAdClose';
    for (const until = Date.now() + 120000; Date.now() < until;) {
      const q = await report();
      const close = await rect(adClose);
      if (close && close.w > 0) {
        await tap(adClose, 'the advertisement\'s Close button');
        await waitFrames(2);
      } else if (q.time_scale === 1 && q.player && q.player.position) {
        break;
      }
      await sleep(250);
    }
    r = await report();
    const before = r.player && r.player.position;
    const stick = await rect('HUD/Stick');
    const jump = await rect('HUD/JumpButton');
    if (check(before && stick && stick.w > 0, 'the stick is on the page', JSON.stringify(stick))) {
      const cx = stick.x + stick.w / 2, cy = stick.y + stick.h / 2;
      await touch('touchStart', [[cx, cy, 1]]);
      for (let i = 1; i <= 4; i++) {
        await touch('touchMove', [[cx, cy - (stick.h * 0.45 * i) / 4, 1]]);
        await waitFrames(1);
      }
      const held = [cx, cy - stick.h * 0.45, 1];
      await waitFrames(20);
      if (jump && jump.w > 0) {
        await touch('touchStart', [held, [jump.x + jump.w / 2, jump.y + jump.h / 2, 2]]);
        await waitFrames(2);
        await touch('touchMove', [held]);  // the second finger lifts, the first stays
      }
      await waitFrames(30);
      await page.screenshot({ path: path.join(shots, 'game-drag.png') });
      await touch('touchEnd', []);
      r = await report();
      const after = r.player.position;
      const moved = Math.hypot(after[0] - before[0], after[2] - before[2]);
      check(moved > 1, 'a drag on the stick moves the animal', `${moved.toFixed(2)} m`);
    }

    // 4. A changed stored value survives a reload.
    const soundBefore = await page.evaluate(() => window.wildkin.storedInt('Sound', 1));
    await tap('HUD/MenuButton', 'the menu button');
    await page.waitForFunction(() => window.wildkin.report().screen !== null, slow).catch(() => {});
    await tap('HUD/PauseMenu/PausePanel/Box/Buttons/Sound', 'the sound button');
    await page.waitForFunction((was) => window.wildkin.storedInt('Sound', 1) !== was, slow, soundBefore)
      .catch(() => {});
    const soundSet = await page.evaluate(() => window.wildkin.storedInt('Sound', 1));
    check(soundSet !== soundBefore, 'the sound button changes the stored setting',
      `Sound ${soundBefore} -> ${soundSet}`);
    await page.waitForFunction(() => !window.wildkin.wildkinFlushing(), slow);
    await page.reload();
    await firstFrame();
    const soundAfter = await page.evaluate(() => window.wildkin.storedInt('Sound', 1));
    check(soundAfter === soundSet, 'the stored setting is kept over a reload', `Sound ${soundAfter}`);
    r = await report();
    check(r.scene === 'menu', 'the reloaded page starts at the level menu', `scene ${r.scene}`);

    const errors = log.filter((l) => /page error|abort|exception/i.test(l));
    check(errors.length === 0, 'no script errors on the page', errors.slice(0, 3).join(' | '));
    if (failures) console.log(`--- page log ---\n${log.slice(-60).join('\n')}`);
    console.log(`screenshots in ${shots}`);
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  return failures ? 1 : 0;
}

main().then((code) => process.exit(code), (e) => {
  console.error(`test-web: ${e.stack || e}`);
  process.exit(1);
});
