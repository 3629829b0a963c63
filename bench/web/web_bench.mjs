// Measures the web build in headless chromium: the download's size (code and the whole first
// download, gzipped, from the site's sizes.json), the time from navigation to the splash's
// first frame (fresh browser contexts, so nothing is cached; median of --runs), and a stage
// played by the bot on a phone (390x844 CSS pixels at a device pixel ratio of 3): the gaps
// between frames and the game's own work of a frame (median, 95th, 99th percentile) over the
// whole visit, the gaps again once the resolution has had the stage's first seconds to settle
// (counted by the page from its animation frames), the canvas and the world's resolution the
// game settled on, and the wasm heap. The floor beside it: a page that only clears a WebGL 2
// canvas of the game's full size and of the size it settled on, in the same browser, which is
// as fast as this browser presents frames at all (headless chromium draws WebGL in software).
//
//   node bench/web/web_bench.mjs --site build/web/app/web/site --server build/release/tools/web/brovik-web-server
//     [--runs 5] [--query "&world=0.5&shadowMap=1024"] [--out DIR]
//
// --query adds to the stage's page address (app/web/web_main.cpp reads ratio, world and
// shadowMap); --out keeps screenshots of the stage (mid-run and cleared) as PNGs.

import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import {
  launchBrowser, phone, readJson, startServer, waitFor, waitForFirstFrame,
} from '../../tests/web/browser.mjs';

const { values: args } = parseArgs({
  options: {
    site: { type: 'string' }, server: { type: 'string' }, runs: { type: 'string', default: '5' },
    query: { type: 'string', default: '' }, out: { type: 'string' },
  },
});
const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;
const ms = (times) =>
  `median ${times.p50.toFixed(1)} ms, p95 ${times.p95.toFixed(1)} ms, p99 ${times.p99.toFixed(1)} ms`;
const sizes = readJson(join(args.site, 'sizes.json'));
console.log(`code (wasm + JS glue), gzipped: ${kib(sizes.codeGzip)}`);
console.log(`whole first download, gzipped: ${kib(sizes.firstDownloadGzip)}`);
console.log(`game scene JSON: ${kib(sizes.sceneJson.bytes)}, gzipped ${kib(sizes.sceneJson.gzip)}`);
for (const [name, size] of Object.entries(sizes.files)) {
  console.log(`  ${name.padEnd(32)} ${kib(size.bytes).padStart(12)} ${kib(size.gzip).padStart(12)} gzipped`);
}
if (args.out) mkdirSync(args.out, { recursive: true });

// The gaps between `frames` animation frames of a page that clears a WebGL 2 canvas of
// `width` x `height` pixels (filling the phone's screen) and does nothing else.
async function clearOnlyFloor(browser, width, height, frames = 300) {
  const context = await browser.newContext(phone);
  const page = await context.newPage();
  await page.setContent('<canvas id="c" style="position:fixed;inset:0;width:100%;height:100%"></canvas>');
  const gaps = await page.evaluate(([w, h, count]) => new Promise((done) => {
    const canvas = document.getElementById('c');
    canvas.width = w;
    canvas.height = h;
    const gl = canvas.getContext('webgl2', { alpha: false, antialias: false, depth: true, stencil: false });
    const gaps = [];
    let last = -1;
    function frame(now) {
      if (last >= 0) gaps.push(now - last);
      last = now;
      gl.clearColor((gaps.length % 60) / 60, 0.3, 0.4, 1);
      gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
      if (gaps.length < count) requestAnimationFrame(frame); else done(gaps);
    }
    requestAnimationFrame(frame);
  }), [width, height, frames]);
  await context.close();
  return percentiles(gaps);
}

const web = await startServer(args.server, ['--root', args.site, '--port', '0'], /127\.0\.0\.1:(\d+)\//);
const origin = `http://127.0.0.1:${web.port}`;
const browser = await launchBrowser();
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const percentiles = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const rank = (p) => sorted[Math.min(sorted.length - 1, Math.ceil((sorted.length * p) / 100) - 1)];
  return { count: sorted.length, p50: rank(50), p95: rank(95), p99: rank(99) };
};
// Seconds of the run the resolution has to settle before the page counts its frames itself.
const settleSeconds = 8;
try {
  const firstFrames = [];
  for (let run = 0; run < Number(args.runs); ++run) {
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    await page.goto(`${origin}/?seed=3`);
    const load = await waitForFirstFrame(page);
    firstFrames.push(load.firstFrameMs);
    await context.close();
  }
  if (firstFrames.length) {
    console.log(`navigation to the splash's first frame: median ${median(firstFrames).toFixed(0)} ms ` +
      `(${firstFrames.map((t) => t.toFixed(0)).join(', ')}) on a phone context at 390x844, ratio 3`);
  }

  const context = await browser.newContext(phone);
  const page = await context.newPage();
  await page.goto(`${origin}/?seed=3&bot=1${args.query}`);
  const title = await waitFor(page, 'the title screen', (s) => s.titleWaits, 30000);
  await waitFor(page, 'the run to start', (s) => !s.titleWaits, 30000);
  await page.waitForTimeout(settleSeconds * 1000);
  await page.evaluate(() => {
    const gaps = (window.benchGaps = []);
    let last = -1;
    const frame = (now) => {
      if (last >= 0) gaps.push(now - last);
      last = now;
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });
  if (args.out) await page.screenshot({ path: join(args.out, 'bench-running.png') });
  const cleared = await waitFor(page, 'the stage to be cleared', (s) => s.stage === 2, 300000);
  const settled = percentiles(await page.evaluate(() => window.benchGaps));
  if (args.out) await page.screenshot({ path: join(args.out, 'bench-cleared.png') });
  await context.close();
  const [fullWidth, fullHeight] = title.canvas;
  const [width, height] = cleared.canvas;
  const world = cleared.world || { scale: 1, changes: 0 };
  console.log(`a stage played by the bot on the phone (canvas ${width}x${height}, the world drawn at ` +
    `${world.scale.toFixed(3)} of it at the end, ${world.changes} resolution changes; ` +
    `${cleared.drawCalls} draw calls in the last frame): ${cleared.intervals.count} frames`);
  console.log(`  between frames: ${ms(cleared.intervals)}`);
  console.log(`  between frames from ${settleSeconds} s into the run to the clear: ${settled.count} frames, ${ms(settled)}`);
  console.log(`  work of a frame: ${ms(cleared.work)}`);
  console.log(`wasm heap: ${(cleared.heapBytes / 1048576).toFixed(1)} MiB`);
  const sizes = [[fullWidth, fullHeight]];
  if (width !== fullWidth || height !== fullHeight) sizes.push([width, height]);
  for (const [w, h] of sizes) {
    const floor = await clearOnlyFloor(browser, w, h);
    console.log(`the floor, a page that only clears a ${w}x${h} WebGL 2 canvas: ` +
      `${floor.count} frames, between frames ${ms(floor)}`);
  }
} finally {
  await browser.close();
  web.child.kill();
}
