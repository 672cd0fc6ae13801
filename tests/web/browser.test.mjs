// The browser build as a phone player meets it, in Debian's headless Chromium:
// loading, touch steering, the held finger's volleys, pausing when the page is
// hidden, and records that survive a reload.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, startServer, openPhone, state, until, touch, nextFrames, screenshot, phone } from './harness.mjs';
import { blob, meanColour } from './png.mjs';

let browser, server;
// The page opens on the menu as a launch does; the game's own tests start in the game.
const game = () => server.url + '?scene=1';
before(async () => {
  server = await startServer();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.stop();
});

// The ship is the brightest cyan thing low on the screen: light blue-white hull
// pixels, well above the walls' and the field's dim blues.
const shipPixel = ([r, g, b]) => g > 170 && b > 190 && r > 90 && r < g;
const shipBand = [0, Math.round(phone.height * 0.7), phone.width, phone.height];
function findShip(img) {
  const s = blob(img, shipPixel, ...shipBand);
  assert.ok(s.n >= 40, `no ship on the screen (only ${s.n} ship-coloured pixels in the lower band)`);
  return s;
}

test('the page loads with a progress bar, fills a phone screen crisply and shows the game', async () => {
  const started = Date.now();
  const { context, page, log } = await openPhone(browser, game(), { scale: 2 });
  try {
    const figures = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      const bytes = performance.getEntriesByType('resource').concat(performance.getEntriesByType('navigation'))
        .reduce((sum, e) => sum + (e.transferSize || 0), 0);
      return { firstFrameMs: window.skyFirstFrameMs, canvas: [c.width, c.height], css: [c.clientWidth, c.clientHeight],
               scrollable: document.scrollingElement.scrollHeight > innerHeight, bytes,
               loading: getComputedStyle(document.getElementById('loading')).pointerEvents,
               fill: document.getElementById('fill').style.width,
               // No scrolling, zooming or selecting with a finger, no menu on a long press.
               touchAction: getComputedStyle(c).touchAction, select: getComputedStyle(document.body).userSelect,
               menuShown: c.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true })),
               zoomable: /user-scalable=no/.test(document.querySelector('meta[name=viewport]').content) === false };
    });
    console.log(`# time to first frame ${figures.firstFrameMs.toFixed(0)} ms after navigation ` +
                `(${Date.now() - started} ms with the browser's start); ${(figures.bytes / 1024).toFixed(0)} KB transferred (gzip)`);
    // The drawable follows the device pixel ratio: 1080x1920 on a 540x960 screen at 2x.
    assert.deepEqual(figures.css, [phone.width, phone.height]);
    assert.deepEqual(figures.canvas, [phone.width * 2, phone.height * 2]);
    assert.equal(figures.scrollable, false);
    assert.equal(figures.touchAction, 'none');
    assert.equal(figures.select, 'none');
    assert.equal(figures.menuShown, false);
    assert.equal(figures.zoomable, false);
    // The progress bar ran to its end and the loading screen let go of the touches.
    assert.equal(figures.fill, '100%');
    assert.equal(figures.loading, 'none');

    await page.waitForTimeout(500);
    const img = await screenshot(page);
    const ship = findShip(img);
    // The ship sits in the middle of the lower part of the field (at about 85 % of
    // the height, with room below it for the finger).
    assert.ok(Math.abs(ship.x - phone.width / 2) < 20, `ship at x ${ship.x}`);
    assert.ok(ship.y > phone.height * 0.78 && ship.y < phone.height * 0.95, `ship at y ${ship.y}`);
    // The field between the walls is a dark colour, not black (a failed draw) and not white.
    const field = meanColour(img, 200, 300, 340, 700);
    assert.ok(Math.max(...field) > 12 && Math.max(...field) < 120, `field colour ${field}`);
    // The score's white text at the top centre.
    const text = blob(img, ([r, g, b]) => r > 200 && g > 200 && b > 200, 150, 10, 390, 80);
    assert.ok(text.n > 150, `no score text at the top (${text.n} white pixels)`);
    assert.deepEqual(log.filter((l) => /page error|abort/i.test(l)), []);
  } finally {
    await context.close();
  }
});

test('a touch drag of 100 px moves the ship 100 px on the screen', async () => {
  // At twice the pixels, as on most phones: touches come in CSS pixels.
  const { context, page, cdp } = await openPhone(browser, game(), { scale: 2 });
  try {
    await page.waitForTimeout(300);
    const before = findShip(await screenshot(page));
    const x = 200, y = 600;
    await touch.down(cdp, x, y);
    await nextFrames(page, 2);
    for (let dx = 10; dx <= 100; dx += 10) {
      await touch.move(cdp, x + dx, y);
      await nextFrames(page);
    }
    await nextFrames(page, 2);
    await touch.up(cdp);
    // The volleys fired during the drag fly up and away from the ship's band.
    await page.waitForTimeout(700);
    const after = findShip(await screenshot(page));
    assert.ok(Math.abs(after.x - before.x - 100) <= 3, `the ship moved ${(after.x - before.x).toFixed(1)} px across for a 100 px drag`);
    assert.ok(Math.abs(after.y - before.y) <= 3, `the ship moved ${(after.y - before.y).toFixed(1)} px up or down`);
  } finally {
    await context.close();
  }
});

test('in a desktop browser the mouse is the first finger and Escape the back key', async () => {
  const context = await browser.newContext({ viewport: phone });
  const page = await context.newPage();
  try {
    await page.goto(game());
    await page.waitForFunction(() => window.skyFirstFrameMs !== undefined, null, { timeout: 60000 });
    await page.waitForTimeout(300);
    const before = findShip(await screenshot(page));
    await page.mouse.move(200, 600);
    await page.mouse.down();
    await nextFrames(page, 2);
    await page.mouse.move(300, 600, { steps: 10 });
    await nextFrames(page, 2);
    await page.mouse.up();
    await page.waitForTimeout(700);
    const after = findShip(await screenshot(page));
    assert.ok(Math.abs(after.x - before.x - 100) <= 3, `the ship moved ${(after.x - before.x).toFixed(1)} px for a 100 px mouse drag`);
    // The back key leaves the game for the menu, where there is no ship.
    await page.keyboard.press('Escape');
    await until(page, (s) => s.ship === null, 'the menu after Escape', 10000);
  } finally {
    await context.close();
  }
});

test('a held finger fires a volley every 0.5 s of game time', async () => {
  const { context, page, cdp, log } = await openPhone(browser, game() + '&trace=-');
  try {
    // The weapon is ready again in the first frame 0.5 s after a volley, so a
    // volley may come up to one frame late; the page's longest frame (at most
    // the game's 0.1 s step) bounds that.
    await page.evaluate(() => {
      window.skyLongestFrame = 0;
      let last = performance.now();
      const step = (now) => { window.skyLongestFrame = Math.max(window.skyLongestFrame, now - last); last = now; requestAnimationFrame(step); };
      requestAnimationFrame(step);
    });
    await touch.down(cdp, 270, 600);
    const s0 = await state(page);
    await until(page, (s) => s.t > s0.t + 2.4, '2.4 s of play');
    await touch.up(cdp);
    const s1 = await state(page);
    const late = Math.min(0.1, (await page.evaluate(() => window.skyLongestFrame)) / 1000) + 0.002;
    // The trace goes to the console: one "spawn" line per bullet, with its game time.
    const volleys = [...new Set(log.filter((l) => l.includes('"ev":"spawn"') && l.includes('"tag":"bullet"'))
      .map((l) => JSON.parse(l).t))].sort((a, b) => a - b).filter((t) => t <= s1.t);
    const gaps = volleys.slice(1).map((t, i) => +(t - volleys[i]).toFixed(3));
    assert.ok(volleys.length >= Math.floor((s1.t - s0.t) / (0.5 + late)),
              `only ${volleys.length} volleys in ${(s1.t - s0.t).toFixed(2)} s: ${volleys}`);
    for (const g of gaps) assert.ok(g >= 0.499 && g <= 0.5 + late, `volleys ${gaps.join(', ')} s apart (frames up to ${late.toFixed(3)} s)`);
    // The first volley comes at once, in the frame the finger went down or the next.
    assert.ok(volleys[0] - s0.t <= 2 * late, `first volley at ${volleys[0]}, finger down at ${s0.t}`);
  } finally {
    await context.close();
  }
});

test('a hidden page pauses the game, and it stays paused when the page is back', async () => {
  const { context, page, cdp } = await openPhone(browser, game());
  try {
    await touch.down(cdp, 270, 600);
    await nextFrames(page, 3);
    await touch.up(cdp);
    assert.equal((await state(page)).paused, false);
    // What a browser does when the tab goes out of sight or the phone locks.
    const setHidden = (hidden) => page.evaluate((hidden) => {
      Object.defineProperty(document, 'hidden', { value: hidden, configurable: true });
      Object.defineProperty(document, 'visibilityState', { value: hidden ? 'hidden' : 'visible', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await setHidden(true);
    const paused = await until(page, (s) => s.paused, 'the game to pause', 5000);
    assert.equal(paused.gameOver, false);
    await setHidden(false);
    await nextFrames(page, 10);
    assert.equal((await state(page)).paused, true, 'the game resumed by itself');
  } finally {
    await context.close();
  }
});

test('a game lost keeps its best score across a reload', async () => {
  const { context, page, cdp, log } = await openPhone(browser, game());
  try {
    assert.equal((await state(page)).best, 0);
    // Sweep a held finger across the field so the volleys meet some cubes, then
    // let go and let the cubes through until the last life is gone.
    let x = 270, dx = 20;
    await touch.down(cdp, x, 300);
    const start = (await state(page)).t;
    while ((await state(page)).t < start + 12) {
      x += dx;
      if (x > 500 || x < 40) dx = -dx;
      await touch.move(cdp, x, 300);
      await page.waitForTimeout(40);
    }
    await touch.up(cdp);
    const over = await until(page, (s) => s.gameOver, 'the game to be lost', 120000);
    assert.ok(over.best > 0, `no cube was destroyed, nothing to keep (${JSON.stringify(over.player)})`);
    assert.equal(over.best, over.player.score);
    // The store saves within a second of the write, and the save is copied on to IndexedDB.
    await page.waitForFunction(() => !Module.skyRecordsUnsaved && !Module.skyRecordsBusy && Module.skyRecordsSaved > 0,
                               null, { timeout: 5000 });
    await page.reload();
    await page.waitForFunction(() => window.skyFirstFrameMs !== undefined, null, { timeout: 60000 });
    const again = await state(page);
    assert.equal(again.best, over.best);
    assert.equal(again.games, over.games);
    assert.equal(again.gameOver, false);
    assert.deepEqual(log.filter((l) => /prefs:|records could not/.test(l)), []);
  } finally {
    await context.close();
  }
});
