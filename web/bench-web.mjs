// Figures of the browser build in headless chromium (software WebGL), one fresh browser per run:
//   node web/bench-web.mjs [SITE_DIR] [RUNS] [SECONDS]
// start: milliseconds from the page's start to the first drawn frame (the level menu);
// game scene, mission 1 at 844 x 390 CSS pixels and pixel ratio 1, after its advertisement is
// closed, over SECONDS of real time: milliseconds per frame between frames (what the player sees),
// in the game's frame (logic, physics, animals) and in issuing the drawing. Medians over RUNS.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { LANDSCAPE, openSession, sleep } from './driver.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = process.argv[2] || path.join(here, '..', 'build-web', 'site');
const runs = Number(process.argv[3] || 5);
const seconds = Number(process.argv[4] || 10);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const starts = [], frame = [], game = [], draw = [];
for (let i = 0; i < runs; i++) {
  const s = await openSession(site, { ...LANDSCAPE, deviceScaleFactor: 1 });
  try {
    await s.page.goto(s.url);
    starts.push(await s.game.firstFrame());
    await s.page.goto(s.url + '?scene=game&level=1');
    await s.game.firstFrame();
    await s.game.closeAds();
    await s.game.waitFrames(10);
    await s.page.evaluate(() => window.wildkin.takeTiming());
    const t0 = await s.page.evaluate(() => performance.now());
    await sleep(seconds * 1000);
    const t = await s.page.evaluate(() => window.wildkin.takeTiming());
    const t1 = await s.page.evaluate(() => performance.now());
    frame.push((t1 - t0) / t.frames);
    game.push(t.game_ms / t.frames);
    draw.push(t.draw_ms / t.frames);
    console.log(`run ${i + 1}: start ${starts[i].toFixed(0)} ms, ${t.frames} frames, ` +
      `${frame[i].toFixed(1)} ms/frame (game ${game[i].toFixed(1)}, drawing ${draw[i].toFixed(1)})`);
  } finally {
    await s.close();
  }
}
console.log(JSON.stringify({
  runs, start_ms: median(starts), frame_ms: median(frame), game_ms: median(game), draw_ms: median(draw),
}));
