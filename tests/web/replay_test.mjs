// Replays between the desktop app and the browser's build: a bot run recorded by the desktop
// app (`brovik --headless --record`) plays back exactly in the page (?replay=URL, headless,
// every digest checked), and the same replay with one digest value changed is caught there,
// naming the frame and the field. (The other way, a replay the page recorded and offered as a
// download played back by the desktop app, is the phone test's.)
//
//   node replay_test.mjs --site SITE --server brovik-web-server --access-server access-server \
//     --app brovik --out DIR

import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { checkList, launchBrowser, startServer, watchConsole } from './browser.mjs';

const { values: args } = parseArgs({
  options: { site: { type: 'string' }, server: { type: 'string' }, 'access-server': { type: 'string' },
             app: { type: 'string' }, out: { type: 'string' } },
});
mkdirSync(args.out, { recursive: true });

const { check, fail, finish } = checkList();

// A headless bot run of the desktop app from `layout`, `stages` stages long at most, recorded
// into `file`.
function recordOnDesktop(layout, seed, stages, seconds, file) {
  const data = join(args.out, `desktop-data-${layout}`);
  rmSync(data, { recursive: true, force: true });
  mkdirSync(data, { recursive: true });
  writeFileSync(join(data, 'settings.json'),
    JSON.stringify({ format: 1, values: { StageLevel: layout, FBStageLevel: layout + 1 } }));
  const run = spawnSync(args.app, ['--headless', '--stages', String(stages), '--seconds', String(seconds),
    '--seed', String(seed), '--data-dir', data, '--record', file], { encoding: 'utf8' });
  check(run.status === 0, `the desktop app recorded a bot run of layout ${layout} (exit ${run.status})`);
  if (run.status !== 0) console.log(run.stdout + run.stderr);
}

// The page's verdict on the replay served as /test-replay.brvr.
async function playInPage(browser, origin, bytes) {
  // No service worker: the replay's request must reach the route below.
  const context = await browser.newContext({ serviceWorkers: 'block', viewport: { width: 360, height: 640 } });
  const page = await context.newPage();
  const messages = [];
  watchConsole(page, messages);
  // The worker is left out on purpose (above); its refusal is no fault of the page.
  const blocked = /Service Worker registration blocked/;
  const faults = () => messages.filter((m) => !blocked.test(m));
  await page.route('**/test-replay.brvr', (route) =>
    route.fulfill({ status: 200, contentType: 'application/octet-stream', body: bytes }));
  await page.goto(`${origin}/?replay=test-replay.brvr&access=${encodeURIComponent(accessUrl)}`);
  await page.waitForFunction(() => window.brovikReplay && window.brovikReplay.done, null, { timeout: 240000 });
  const verdict = await page.evaluate(() => window.brovikReplay);
  verdict.label = await page.evaluate(() => document.getElementById('label').textContent);
  verdict.messages = faults();
  await context.close();
  return verdict;
}

const access = await startServer(args['access-server'],
  ['--port', '0', '--out', join(args.out, 'reports.jsonl')], /listening on http:\/\/127\.0\.0\.1:(\d+)/);
const accessUrl = `http://127.0.0.1:${access.port}/client/access`;
const web = await startServer(args.server, ['--root', args.site, '--port', '0'], /127\.0\.0\.1:(\d+)\//);
const origin = `http://127.0.0.1:${web.port}`;
const browser = await launchBrowser();
try {
  // Three stages from layout 3 hold an interstitial (from stage 4 on, one shows at a stage's
  // end): about 5,000 frames.
  const runs = [{ layout: 0, seed: 9, stages: 1, seconds: 40 }, { layout: 13, seed: 21, stages: 1, seconds: 20 },
    { layout: 3, seed: 9, stages: 3, seconds: 150 }];
  for (const { layout, seed, stages, seconds } of runs) {
    const file = join(args.out, `desktop-layout-${layout}.brvr`);
    recordOnDesktop(layout, seed, stages, seconds, file);
    const bytes = readFileSync(file);
    const frames = /(\d+) frames/.exec(spawnSync(args.app, ['--replay', file], { encoding: 'utf8' }).stdout);

    const played = await playInPage(browser, origin, bytes);
    check(played.exact && /the replay played back exactly: \d+ frames, \d+ digests equal/.test(played.verdict),
      `layout ${layout}: the desktop's replay plays back exactly in the browser: ${played.verdict}`);
    check(frames && played.verdict.includes(`${frames[1]} frames`),
      `layout ${layout}: as many frames as the desktop app plays back (${frames && frames[1]})`);
    check(played.label === played.verdict, 'the page shows the verdict');
    check(played.messages.length === 0, `no console error or warning: ${played.messages.join(' | ')}`);

    // The last digest's last value (the stored statue bricks, a number) changed by one digit.
    if (layout === 0) {
      const edited = Buffer.from(bytes);
      const last = edited.length - 1;
      edited[last] = edited[last] === 0x37 ? 0x38 : 0x37;
      writeFileSync(join(args.out, 'desktop-edited.brvr'), edited);
      const caught = await playInPage(browser, origin, edited);
      check(!caught.exact && /the playback differs from the replay at frame \d+: stored BrickNum was/.test(caught.verdict),
        `an edited digest is caught in the browser, naming the frame and the field: ${caught.verdict}`);
    }
  }

  // A file that is no replay is refused, saying why.
  const refused = await playInPage(browser, origin, Buffer.from('PNG image data, 512 x 512'));
  check(!refused.exact && refused.verdict.startsWith('test-replay.brvr: not a replay'),
    `a file that is no replay is refused, naming it: ${refused.verdict}`);
} catch (error) {
  fail(error);
}
await finish(browser, [web, access]);
