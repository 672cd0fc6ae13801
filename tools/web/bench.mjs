// Measures the browser build in Debian's headless Chromium (SwiftShader) as the
// tests' phone: the download (gzip, as the test server sends it), the time from
// navigation to the first frame, and the render benchmark's heaviest scene.
// usage: node tools/web/bench.mjs [OUTDIR]     (after make web)
import { readdirSync, readFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import path from 'node:path';
import { launch, startServer, openPhone, out as defaultOut } from '../../tests/web/harness.mjs';

const out = process.argv[2] || defaultOut;
let total = 0, totalGz = 0;
for (const f of readdirSync(out).sort()) {
  const raw = readFileSync(path.join(out, f)), gz = gzipSync(raw, { level: 9 }).length;
  total += raw.length; totalGz += gz;
  console.log(`${f.padEnd(12)} ${(raw.length / 1024).toFixed(0).padStart(6)} KB, gzip ${(gz / 1024).toFixed(0).padStart(5)} KB`);
}
console.log(`${'all'.padEnd(12)} ${(total / 1024).toFixed(0).padStart(6)} KB, gzip ${(totalGz / 1024).toFixed(0).padStart(5)} KB`);

const server = await startServer();
const browser = await launch();
try {
  const firsts = [];
  for (let i = 0; i < 3; i++) {
    const { context, page } = await openPhone(browser, server.url);
    firsts.push(await page.evaluate(() => window.skyFirstFrameMs));
    await context.close();
  }
  console.log(`first frame after navigation: ${firsts.map((t) => t.toFixed(0) + ' ms').join(', ')}`);

  const context = await browser.newContext({ viewport: { width: 540, height: 960 }, hasTouch: true, isMobile: true });
  // WebGL's finish() returns before Chromium's GPU process has drawn anything;
  // reading back one pixel waits for it, so "wait until drawn" holds here too.
  await context.addInitScript(() => {
    const px = new Uint8Array(4);
    WebGL2RenderingContext.prototype.finish = function () { this.readPixels(0, 0, 1, 1, this.RGBA, this.UNSIGNED_BYTE, px); };
  });
  const page = await context.newPage();
  const lines = [];
  page.on('console', (m) => lines.push(m.text()));
  await page.goto(server.url + '?bench-render');
  const start = Date.now();
  while (!lines.some((l) => l.includes('our CPU work')) && Date.now() - start < 300000) await page.waitForTimeout(200);
  console.log(lines.filter((l) => /render benchmark|draw calls|frame \(|submit|CPU work/.test(l)).join('\n'));
  await context.close();
} finally {
  await browser.close();
  server.stop();
}
