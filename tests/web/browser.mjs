// What the browser tests and the web bench share: the two servers on loopback, Debian's
// chromium through playwright-core (tools/web/node_modules), the game's test hook and the
// pixels of screenshots.

import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(here, '../../tools/web/package.json'));
const { chromium } = require('playwright-core');
const { inflateSync } = require('node:zlib');

// A test script's checks: each printed as it is made; fail() counts an exception as one;
// finish() closes the browser and stops the servers, then ends the process, 0 when every
// check held.
export function checkList() {
  const failures = [];
  return {
    check(ok, what) {
      console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
      if (!ok) failures.push(what);
    },
    fail(error) {
      failures.push(`error: ${error.stack || error}`);
      console.log(`FAIL ${error.stack || error}`);
    },
    async finish(browser, servers) {
      await browser.close();
      for (const server of servers) server.child.kill();
      console.log(failures.length ? `${failures.length} checks failed` : 'all checks passed');
      process.exit(failures.length ? 1 : 0);
    },
  };
}

// Starts a server program and waits for the line that names its port.
export function startServer(program, args, portPattern) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    let text = '';
    const timer = setTimeout(() => reject(new Error(`${program} did not start: ${text}`)), 10000);
    const read = (chunk) => {
      text += chunk;
      const match = text.match(portPattern);
      if (match) {
        clearTimeout(timer);
        resolve({ child, port: Number(match[1]), output: () => text });
      }
    };
    child.stdout.on('data', read);
    child.stderr.on('data', read);
    child.on('exit', (code) => reject(new Error(`${program} exited with ${code}: ${text}`)));
  });
}

export async function launchBrowser() {
  return chromium.launch({ executablePath: '/usr/bin/chromium' });
}

// A phone: 390x844 CSS pixels at a device pixel ratio of 3, touch, a mobile user agent.
export const phone = {
  viewport: { width: 390, height: 844 },
  deviceScaleFactor: 3,
  isMobile: true,
  hasTouch: true,
  userAgent:
    'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
    'Chrome/120.0 Mobile Safari/537.36',
};

// The headless browser's software GL reports its own read-backs as driver messages; they are
// the browser's, not the page's.
const browserNoise = [/GL Driver Message/];

// Every console error and warning and every uncaught exception of a page.
export function watchConsole(page, into) {
  page.on('console', (message) => {
    if (message.type() !== 'error' && message.type() !== 'warning') return;
    if (browserNoise.some((noise) => noise.test(message.text()))) return;
    into.push(`${message.type()}: ${message.text()}`);
  });
  page.on('pageerror', (error) => into.push(`exception: ${error.message}`));
}

export async function state(page) {
  // Only once the game has drawn (before, the module may not be ready to answer).
  return page.evaluate(() =>
    window.brovikLoad && window.brovikLoad.firstFrameMs > 0 ? Module.brovikState() : null);
}

export async function waitFor(page, what, test, timeoutMs = 60000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const now = await state(page);
    if (now && test(now)) return now;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}; last state ${JSON.stringify(now)}`);
    await page.waitForTimeout(100);
  }
}

// The first frame drawn: the loading screen's last step.
export async function waitForFirstFrame(page, timeoutMs = 30000) {
  await page.waitForFunction(() => window.brovikLoad && window.brovikLoad.firstFrameMs > 0, null, {
    timeout: timeoutMs,
  });
  return page.evaluate(() => window.brovikLoad);
}

// A decoded PNG screenshot (8-bit RGBA or RGB, no interlace: what chromium writes).
export function decodePng(buffer) {
  let at = 8;
  let width = 0, height = 0, channels = 4;
  const data = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at);
    const type = buffer.toString('ascii', at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(width * height * 4);
  const previous = Buffer.alloc(stride);
  const line = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const source = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? line[x - channels] : 0;
      const b = previous[x];
      const c = x >= channels ? previous[x - channels] : 0;
      let value = source[x];
      if (filter === 1) value += a;
      else if (filter === 2) value += b;
      else if (filter === 3) value += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        value += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[x] = value & 255;
    }
    for (let x = 0; x < width; ++x) {
      pixels[(y * width + x) * 4] = line[x * channels];
      pixels[(y * width + x) * 4 + 1] = line[x * channels + 1];
      pixels[(y * width + x) * 4 + 2] = line[x * channels + 2];
      pixels[(y * width + x) * 4 + 3] = 255;
    }
    line.copy(previous);
  }
  return { width, height, at: (x, y) => {
    const i = (Math.round(y) * width + Math.round(x)) * 4;
    return [pixels[i], pixels[i + 1], pixels[i + 2]];
  } };
}

// Where a point of the game's canvas (drawing-buffer pixels) is in a page screenshot.
// `canvasSize` is the canvas's backing size the point was measured in (the state's `canvas`):
// the browser may have resized the canvas since, when the frame rate asked for it.
export async function canvasToScreenshot(page, canvasPoint, canvasSize) {
  return page.evaluate(([[x, y], [width, height]]) => {
    const box = document.getElementById('canvas').getBoundingClientRect();
    return [box.left + (x * box.width) / width, box.top + (y * box.height) / height];
  }, [canvasPoint, canvasSize]);
}

export function readJson(file) {
  return JSON.parse(readFileSync(file, 'utf8'));
}
