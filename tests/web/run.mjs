// Runs the browser tests when the browser build is present; exits 77 (ctest's
// "skipped") when it is not. Once the build is there, nothing may be missing.
import { existsSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const out = process.env.SKY_WEB_OUT || path.resolve(here, '../../build-web/game/out');
if (!existsSync(path.join(out, 'index.html'))) {
  console.log(`no browser build in ${out} (make web builds it); the browser tests are skipped`);
  process.exit(77);
}
const r = spawnSync(process.execPath, ['--test', '--test-reporter=spec', path.join(here, 'browser.test.mjs')],
                    { stdio: 'inherit', env: { ...process.env, SKY_WEB_OUT: out } });
process.exit(r.status ?? 1);
