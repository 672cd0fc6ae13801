// What the browser tests share: the local server, Debian's Chromium driven by
// playwright-core as a phone (540x960, touch, mobile), touches sent through the
// DevTools protocol as a touch screen sends them, and the game's state.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const source = path.resolve(here, '../..');
export const out = process.env.SKY_WEB_OUT || path.join(source, 'build-web/game/out');
export const chromiumPath = process.env.SKY_CHROMIUM || '/usr/bin/chromium';
export const phone = { width: 540, height: 960 };

export async function loadPlaywright() {
  if (!existsSync(path.join(here, 'node_modules/playwright-core')))
    throw new Error('playwright-core is missing: run `npm ci` in tests/web (make web does)');
  if (!existsSync(chromiumPath)) throw new Error(`no Chromium at ${chromiumPath} (tools/deps.sh --web installs it)`);
  return (await import('playwright-core')).chromium;
}

export function startServer() {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [path.join(source, 'tools/web/serve.mjs'), out, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
    let text = '';
    child.stdout.on('data', (d) => {
      text += d;
      const m = /at (http:\/\/\S+)/.exec(text);
      if (m) resolve({ url: m[1], stop: () => child.kill() });
    });
    child.on('exit', (code) => reject(new Error(`the test server ended (${code})`)));
  });
}

export async function launch() {
  const chromium = await loadPlaywright();
  // Playwright adds --no-sandbox itself where Chromium needs it (as root).
  return chromium.launch({ executablePath: chromiumPath, args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'] });
}

// A fresh phone: its own storage, so records from one test never reach another
// unless the test reloads the same page.
export async function openPhone(browser, url, { scale = 1 } = {}) {
  const context = await browser.newContext({ viewport: phone, deviceScaleFactor: scale, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  const log = [];
  page.on('console', (m) => log.push(m.text()));
  page.on('pageerror', (e) => log.push('page error: ' + e.message));
  const cdp = await context.newCDPSession(page);
  await page.goto(url);
  await waitForFirstFrame(page, log);
  return { context, page, cdp, log };
}

export async function waitForFirstFrame(page, log) {
  try {
    await page.waitForFunction(() => window.skyFirstFrameMs !== undefined, null, { timeout: 60000 });
  } catch (e) {
    throw new Error('the game drew no frame; the page said:\n' + log.join('\n'));
  }
}

export async function state(page) {
  return JSON.parse(await page.evaluate(() => Module.ccall('sky_web_state', 'string', [], [])));
}

// Waits until `pred(state)` holds (the game runs at its own pace in real time).
export async function until(page, pred, what, timeoutMs = 60000) {
  const start = Date.now();
  let s;
  for (;;) {
    s = await state(page);
    if (pred(s)) return s;
    if (Date.now() - start > timeoutMs) throw new Error(`gave up waiting for ${what}; last state: ${JSON.stringify(s)}`);
    await page.waitForTimeout(50);
  }
}

// One finger (id 0) on the touch screen, in CSS pixels from the top left.
export const touch = {
  down: (cdp, x, y) => cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 0 }] }),
  move: (cdp, x, y) => cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x, y, id: 0 }] }),
  up: (cdp) => cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] }),
};

// Animation frames the page has drawn since it loaded (a frame passes between
// touches the way it does for a finger).
export const nextFrames = (page, n = 1) =>
  page.evaluate((n) => new Promise((done) => { const step = () => (n-- > 0 ? requestAnimationFrame(step) : done()); step(); }), n);

export async function screenshot(page) {
  const { decodePng } = await import('./png.mjs');
  return decodePng(await page.screenshot({ scale: 'css' }));
}
