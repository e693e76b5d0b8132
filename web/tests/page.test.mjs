// The web build in headless Chromium: the page, the start frame against the native one,
// a broken layer caught by that comparison, the keys, fullscreen, the end of the game, a
// browser without WebGL, and the ZIP served as it would be hosted.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { PNG } from 'pngjs';
import {
  advance, boundingBox, buildWeb, canvasImage, compare, countPixels, frames, freePort, kHeight,
  kLevels, kWidth, launchBrowser, nativeDir, openPage, outputDir, readPng, samePicture, screenImage,
  serve, waitForGame,
} from './support.mjs';

// Bounds of the start frame against the native one. SwiftShader and llvmpipe agree on
// every surface; they part on which pixels a line's or a triangle's edge covers (the
// diamond-exit rule against the layer's quads for wide lines, and the two triangles of
// each quad), so the pixels apart by more than kLevels lie along edges. The bound leaves
// room for those and is far below what a wrong colour on one face gives (thousands).
const kMaxDifferingPixels = 6300;  // 1 % of 900 x 700
// The window frames (3 px) and cube edges (2 px) are wide lines: their coverage stays
// within this fraction of the native one, and a 1 px line would lose about half of it.
const kCoverageTolerance = 0.2;

const isFrameGreen = (r, g, b) => g > 190 && r < 90 && b < 120;
const isEdgeWhite = (r, g, b) => r > 220 && g > 220 && b > 220;
const isHudBlack = (r, g, b) => r < 8 && g < 8 && b < 8;
const isHudText = (r, g, b) => Math.abs(r - 184) < 12 && g > 243 && Math.abs(b - 184) < 12;
const kHudRows = 39;  // the bar above its separator row, CSS pixels
const normalise = (text) => text.replace(/\s+/g, ' ').trim();

// What is wrong with a browser frame of the start state against the native one: an empty
// list when it passes. Writes the map of differing pixels as NAME.png.
function startFrameFaults(web, name, t, maxDiffering = kMaxDifferingPixels) {
  const faults = [];
  const differing = compare(web, native.image, name);
  t.diagnostic(`${differing} of ${kWidth * kHeight} pixels more than ${kLevels} levels ` +
               `apart from the native frame (bound ${maxDiffering})`);
  if (differing > maxDiffering) faults.push(`${differing} pixels differ`);
  for (const [part, isColour] of [['window frame', isFrameGreen], ['cube edge', isEdgeWhite]]) {
    const webCount = countPixels(web, isColour);
    const nativeCount = countPixels(native.image, isColour);
    t.diagnostic(`${part} pixels: ${webCount} in the browser, ${nativeCount} native`);
    if (nativeCount < 500) faults.push(`the native frame shows too little ${part}`);
    if (Math.abs(webCount - nativeCount) > kCoverageTolerance * nativeCount) {
      faults.push(`${part} coverage ${webCount} against ${nativeCount} natively`);
    }
  }
  return faults;
}

let browser;
let server;
let native;  // { image, title } of the start state drawn natively

before(async () => {
  const path = join(outputDir, 'native-start.png');
  const printed = execFileSync(join(nativeDir, 'velmora_reference_frame'), [path],
                               { encoding: 'utf8' });
  native = { image: readPng(path), title: printed.match(/^title: (.*)$/m)[1] };
  browser = await launchBrowser();
  server = await serve(buildWeb);
});

after(async () => {
  await browser?.close();
  await server?.close();
});

describe('the page', () => {
  test('loads with no console error and shows the start title and the key help', async () => {
    const { page, problems } = await openPage(browser, server.url, { heldClock: true });
    await waitForGame(page);
    await frames(page, 3);
    // NOTE: document.title collapses runs of spaces, and the title has double spaces
    // around its bars: both sides are compared with whitespace normalised.
    assert.equal(normalise(await page.title()), normalise(native.title));
    const keys = await page.$eval('#keys', (element) => element.textContent);
    for (const key of ['SPACE', 'R', 'F11', 'ESC']) assert.match(keys, new RegExp(`\\b${key}\\b`));
    const icon = await page.$eval('link[rel="icon"]', (element) => element.href);
    assert.match(icon, /favicon\.png$/);
    const focused = () => page.evaluate(() => document.activeElement?.id ?? '');
    assert.equal(await focused(), 'canvas', 'the canvas has the focus at load');
    await page.evaluate(() => document.activeElement.blur());
    assert.notEqual(await focused(), 'canvas');
    await page.click('#canvas');
    assert.equal(await focused(), 'canvas', 'a click gives the canvas the focus');
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('the start frame shows the HUD, the cube and the window frames as the native frame',
       async (t) => {
    const { page, problems } = await openPage(browser, server.url, { heldClock: true });
    await waitForGame(page);
    await frames(page, 3);
    const size = await page.$eval('#canvas', (canvas) => [canvas.width, canvas.height]);
    assert.deepEqual(size, [kWidth, kHeight], 'the drawing buffer at device pixel ratio 1');
    const web = await canvasImage(page, 'web-start');
    assert.deepEqual(startFrameFaults(web, 'web-start-difference', t), []);
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('a display of device pixel ratio 2', () => {
  // Every 2 x 2 block of the buffer one colour: the picture drawn at 900 x 700 and doubled.
  const splitBlocks = (image) => {
    let split = 0;
    for (let y = 0; y + 1 < image.height; y += 2) {
      for (let x = 0; x + 1 < image.width; x += 2) {
        const at = (dx, dy) => image.data.readUInt32BE(4 * ((y + dy) * image.width + x + dx));
        const first = at(0, 0);
        if (at(1, 0) !== first || at(0, 1) !== first || at(1, 1) !== first) ++split;
      }
    }
    return split;
  };
  // The top-left pixel of every 2 x 2 block: the picture at 900 x 700 if it is laid out in
  // CSS pixels, which is where the HUD, the cube and the frames stand at ratio 1. Those
  // samples lie a quarter pixel off the centres a 900 x 700 buffer samples, which moves
  // every edge, so the comparison allows twice the edge pixels of the ratio-1 frame.
  const kMaxDifferingSubsampled = 2 * kMaxDifferingPixels;
  const subsampled = (image) => {
    const half = new PNG({ width: image.width / 2, height: image.height / 2 });
    for (let y = 0; y < half.height; ++y) {
      for (let x = 0; x < half.width; ++x) {
        image.data.copy(half.data, 4 * (y * half.width + x), 4 * (2 * y * image.width + 2 * x),
                        4 * (2 * y * image.width + 2 * x) + 4);
      }
    }
    return half;
  };

  test('the drawing buffer has the display\'s pixels, and the picture stands as at ratio 1',
       async (t) => {
    const { page, problems } = await openPage(browser, server.url, { heldClock: true, pixelRatio: 2 });
    await waitForGame(page);
    await frames(page, 3);
    assert.equal(await page.evaluate(() => devicePixelRatio), 2);
    const size = await page.$eval('#canvas', (canvas) => [canvas.width, canvas.height]);
    assert.deepEqual(size, [2 * kWidth, 2 * kHeight]);
    const css = await page.$eval('#canvas', (canvas) => [canvas.clientWidth, canvas.clientHeight]);
    assert.deepEqual(css, [kWidth, kHeight], 'the canvas keeps its size on the page');
    const shot = await canvasImage(page, 'web-start-ratio-2');
    assert.deepEqual([shot.width, shot.height], [2 * kWidth, 2 * kHeight]);
    const split = splitBlocks(shot);
    t.diagnostic(`${split} of ${kWidth * kHeight} 2 x 2 blocks not one colour`);
    assert.ok(split > kWidth * kHeight / 100, 'the picture is drawn at 900 x 700 and doubled');
    const half = subsampled(shot);
    assert.deepEqual(startFrameFaults(half, 'web-start-ratio-2-difference', t,
                                     kMaxDifferingSubsampled), []);
    // The HUD bar in CSS pixels: its 39 rows above the separator hold only the bar's black
    // and the text's pale green, and as much text as the native bar.
    const bar = { x0: 0, y0: 0, x1: kWidth, y1: kHudRows };
    const inBar = (image, test) => countPixels(image, test, bar);
    const barPixels = inBar(half, (r, g, b) => isHudBlack(r, g, b) || isHudText(r, g, b));
    assert.equal(barPixels, kWidth * kHudRows, 'the bar has the height it has at ratio 1');
    const text = inBar(half, isHudText);
    const nativeText = inBar(native.image, isHudText);
    t.diagnostic(`HUD text pixels: ${text} at ratio 2 (subsampled), ${nativeText} native`);
    assert.ok(nativeText > 500 && Math.abs(text - nativeText) <= 0.1 * nativeText,
              'the text has the size it has at ratio 1');
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('the keys', () => {
  test('SPACE pauses: the picture stands still; R starts a new game and keeps the pause',
       async () => {
    const { page, problems } = await openPage(browser, server.url, { heldClock: true });
    await waitForGame(page);
    await frames(page, 3);
    const start = await canvasImage(page, 'keys-start');
    await advance(page, 400);
    const running = await canvasImage(page, 'keys-running');
    assert.ok(!samePicture(start, running), 'the game moves while it runs');

    await page.keyboard.press('Space');
    await advance(page, 16);
    assert.match(await page.title(), /PAUSED$/);
    const paused = await canvasImage(page, 'keys-paused-1');
    await advance(page, 400);
    assert.ok(samePicture(paused, await canvasImage(page, 'keys-paused-2')),
              'two paused frames are identical');

    await page.keyboard.press('KeyR');
    await advance(page, 400);
    assert.match(await page.title(), /PAUSED$/, 'still paused after R');
    assert.ok(samePicture(start, await canvasImage(page, 'keys-reset')),
              'after R the start picture, standing still');

    await page.keyboard.press('Space');
    await advance(page, 400);
    assert.doesNotMatch(await page.title(), /PAUSED/);
    assert.ok(!samePicture(start, await canvasImage(page, 'keys-resumed')), 'it runs again');
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('ESC ends the game: the loop stops and the page says to reload', async () => {
    const { page, problems } = await openPage(browser, server.url);
    await waitForGame(page);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#status:not([hidden])', { timeout: 10000 });
    const status = await page.$eval('#status', (element) => element.textContent);
    assert.match(status, /ended/i);
    assert.match(status, /reload/i);
    assert.equal(await page.$eval('#canvas', (canvas) => canvas.hidden), true);
    // No more passes: the title stays as the last pass left it.
    const title = await page.title();
    await frames(page, 10);
    assert.equal(await page.title(), title);
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('fullscreen', () => {
  // The cube's white edges, away from the HUD bar at the top.
  const cubeBox = (image) => boundingBox(image, isEdgeWhite, {
    x0: 0, y0: Math.round(image.height * 0.1), x1: image.width, y1: image.height,
  });

  for (const [how, enter, leave] of [
    ['F11', (page) => page.keyboard.press('F11'), (page) => page.keyboard.press('F11')],
    ['the browser\'s own fullscreen',
     (page) => page.evaluate(() => document.documentElement.requestFullscreen()),
     (page) => page.evaluate(() => document.exitFullscreen())],
  ]) {
    test(`${how} fills the screen with the picture in proportion and leaving returns 900 x 700`,
         async (t) => {
      const { page, problems } = await openPage(browser, server.url, { heldClock: true });
      await waitForGame(page);
      await frames(page, 3);
      const windowed = cubeBox(await canvasImage(page, 'fullscreen-before'));
      await enter(page);
      await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 10000 });
      await frames(page, 5);
      const screen = await page.evaluate(() => [screen.width, screen.height]);
      const size = await page.$eval('#canvas', (canvas) => [canvas.width, canvas.height]);
      assert.deepEqual(size, screen, 'the drawing buffer is the screen');
      assert.notDeepEqual(size, [kWidth, kHeight]);
      // The vertical field of view is fixed: the cube grows with the height, and keeps its
      // shape only when the projection follows the new aspect ratio.
      const full = cubeBox(await screenImage(page, `fullscreen-${how.includes('F11') ? 'f11' : 'page'}`));
      const scale = screen[1] / kHeight;
      t.diagnostic(`screen ${screen.join(' x ')}; cube ${windowed.width} x ${windowed.height} ` +
                   `windowed, ${full.width} x ${full.height} fullscreen`);
      assert.ok(Math.abs(full.height - windowed.height * scale) <= 4, 'cube height scaled');
      assert.ok(Math.abs(full.width - windowed.width * scale) <= 4, 'cube width in proportion');

      await leave(page);
      await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 10000 });
      await frames(page, 5);
      assert.deepEqual(await page.$eval('#canvas', (canvas) => [canvas.width, canvas.height]),
                       [kWidth, kHeight]);
      assert.deepEqual(problems, []);
      await page.close();
    });
  }
});

// The same game built with the layer's test-only faults, switched on by the address: each
// fault must fail the start-frame comparison, and the build with none switched on passes.
describe('a broken layer fails the start-frame comparison', () => {
  let faulty;
  before(async () => { faulty = await serve(join(buildWeb, 'faults')); });
  after(async () => { await faulty?.close(); });

  for (const [fault, bits, fails] of [
    ['no fault switched on', 0, false],
    ['colour material off', 1, true],
    ['a directional light', 2, true],
    ['wide lines drawn 1 px wide', 4, true],
  ]) {
    test(`${fault}: ${fails ? 'fails' : 'passes'}`, async (t) => {
      const { page, problems } = await openPage(browser, `${faulty.url}?gl1-faults=${bits}`,
                                                { heldClock: true });
      await waitForGame(page);
      await frames(page, 3);
      const name = `fault-${bits}`;
      const faults = startFrameFaults(await canvasImage(page, name), `${name}-difference`, t);
      t.diagnostic(faults.length ? `caught: ${faults.join('; ')}` : 'nothing caught');
      assert.equal(faults.length > 0, fails);
      assert.deepEqual(problems, []);
      await page.close();
    });
  }
});

describe('without WebGL', () => {
  test('the page says so in words and loads no game', async () => {
    const plain = await launchBrowser({ webgl: false });
    try {
      const { page } = await openPage(plain, server.url);
      const requested = [];
      page.on('request', (request) => requested.push(request.url()));
      await page.reload({ waitUntil: 'load' });
      const status = await page.$eval('#status', (element) =>
        (element.hidden ? '' : element.textContent));
      assert.match(status, /WebGL/);
      assert.equal(await page.$eval('#canvas', (canvas) => canvas.hidden), true);
      assert.ok(!requested.some((url) => url.endsWith('velmora.js')), 'no game loaded');
      await screenImage(page, 'no-webgl');
    } finally {
      await plain.close();
    }
  });
});


// Resolves once something accepts connections on 127.0.0.1:port (10 s at most).
async function waitForPort(port) {
  for (let tries = 0; tries < 100; ++tries) {
    const open = await new Promise((resolve) => {
      const socket = connect(port, '127.0.0.1', () => { socket.end(); resolve(true); });
      socket.on('error', () => resolve(false));
    });
    if (open) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`nothing listens on port ${port}`);
}

describe('the ZIP', () => {
  test('unpacked and served by python3 -m http.server, it shows the game', async () => {
    const unpacked = mkdtempSync(join(tmpdir(), 'velmora-zip-'));
    const zip = execFileSync('sh', ['-c', `ls "${buildWeb}"/velmora-*-web.zip`],
                             { encoding: 'utf8' }).trim();
    execFileSync('python3', ['-m', 'zipfile', '-e', zip, unpacked]);
    const folder = execFileSync('sh', ['-c', `ls -d "${unpacked}"/velmora-*-web`],
                                { encoding: 'utf8' }).trim();
    const port = await freePort();
    const python = spawn('python3', ['-m', 'http.server', '--bind', '127.0.0.1', String(port)],
                         { cwd: folder, stdio: 'ignore' });
    try {
      await waitForPort(port);
      const { page, problems } = await openPage(browser, `http://127.0.0.1:${port}/`,
                                                { heldClock: true });
      await waitForGame(page);
      await frames(page, 3);
      assert.equal(normalise(await page.title()), normalise(native.title));
      const shown = await canvasImage(page, 'zip-start');
      assert.ok(compare(shown, native.image) <= kMaxDifferingPixels, 'the game is drawn');
      assert.deepEqual(problems, []);
      await page.close();
    } finally {
      python.kill();
      rmSync(unpacked, { recursive: true, force: true });
    }
  });
});
