// The browser build played in Debian's headless chromium over the DevTools protocol, as a phone
// player would: touches only, on a page served from this machine's loopback.
//   node web/test-web.mjs [SITE_DIR] [--shots DIR]
// Checks: the page loads and draws the level menu (screenshots in landscape and portrait), a tap
// on mission 1 starts the game, a drag on the virtual stick (with a second finger tapping Jump
// meanwhile) moves the animal and is heard through Web Audio, a hidden page pauses the game, and
// the sound setting switched off in the pause panel is still off after a reload. Prints the start-to-first-frame time; exits 1 on the first failed check.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { LANDSCAPE, PORTRAIT, SLOW, openSession } from './driver.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const argv = process.argv.slice(2);
const shotsAt = argv.indexOf('--shots');
const shots = shotsAt >= 0 ? argv.splice(shotsAt, 2)[1] : path.join(here, '..', 'build-web', 'shots');
const site = argv[0] || path.join(here, '..', 'build-web', 'site');

let failures = 0;
function check(ok, what, detail = '') {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? ` (${detail})` : ''}`);
  if (!ok) failures++;
  return ok;
}

async function main() {
  if (!fs.existsSync(path.join(site, 'index.html'))) {
    console.error(`test-web: no ${site}/index.html; build it with "make web"`);
    return 2;
  }
  fs.mkdirSync(shots, { recursive: true });
  const { url, page, log, game, close } = await openSession(site, LANDSCAPE);
  try {
    const touch = (type, points) => game.touch(type, points);
    const report = () => game.report();
    const rect = (p) => game.rect(p);
    const waitFrames = (n) => game.waitFrames(n);
    const firstFrame = () => game.firstFrame();
    const tap = async (p, what) => check(await game.tap(p), `${what} is on the page`, p);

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
    await page.waitForFunction(() => window.wildkin.report().scene === 'game', SLOW).catch(() => {});
    r = await report();
    check(r.scene === 'game' && r.mission_level === 1, 'a tap on mission 1 starts it',
      `scene ${r.scene}, mission ${r.mission_level}`);

    // 3. A drag on the stick moves the animal; a second finger taps Jump meanwhile.
    // The opening advertisement holds the game (time scale 0) until its Close button is tapped.
    check((await game.closeAds()) > 0, "the opening advertisement's Close button is tapped");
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
      const sound = await page.evaluate(() => {
        const a = window.wildkin.wildkinAudio;
        return a && a.ctx ? { state: a.ctx.state, clips: Object.keys(a.buffers).length } : null;
      });
      check(sound && sound.clips > 0, 'the game\'s sounds go to Web Audio', JSON.stringify(sound));
    }

    // A hidden page (another tab, the phone's home screen) pauses the game; coming back resumes.
    const setHidden = (hidden) => page.evaluate((hidden) => {
      Object.defineProperty(document, 'hidden', { value: hidden, configurable: true });
      Object.defineProperty(document, 'visibilityState', {
        value: hidden ? 'hidden' : 'visible', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await setHidden(true);
    await waitFrames(2);
    const hiddenScale = (await report()).time_scale;
    await setHidden(false);
    await waitFrames(2);
    const shownScale = (await report()).time_scale;
    check(hiddenScale === 0 && shownScale === 1, 'a hidden page pauses the game and a shown one resumes it',
      `time scale ${hiddenScale} hidden, ${shownScale} shown`);

    // 4. A changed stored value survives a reload.
    const soundBefore = await page.evaluate(() => window.wildkin.storedInt('Sound', 1));
    await tap('HUD/MenuButton', 'the menu button');
    await page.waitForFunction(() => window.wildkin.report().screen !== null, SLOW).catch(() => {});
    await tap('HUD/PauseMenu/PausePanel/Box/Buttons/Sound', 'the sound button');
    await page.waitForFunction((was) => window.wildkin.storedInt('Sound', 1) !== was, SLOW, soundBefore)
      .catch(() => {});
    const soundSet = await page.evaluate(() => window.wildkin.storedInt('Sound', 1));
    check(soundSet !== soundBefore, 'the sound button changes the stored setting',
      `Sound ${soundBefore} -> ${soundSet}`);
    await page.waitForFunction(() => !window.wildkin.wildkinFlushing(), SLOW);
    await page.reload();
    await firstFrame();
    const soundAfter = await page.evaluate(() => window.wildkin.storedInt('Sound', 1));
    check(soundAfter === soundSet, 'the stored setting is kept over a reload', `Sound ${soundAfter}`);
    r = await report();
    check(r.scene === 'menu', 'the reloaded page starts at the level menu', `scene ${r.scene}`);

    // A save damaged in the browser's storage is moved aside and its last good copy restored (the
    // copy made as this page opened a save that had changed since the newest copy).
    await page.evaluate(() => {
      const FS = window.wildkin.FS;
      FS.writeFile('/data/settings.db', new Uint8Array(8192).fill(0x42));
      // Its write-ahead log would still hold the pages: the damage takes the whole save.
      for (const f of ['/data/settings.db-wal', '/data/settings.db-shm']) {
        try { FS.unlink(f); } catch (e) { /* not there */ }
      }
      window.wildkin.wildkinFlush();
    });
    await page.waitForFunction(() => !window.wildkin.wildkinFlushing(), SLOW);
    const logged = log.length;
    await page.reload();
    await firstFrame();
    const restored = await page.evaluate(() => window.wildkin.storedInt('Sound', 1));
    const repair = log.slice(logged).find((l) => l.includes('is damaged'));
    check(restored === soundSet && repair, 'a damaged save is set aside and its copy restored',
      `Sound ${restored}; ${repair || 'no repair logged'}`);

    const errors = log.filter((l) => /page error|abort|exception/i.test(l));
    check(errors.length === 0, 'no script errors on the page', errors.slice(0, 3).join(' | '));
    if (failures) console.log(`--- page log ---\n${log.slice(-60).join('\n')}`);
    console.log(`screenshots in ${shots}`);
  } finally {
    await close();
  }
  return failures ? 1 : 0;
}

main().then((code) => process.exit(code), (e) => {
  console.error(`test-web: ${e.stack || e}`);
  process.exit(1);
});
