// The game in a phone's browser (headless chromium): loading, splash, title, a run steered by
// touch, followers, the page hidden and shown, the access report, a whole stage played by the
// bot without a console warning, saves across reloads and pagehide, offline play and a fresh
// install after the site's data is cleared; the replays of the touch run and of the bot's stage
// saved from the page's button and played back exactly by the desktop app (--app). Screenshots
// of each step and the saved replays are kept in --out.
//
//   node phone_test.mjs --site SITE --server brovik-web-server --access-server access-server \
//     --app brovik --out DIR

import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import {
  canvasToScreenshot, checkList, decodePng, launchBrowser, phone, startServer, state, waitFor,
  waitForFirstFrame, watchConsole,
} from './browser.mjs';

const { values: args } = parseArgs({
  options: { site: { type: 'string' }, server: { type: 'string' },
             'access-server': { type: 'string' }, app: { type: 'string' }, out: { type: 'string' } },
});
mkdirSync(args.out, { recursive: true });

const { check, fail, finish } = checkList();

// Colours of the picture, by what they show.
const isAntBody = ([r, g, b]) => r > 25 && r < 110 && g < 90 && b < 80 && r >= b + 8;  // dark brown
const notBlack = ([r, g, b]) => r + g + b > 60;

async function shot(page, name) {
  const file = join(args.out, `${name}.png`);
  const png = await page.screenshot({ path: file });
  return decodePng(png);
}

// Whether the ant's brown body is drawn where the game projects the player: its origin is at
// its feet, the body just above, within a few CSS pixels of that column.
async function antDrawnAtPlayer(page, picture, now) {
  if (!now.player) return { found: false, where: 'no player' };
  const [x, y] = await canvasToScreenshot(page, now.player.canvas, now.canvas);
  const ratio = picture.width / phone.viewport.width;
  for (let dy = -30; dy <= 4; dy += 1) {
    for (let dx = -4; dx <= 4; dx += 2) {
      const colour = picture.at((x + dx) * ratio, (y + dy) * ratio);
      if (isAntBody(colour)) return { found: true, where: `${colour} at ${x.toFixed(0)},${(y + dy).toFixed(0)}` };
    }
  }
  return { found: false, where: `${picture.at(x * ratio, y * ratio)} at ${x.toFixed(0)},${y.toFixed(0)}` };
}

// A drag by touch (CDP: playwright's touchscreen only taps).
async function drag(cdp, from, to, steps, pauseMs) {
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: from[0], y: from[1] }] });
  for (let i = 1; i <= steps; ++i) {
    const x = from[0] + ((to[0] - from[0]) * i) / steps, y = from[1] + ((to[1] - from[1]) * i) / steps;
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x, y }] });
    await new Promise((r) => setTimeout(r, pauseMs));
  }
}
async function lift(cdp) {
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// The files the game keeps in IndexedDB (Emscripten's IDBFS database of the /data mount), and
// the device id among them.
async function storedFiles(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('/data');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) { resolve({}); return; }
      const store = db.transaction('FILE_DATA').objectStore('FILE_DATA');
      const files = {};
      store.openCursor().onsuccess = (event) => {
        const cursor = event.target.result;
        if (!cursor) { db.close(); resolve(files); return; }
        const contents = cursor.value.contents;
        files[cursor.key] = contents ? new TextDecoder().decode(contents).slice(0, 64) : null;
        cursor.continue();
      };
    };
  }));
}

// The page's replay button pressed (a finger's tap, or a click): the download it starts, saved
// in --out as `name`, is a replay file named as the desktop's newest ring entry, which the
// desktop app plays back exactly.
async function saveReplay(page, name, tap) {
  const button = await page.$('#replay');
  const box = await button.boundingBox();
  const centre = [box.x + box.width / 2, box.y + box.height / 2];
  const [download] = await Promise.all([
    page.waitForEvent('download', { timeout: 10000 }),
    tap ? page.touchscreen.tap(...centre) : page.mouse.click(...centre),
  ]);
  check(download.suggestedFilename() === 'replay-1.brvr',
    `the replay button downloads "${download.suggestedFilename()}" (${name})`);
  const file = join(args.out, name);
  await download.saveAs(file);
  const bytes = readFileSync(file);
  check(bytes.subarray(0, 8).toString('latin1') === 'BRVRPLAY' && bytes.readUInt32LE(8) === 2,
    `the download is a version 2 replay of ${bytes.length} bytes (${name})`);
  const played = spawnSync(args.app, ['--replay', file], { encoding: 'utf8' });
  check(played.status === 0 && played.stdout.includes('the replay played back exactly'),
    `the desktop app plays the browser's replay back exactly (${name}): ${played.stdout.trim().split('\n').pop()}`);
  if (played.status !== 0) console.log(played.stdout + played.stderr);
  return box;
}

async function setHidden(page, hidden) {
  await page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

const reports = join(args.out, 'reports.jsonl');
const access = await startServer(args['access-server'], ['--port', '0', '--out', reports],
  /listening on http:\/\/127\.0\.0\.1:(\d+)/);
const web = await startServer(args.server, ['--root', args.site, '--port', '0'], /127\.0\.0\.1:(\d+)\//);
const origin = `http://127.0.0.1:${web.port}`;
const accessUrl = `http://127.0.0.1:${access.port}/client/access`;
const browser = await launchBrowser();

try {
  // ---- a phone: loading, splash, title, touch -------------------------------------------
  {
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    const messages = [];
    watchConsole(page, messages);
    await page.goto(`${origin}/?seed=3&access=${encodeURIComponent(accessUrl)}`);
    const load = await waitForFirstFrame(page);
    check(load.steps.includes('Loading') && load.steps.includes('Starting') && load.steps.includes('Ready'),
      `the loading screen showed its steps: ${load.steps.join(', ')}`);
    check(load.history.some((p) => p > 0.1 && p < 0.9) && load.progress === 1,
      `the loading bar filled step by step to 100 % (${load.history.length} steps)`);
    check(await page.evaluate(() => document.getElementById('bar').getAttribute('aria-valuenow')) === '100',
      'the bar says 100');
    const splash = await shot(page, '1-splash');
    const first = await state(page);
    check(first.scene !== 'game', `the first frame is the splash (scene "${first.scene}")`);
    check(notBlack(splash.at(splash.width / 2, splash.height / 2)), 'the splash is drawn');
    check(first.canvas[0] === 780 && first.canvas[1] === 1688,
      `the canvas is 390x844 at the capped pixel ratio 2 (${first.canvas})`);

    await waitFor(page, 'the title screen', (s) => s.titleWaits, 30000);
    await page.waitForTimeout(1000);  // the camera settles on the title view
    const titlePicture = await shot(page, '2-title');
    const title = await state(page);
    check(title.stage === 1, `the title screen is of stage 1 ("关卡 1"): ${title.stage}`);
    // The title's tutorial hand, white, below the ant (the view's 71 % down, in the middle).
    const [vx, vy, vw, vh] = title.viewport;
    let hand = false;
    for (let fy = 0.69; fy <= 0.74 && !hand; fy += 0.005) {
      for (let fx = 0.48; fx <= 0.56 && !hand; fx += 0.01) {
        const [hx, hy] = await canvasToScreenshot(page, [vx + vw * fx, title.canvas[1] - vy - vh * (1 - fy)],
          title.canvas);
        hand = titlePicture.at(hx * 3, hy * 3).every((c) => c > 235);
      }
    }
    check(hand, 'the title screen shows its tutorial hand');
    const ant = await antDrawnAtPlayer(page, titlePicture, title);
    check(ant.found, `the ant is drawn where the game projects it (${ant.where})`);

    // A tap in the lower half starts the run.
    await page.touchscreen.tap(195, 650);
    const running = await waitFor(page, 'the run to start', (s) => !s.titleWaits, 5000);
    await page.waitForTimeout(600);
    const later = await state(page);
    check(later.player.world[2] > running.player.world[2] + 0.3,
      `the ant runs forward (z ${running.player.world[2].toFixed(2)} -> ${later.player.world[2].toFixed(2)})`);

    // A drag to the right steers the ant to the right (the camera follows it, so the road moves
    // on the screen and the ant is drawn where the game projects it).
    const cdp = await context.newCDPSession(page);
    const before = await state(page);
    await drag(cdp, [195, 650], [300, 650], 10, 30);
    await page.waitForTimeout(400);
    const steered = await state(page);
    const steerPicture = await shot(page, '3-steered');
    await lift(cdp);
    check(steered.player.world[0] > before.player.world[0] + 0.2,
      `the ant follows the finger to the right (x ${before.player.world[0].toFixed(2)} -> ${steered.player.world[0].toFixed(2)})`);
    const steeredAnt = await antDrawnAtPlayer(page, steerPicture, steered);
    check(steeredAnt.found, `the ant is drawn where it was steered to (${steeredAnt.where})`);

    // A scripted run: sweeps left and right until the ant has followers.
    let followers = steered.followers;
    for (let sweep = 0; sweep < 16 && followers === steered.followers; ++sweep) {
      const x = sweep % 2 ? 110 : 280;
      await drag(cdp, [195, 650], [x, 650], 6, 40);
      await page.waitForTimeout(300);
      await lift(cdp);
      followers = (await state(page)).followers;
    }
    await shot(page, '4-followers');
    check(followers !== steered.followers, `the follower counter changed (${steered.followers} -> ${followers})`);

    // Hidden: the game and its sound stand still; shown again, both go on.
    await setHidden(page, true);
    const hidden = await waitFor(page, 'the page to be hidden', (s) => s.hidden, 3000);
    await page.waitForTimeout(500);
    const stillHidden = await state(page);
    check(stillHidden.time === hidden.time, `a hidden page's game stands still (${hidden.time} -> ${stillHidden.time})`);
    check(stillHidden.audio.length > 0 && stillHidden.audio.every((a) => a === 'suspended'),
      `a hidden page is silent (${stillHidden.audio})`);
    await setHidden(page, false);
    await page.waitForTimeout(500);
    const shown = await state(page);
    check(!shown.hidden && shown.time > stillHidden.time, `shown again, the game goes on (${shown.time})`);
    check(shown.audio.every((a) => a === 'running'), `shown again, the sound plays (${shown.audio})`);

    // The replay button: small, in the game's top row between the stage's name and the
    // minimap, over nothing the game shows; a finger's tap on it is the button's alone.
    const box = await saveReplay(page, 'phone-replay.brvr', true);
    const top = await page.evaluate(([x, y]) => document.elementFromPoint(x, y).id,
      [box.x + box.width / 2, box.y + box.height / 2]);
    check(box.width >= 40 && box.width <= 48 && box.y + box.height < 60 && box.x > 195 && top === 'replay',
      `the replay button is a ${box.width}x${box.height} target at ${box.x.toFixed(0)},${box.y.toFixed(0)}, topmost there`);
    await shot(page, '4b-replay-button');
    await page.waitForTimeout(300);
    const replays = await storedFiles(page);
    check('/data/replays/replay-1.brvr' in replays && replays['/data/replays/replay-1.brvr'].startsWith('BRVRPLAY'),
      'the run\'s replay is kept in the browser\'s IndexedDB (replays/replay-1.brvr)');

    // The access report reached the development server through fetch and its CORS answers.
    for (let i = 0; i < 50 && !(existsSync(reports) && readFileSync(reports, 'utf8').length); ++i) {
      await page.waitForTimeout(100);
    }
    const lines = existsSync(reports) ? readFileSync(reports, 'utf8').trim().split('\n').filter(Boolean) : [];
    check(lines.length >= 1, `the access report reached the access server (${lines.length} reports)`);
    check(messages.length === 0, `no console error or warning on the phone: ${messages.join(' | ')}`);
    await context.close();
  }

  // ---- a desktop browser: the mouse is the finger ------------------------------------------
  {
    const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
    const page = await context.newPage();
    await page.goto(`${origin}/?seed=3&access=${encodeURIComponent(accessUrl)}`);
    await waitFor(page, 'the title screen', (s) => s.titleWaits, 30000);
    await page.mouse.move(270, 800);
    await page.mouse.down();
    await page.mouse.move(330, 800, { steps: 5 });
    await page.waitForTimeout(300);
    await page.mouse.up();
    const now = await state(page);
    check(!now.titleWaits, 'a mouse press in the lower half starts the run on a desktop browser');
    await context.close();
  }

  // ---- a phone turned sideways: a 9:16 portrait between black bars -------------------------
  {
    const context = await browser.newContext({ ...phone, viewport: { width: 844, height: 390 } });
    const page = await context.newPage();
    await page.goto(`${origin}/?seed=3&access=${encodeURIComponent(accessUrl)}`);
    await waitForFirstFrame(page);
    const box = await page.evaluate(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return { left: r.left, width: r.width, height: r.height };
    });
    check(Math.abs(box.width / box.height - 9 / 16) < 0.01 && Math.abs(box.left + box.width / 2 - 422) < 2,
      `in landscape the canvas is a centred 9:16 portrait (${box.width.toFixed(1)}x${box.height.toFixed(1)} at ${box.left.toFixed(1)})`);
    await page.waitForTimeout(500);  // the loading screen fades out
    const picture = await shot(page, '0-landscape');
    check(picture.at(40, 600).every((c) => c < 8) && notBlack(picture.at(1266, 600)),
      'the bars beside it are black and the splash is drawn between them');
    await context.close();
  }

  // ---- the bot plays a whole stage; saves, offline, fresh install --------------------------
  {
    const context = await browser.newContext({ viewport: { width: 360, height: 640 } });
    const page = await context.newPage();
    const messages = [];
    watchConsole(page, messages);
    const address = `${origin}/?bot=1&seed=3&access=${encodeURIComponent(accessUrl)}`;
    await page.goto(address);
    await waitFor(page, 'the title screen', (s) => s.titleWaits, 30000);
    // Hidden and shown again on the title screen, where no frame runs hidden: the game hears
    // of both (its cross-promotion button picks a new video, a random draw), and so does the
    // replay, which the desktop app plays back exactly below.
    for (let i = 0; i < 3; ++i) {
      await setHidden(page, true);
      await page.waitForTimeout(200);
      await setHidden(page, false);
      await page.waitForTimeout(200);
    }
    const cleared = await waitFor(page, 'stage 1 to be cleared', (s) => s.stage === 2, 150000);
    await shot(page, '5-bot-cleared');
    await saveReplay(page, 'bot-stage-replay.brvr', false);
    check(messages.length === 0, `no console error or warning during a whole stage: ${messages.join(' | ')}`);
    check(cleared.heapBytes <= 64 * 1024 * 1024, `the wasm heap stays within 64 MiB (${(cleared.heapBytes / 1048576).toFixed(1)} MiB)`);
    console.log(`frame intervals in the browser: ${JSON.stringify(cleared.intervals)}, work ${JSON.stringify(cleared.work)}`);

    // The clear's flush is synced when the page is left, before it goes.
    const synced = cleared.storage.synced;
    await page.evaluate(() => window.dispatchEvent(new Event('pagehide')));
    await waitFor(page, 'the sync after pagehide', (s) => s.storage.synced > synced && !s.storage.running, 5000);
    await page.goto(`${origin}/?seed=3&access=${encodeURIComponent(accessUrl)}`);
    const reloaded = await waitFor(page, 'the title screen after a reload', (s) => s.titleWaits, 30000);
    check(reloaded.stage === 2, `a reload after the clear resumes stage 2 (${reloaded.stage})`);
    const kept = await storedFiles(page);
    for (const name of ['settings.json', 'device-id', 'analytics.jsonl']) {
      check(`/data/${name}` in kept, `${name} is kept in the browser's IndexedDB`);
    }
    const deviceId = kept['/data/device-id'];

    // Offline after the first visit: the service worker holds this version's files.
    await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller, null, { timeout: 10000 })
      .catch(() => {});
    await context.setOffline(true);
    await page.reload();
    let offline = true;
    await waitForFirstFrame(page).catch(() => { offline = false; });
    check(offline, 'the game starts offline after the first visit');
    await context.setOffline(false);

    // Clearing the site's data is a fresh install.
    const cdp = await context.newCDPSession(page);
    await cdp.send('Storage.clearDataForOrigin', { origin, storageTypes: 'all' });
    await page.goto(`${origin}/?seed=3&access=${encodeURIComponent(accessUrl)}`);
    const fresh = await waitFor(page, 'the title screen after clearing', (s) => s.titleWaits, 30000);
    check(fresh.stage === 1, `after the site's data is cleared the game starts at stage 1 (${fresh.stage})`);
    await page.waitForTimeout(500);
    const newId = (await storedFiles(page))['/data/device-id'];
    check(deviceId && newId && newId !== deviceId, 'the fresh install has a new device id');
    await context.close();
  }
} catch (error) {
  fail(error);
}
await finish(browser, [web, access]);
