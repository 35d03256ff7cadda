// Debian's chromium, headless, on a page of the browser build served from this machine's loopback,
// with what a phone player does to it (touches), for web/test-web.mjs and web/bench-web.mjs.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { startServer } from './serve.mjs';

export const LANDSCAPE = { width: 844, height: 390, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
export const PORTRAIT = { ...LANDSCAPE, width: 390, height: 844 };
// Software WebGL draws a few frames a second: the game's waits are long in real time.
export const SLOW = { timeout: 120000, polling: 250 };
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Starts the server and a browser with a fresh profile; close() ends both and removes the profile.
export async function openSession(site, viewport = LANDSCAPE) {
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
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
    userDataDir: profile, args, defaultViewport: viewport,
  });
  const page = await browser.newPage();
  const log = [];
  page.on('console', (m) => log.push(m.text()));
  page.on('pageerror', (e) => log.push(`page error: ${e.message}`));
  const cdp = await page.createCDPSession();
  const game = new Game(page, cdp);
  const close = async () => {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { url, browser, page, log, game, close };
}

// The running game as the page's window.wildkin shows it, and fingers on its canvas.
export class Game {
  constructor(page, cdp) {
    this.page = page;
    this.cdp = cdp;
  }
  // Fingers: [x, y, id] in CSS pixels; fingers missing from a later list are lifted.
  touch(type, points) {
    return this.cdp.send('Input.dispatchTouchEvent', {
      type, touchPoints: points.map(([x, y, id]) => ({ x, y, id, radiusX: 4, radiusY: 4, force: 1 })),
    });
  }
  report() { return this.page.evaluate(() => window.wildkin.report()); }
  rect(p) { return this.page.evaluate((p) => window.wildkin.elementRect(p), p); }
  async waitFrames(n) {
    const start = (await this.report()).frames;
    await this.page.waitForFunction((f) => window.wildkin.report().frames >= f, SLOW, start + n);
  }
  firstFrame() {
    return this.page.waitForFunction(() => window.wildkin && window.wildkin.firstFrameAt, SLOW)
      .then(() => this.page.evaluate(() => window.wildkin.firstFrameAt));
  }
  // Taps the middle of the UI element at `p`; false when it is not on the page.
  async tap(p) {
    const r = await this.rect(p);
    if (!r || !(r.w > 0)) return false;
    await this.touch('touchStart', [[r.x + r.w / 2, r.y + r.h / 2, 1]]);
    await this.waitFrames(2);
    await this.touch('touchEnd', []);
    return true;
  }
  // The advertisement shown as a level starts holds the game until its Close button is tapped.
  async closeAds(ms = 120000) {
    const close = 'AdsManager/NetworkAd/NetworkAdClose';
    let taps = 0;
    for (const until = Date.now() + ms; Date.now() < until;) {
      const q = await this.report();
      if (await this.tap(close)) {
        taps++;
        await this.waitFrames(2);
      } else if (q.time_scale === 1 && q.player && q.player.position) {
        return taps;
      }
      await sleep(250);
    }
    return taps;
  }
}
