// Measures the web build in headless chromium: the download's size (code and the whole first
// download, gzipped, from the site's sizes.json), the time from navigation to the splash's
// first frame (fresh browser contexts, so nothing is cached; median of --runs), and a stage
// played by the bot: frame times (median, 95th, 99th percentile) and the wasm heap.
//
//   node bench/web/web_bench.mjs --site build/web/app/web/site --server build/release/tools/web/brovik-web-server

import { join } from 'node:path';
import { parseArgs } from 'node:util';
import {
  launchBrowser, phone, readJson, startServer, waitFor, waitForFirstFrame,
} from '../../tests/web/browser.mjs';

const { values: args } = parseArgs({
  options: { site: { type: 'string' }, server: { type: 'string' }, runs: { type: 'string', default: '5' } },
});
const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;
const sizes = readJson(join(args.site, 'sizes.json'));
console.log(`code (wasm + JS glue), gzipped: ${kib(sizes.codeGzip)}`);
console.log(`whole first download, gzipped: ${kib(sizes.firstDownloadGzip)}`);
console.log(`game scene JSON: ${kib(sizes.sceneJson.bytes)}, gzipped ${kib(sizes.sceneJson.gzip)}`);
for (const [name, size] of Object.entries(sizes.files)) {
  console.log(`  ${name.padEnd(32)} ${kib(size.bytes).padStart(12)} ${kib(size.gzip).padStart(12)} gzipped`);
}

const web = await startServer(args.server, ['--root', args.site, '--port', '0'], /127\.0\.0\.1:(\d+)\//);
const origin = `http://127.0.0.1:${web.port}`;
const browser = await launchBrowser();
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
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
  console.log(`navigation to the splash's first frame: median ${median(firstFrames).toFixed(0)} ms ` +
    `(${firstFrames.map((t) => t.toFixed(0)).join(', ')}) on a phone context at 390x844, ratio 3`);

  const context = await browser.newContext(phone);
  const page = await context.newPage();
  await page.goto(`${origin}/?seed=3&bot=1`);
  await waitFor(page, 'the title screen', (s) => s.titleWaits, 30000);
  const cleared = await waitFor(page, 'the stage to be cleared', (s) => s.stage === 2, 300000);
  const { intervals, work } = cleared;
  console.log(`a stage played by the bot: ${intervals.count} frames; between frames median ` +
    `${intervals.p50.toFixed(1)} ms, p95 ${intervals.p95.toFixed(1)} ms, p99 ${intervals.p99.toFixed(1)} ms; ` +
    `work of a frame median ${work.p50.toFixed(1)} ms, p95 ${work.p95.toFixed(1)} ms, p99 ${work.p99.toFixed(1)} ms`);
  console.log(`wasm heap: ${(cleared.heapBytes / 1048576).toFixed(1)} MiB`);
  await context.close();
} finally {
  await browser.close();
  web.child.kill();
}
