// What the browser tests share: Debian's Chromium headless with WebGL on SwiftShader, a
// static server for the built page, a clock the test can hold still, the canvas as an
// image, and the comparison with the native frame.
import { mkdtempSync, readFileSync, rmSync, writeFileSync, mkdirSync, existsSync } from 'node:fs';
import { createServer } from 'node:http';
import { createServer as createNetServer } from 'node:net';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { gzipSync } from 'node:zlib';
import { PNG } from 'pngjs';
import puppeteer from 'puppeteer-core';

export const buildWeb = process.env.VELMORA_BUILD_WEB ?? join(import.meta.dirname, '../../build-web');
export const nativeDir = process.env.VELMORA_NATIVE ?? join(buildWeb, 'native');
export const outputDir = join(buildWeb, 'test-output');
mkdirSync(outputDir, { recursive: true });

export const kWidth = 900;   // the canvas in CSS pixels, as the desktop window
export const kHeight = 700;
export const kViewWidth = 1280;  // the browser's view and screen, CSS pixels
export const kViewHeight = 900;
// A channel apart by more than this counts as a differing pixel: well above SwiftShader's
// and llvmpipe's rounding of the same colour, well below any change of surface.
export const kLevels = 32;

// The browser binary itself: Debian's /usr/bin/chromium is a wrapper script.
const kChromium = process.env.VELMORA_CHROMIUM ??
  ['/usr/lib/chromium/chromium', '/usr/bin/chromium'].find((path) => existsSync(path));

// Headless Chromium with a new empty profile and nothing talking to the network. WebGL is
// drawn by SwiftShader, since there is no GPU; `webgl: false` turns WebGL off instead.
export async function launchBrowser({ webgl = true } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'velmora-chromium-'));
  const args = [
    '--no-first-run', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--disable-default-apps', '--mute-audio', `--window-size=${kViewWidth},${kViewHeight}`,
    // Headless Chromium's screen, which fullscreen fills: the window's size.
    `--screen-info={${kViewWidth}x${kViewHeight}}`,
    webgl ? '--use-angle=swiftshader' : '--disable-webgl',
    webgl ? '--enable-unsafe-swiftshader' : '--disable-3d-apis',
  ];
  // Chromium's sandbox refuses to start as root; any other user keeps it.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: kChromium,
    headless: true,
    userDataDir: profile,
    args,
    defaultViewport: null,  // the window's own size, at device pixel ratio 1
  });
  // The profile goes with the browser; Chromium may still be writing it as it exits.
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 50 });
  };
  return browser;
}

export const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// Serves `root` on 127.0.0.1 at a free port; resolves to { url, close, failures }. With
// `prelude`, that script is put first in every page's <head>, so it runs before the page's
// own; `headers` go with every answer; with `gzip`, what the browser accepts gzipped is sent
// so, in slices, as a compressing host sends it; a request for a path in `cut` has its
// connection cut, as a network that drops. `failures` lists each request answered with an
// error, as 'HTTP 404: /path'.
// Writes `body` to `response` `sliceBytes` at a time, `pauseMs` apart, then ends it: a slow
// network, so that the page's loading count shows more than its last value.
export function sendInSlices(response, body, sliceBytes, pauseMs) {
  let at = 0;
  const next = () => {
    response.write(body.subarray(at, at + sliceBytes));
    at += sliceBytes;
    if (at < body.length) setTimeout(next, pauseMs); else response.end();
  };
  next();
}

export async function serve(root, { prelude, headers = {}, gzip = false, cut = [] } = {}) {
  const failures = [];
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    if (cut.includes(path)) {
      request.socket.destroy();
      return;
    }
    const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
    if (!file.startsWith(normalize(root)) || !existsSync(file)) {
      failures.push(`HTTP 404: ${path}`);
      response.writeHead(404).end();
      return;
    }
    const type = extname(file);
    let body = readFileSync(file);
    if (prelude && type === '.html') {
      const page = body.toString('utf8');
      const head = page.match(/<head[^>]*>/i);
      if (!head) {
        failures.push(`no <head> for the test's prelude: ${path}`);
        response.writeHead(500).end();
        return;
      }
      const at = head.index + head[0].length;
      body = page.slice(0, at) + `<script>${prelude}</script>` + page.slice(at);
    }
    const sent = { ...headers, 'Content-Type': kTypes[type] ?? 'application/octet-stream' };
    if (!gzip || !/\bgzip\b/.test(request.headers['accept-encoding'] ?? '')) {
      response.writeHead(200, sent);
      response.end(body);
      return;
    }
    const packed = gzipSync(body, { level: 9 });
    response.writeHead(200, { ...sent, 'Content-Encoding': 'gzip', 'Content-Length': packed.length });
    sendInSlices(response, packed, 16 * 1024, 10);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    failures,
    // The browser keeps its connections alive; they end with the server.
    close: () => new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();
    }),
  };
}

// Opens the page and records every console error, page error and failed request. With
// `heldClock`, performance.now reads window.velmoraTime (ms, set by the test), so the
// game's frame clock only moves when the test moves it; `pixelRatio` is the display's
// device pixel ratio.
export async function openPage(browser, url, { heldClock = false, pixelRatio = 1 } = {}) {
  const page = await browser.newPage();
  if (pixelRatio !== 1) {
    await page.setViewport({ width: kViewWidth, height: kViewHeight, deviceScaleFactor: pixelRatio });
  }
  const problems = [];
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));
  page.on('response', (response) => {
    if (response.status() >= 400) problems.push(`HTTP ${response.status()}: ${response.url()}`);
  });
  if (heldClock) {
    await page.evaluateOnNewDocument(() => {
      window.velmoraTime = 1000;
      performance.now = () => window.velmoraTime;
    });
  }
  await page.goto(url, { waitUntil: 'load' });
  return { page, problems };
}

// Waits until the game has drawn: its title is no longer the page's own.
export async function waitForGame(page) {
  await page.waitForFunction(() => document.title !== 'Velmora' && document.title.length > 0,
                             { timeout: 30000 });
}

// Lets the browser run `count` animation frames.
export async function frames(page, count) {
  await page.evaluate((n) => new Promise((resolve) => {
    const step = () => (--n <= 0 ? resolve() : requestAnimationFrame(step));
    requestAnimationFrame(step);
  }), count);
}

// Moves the held clock on by `ms` and lets the game draw two passes with it.
export async function advance(page, ms) {
  await page.evaluate((delta) => { window.velmoraTime += delta; }, ms);
  await frames(page, 3);
}

// The canvas as the page shows it, decoded to RGBA; saved as NAME.png for a person.
export async function canvasImage(page, name) {
  const canvas = await page.$('#canvas');
  const png = await canvas.screenshot({ type: 'png' });
  writeFileSync(join(outputDir, `${name}.png`), png);
  return PNG.sync.read(Buffer.from(png));
}

export async function screenImage(page, name) {
  const png = await page.screenshot({ type: 'png' });
  writeFileSync(join(outputDir, `${name}.png`), png);
  return PNG.sync.read(Buffer.from(png));
}

export function readPng(path) {
  return PNG.sync.read(readFileSync(path));
}

// Pixels of `a` and `b` (same size) with a channel more than kLevels apart, and the map of
// them as a PNG: differing pixels white, the rest the native picture darkened.
export function compare(a, b, name) {
  if (a.width !== b.width || a.height !== b.height) {
    throw new Error(`sizes differ: ${a.width}x${a.height} against ${b.width}x${b.height}`);
  }
  const map = new PNG({ width: a.width, height: a.height });
  let differing = 0;
  for (let i = 0; i < a.width * a.height * 4; i += 4) {
    const apart = Math.max(Math.abs(a.data[i] - b.data[i]), Math.abs(a.data[i + 1] - b.data[i + 1]),
                           Math.abs(a.data[i + 2] - b.data[i + 2]));
    const differs = apart > kLevels;
    if (differs) differing += 1;
    for (let c = 0; c < 3; ++c) map.data[i + c] = differs ? 255 : b.data[i + c] >> 2;
    map.data[i + 3] = 255;
  }
  if (name) writeFileSync(join(outputDir, `${name}.png`), PNG.sync.write(map));
  return differing;
}

// Pixels whose colour passes `test(r, g, b)`, in the whole image or in the rectangle
// [x0, x1) x [y0, y1).
export function countPixels(image, test,
                            { x0 = 0, y0 = 0, x1 = image.width, y1 = image.height } = {}) {
  let count = 0;
  for (let y = y0; y < y1; ++y) {
    for (let x = x0; x < x1; ++x) {
      const i = 4 * (y * image.width + x);
      if (test(image.data[i], image.data[i + 1], image.data[i + 2])) count += 1;
    }
  }
  return count;
}

// Identical pictures, byte for byte.
export function samePicture(a, b) {
  return a.width === b.width && a.height === b.height && Buffer.compare(a.data, b.data) === 0;
}

// The bounding box of the pixels that pass `test`, inside the box `within`.
export function boundingBox(image, test, within = { x0: 0, y0: 0, x1: image.width, y1: image.height }) {
  let x0 = Infinity, y0 = Infinity, x1 = -1, y1 = -1;
  for (let y = within.y0; y < within.y1; ++y) {
    for (let x = within.x0; x < within.x1; ++x) {
      const i = 4 * (y * image.width + x);
      if (!test(image.data[i], image.data[i + 1], image.data[i + 2])) continue;
      x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y);
    }
  }
  return { x0, y0, x1, y1, width: x1 - x0 + 1, height: y1 - y0 + 1 };
}

// Where the canvas lies and what the page measures around it; `page` is puppeteer's or the
// engine interface's, which both evaluate a function in the page. The visible view leaves
// out a classic scrollbar (Firefox and WebKit on X), which the view's own size includes.
export function canvasLayout(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const box = canvas.getBoundingClientRect();
    const root = document.documentElement;
    return {
      left: box.left, top: box.top, right: box.right, bottom: box.bottom,
      width: box.width, height: box.height, buffer: [canvas.width, canvas.height],
      ratio: devicePixelRatio, viewWidth: innerWidth, viewHeight: innerHeight,
      visibleWidth: Math.min(innerWidth, root.clientWidth),
      visibleHeight: Math.min(innerHeight, root.clientHeight),
      scrollWidth: root.scrollWidth, screenWidth: screen.width,
    };
  });
}

// Everything wrong with the canvas's place and size in a canvasLayout: an empty list when
// it fits.
export function misfits(shown) {
  const faults = [];
  if (shown.left < 0 || shown.top < 0 || shown.right > shown.visibleWidth + 0.5 ||
      shown.bottom > shown.visibleHeight + 0.5) {
    faults.push(`canvas at ${shown.left},${shown.top} to ${shown.right},${shown.bottom} ` +
                `in a ${shown.visibleWidth} x ${shown.visibleHeight} visible view`);
  }
  if (Math.abs(shown.width * 7 - shown.height * 9) > 9) {
    faults.push(`canvas ${shown.width} x ${shown.height} is not 9 : 7`);
  }
  if (shown.scrollWidth > shown.visibleWidth) {
    faults.push(`the page is ${shown.scrollWidth} px wide in a ${shown.visibleWidth} px view`);
  }
  const expected = [shown.width, shown.height].map((side) => side * shown.ratio);
  if (shown.buffer.some((side, index) => Math.abs(side - expected[index]) > 1)) {
    faults.push(`buffer ${shown.buffer.join(' x ')} for ${expected.join(' x ')} device pixels`);
  }
  return faults;
}

export const describeLayout = (shown) =>
  `canvas ${shown.width.toFixed(1)} x ${shown.height.toFixed(1)} CSS px at ` +
  `${shown.left.toFixed(0)},${shown.top.toFixed(0)} in ${shown.viewWidth} x ${shown.viewHeight} ` +
  `(${shown.visibleWidth} x ${shown.visibleHeight} visible), buffer ${shown.buffer.join(' x ')} ` +
  `(${(shown.buffer[0] * shown.buffer[1] / 1e6).toFixed(2)} MP) at ratio ${shown.ratio}`;

// A free port on 127.0.0.1 for a server that is told its port.
export async function freePort() {
  const probe = createNetServer();
  await new Promise((resolve) => probe.listen(0, '127.0.0.1', resolve));
  const { port } = probe.address();
  await new Promise((resolve) => probe.close(resolve));
  return port;
}
