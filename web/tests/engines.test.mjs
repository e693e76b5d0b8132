// engines: chromium firefox webkit
// The game as every engine must play it, written once over the page interface of
// engine.mjs: the start title and frame, SPACE, R and ESC. The line above names the engines
// CTest runs this file in, one browser per engine.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { advance, engineName, frames, launchEngine, waitFor, waitForGame } from './engine.mjs';
import {
  buildWeb, compare, countPixels, kHeight, kLevels, kWidth, nativeDir, outputDir, readPng,
  samePicture,
} from './support.mjs';

// How far each engine's start frame may stand from the native one (fixed-function GL on
// Mesa's llvmpipe). The pixels that differ lie along edges, where rasterisers part on which
// pixels a line or a triangle covers; a wrong colour on one face gives tens of thousands,
// wide lines drawn 1 px wide thousands.
const kStartFrameBounds = {
  // SwiftShader against llvmpipe: the floor's front edge a row lower and single pixels
  // along the 1 px room lines, 1,779 pixels (page.test.mjs has the same bound).
  chromium: { differing: 6300, coverage: 0.2 },
  // Both draw WebGL on llvmpipe under Xvfb, the native frame's rasteriser: 24 pixels apart,
  // single pixels at the ends and corners of lines, where the layer's quads for wide lines
  // and GL's own lines end differently. The bound, 0.1 % of the frame, is 25 times that.
  firefox: { differing: 630, coverage: 0.05 },
  webkit: { differing: 630, coverage: 0.05 },
}[engineName];

const isFrameGreen = (r, g, b) => g > 190 && r < 90 && b < 120;
const isEdgeWhite = (r, g, b) => r > 220 && g > 220 && b > 220;
const isHudText = (r, g, b) => Math.abs(r - 184) < 12 && g > 243 && Math.abs(b - 184) < 12;
const kHudBar = { x0: 0, y0: 0, x1: kWidth, y1: 39 };  // the bar above its separator row
const normalise = (text) => text.replace(/\s+/g, ' ').trim();

let browser;
let native;  // { image, title } of the start state drawn natively

before(async () => {
  const path = join(outputDir, `${engineName}-native-start.png`);
  const printed = execFileSync(join(nativeDir, 'velmora_reference_frame'), [path],
                               { encoding: 'utf8' });
  native = { image: readPng(path), title: printed.match(/^title: (.*)$/m)[1] };
  browser = await launchEngine(buildWeb);
});

after(async () => {
  await browser?.close();
});

// Opens the page with the clock held and waits for the game's first frames.
async function openHeld() {
  const page = await browser.open('', { heldClock: true });
  await waitForGame(page);
  await frames(page, 3);
  return page;
}

describe(`the game in ${engineName}`, () => {
  test('starts with the start title and no console error', async () => {
    const page = await openHeld();
    assert.equal(normalise(await page.title()), normalise(native.title));
    assert.deepEqual(await page.problems(), []);
    await page.close();
  });

  test('draws the start frame as the native one, within the engine\'s bounds', async (t) => {
    const page = await openHeld();
    const size = await page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      return [canvas.width, canvas.height, devicePixelRatio];
    });
    assert.deepEqual(size, [kWidth, kHeight, 1], 'the drawing buffer at device pixel ratio 1');
    const web = await page.canvasImage('start');
    const differing = compare(web, native.image, `${engineName}-start-difference`);
    t.diagnostic(`${differing} of ${kWidth * kHeight} pixels more than ${kLevels} levels apart ` +
                 `(bound ${kStartFrameBounds.differing})`);
    assert.ok(differing <= kStartFrameBounds.differing, `${differing} pixels differ`);
    // The HUD's text is the frame's last draw, the one a lost flush would lose.
    for (const [part, isColour, within] of [['window frame', isFrameGreen],
                                            ['cube edge', isEdgeWhite],
                                            ['HUD text', isHudText, kHudBar]]) {
      const shown = countPixels(web, isColour, within);
      const expected = countPixels(native.image, isColour, within);
      t.diagnostic(`${part} pixels: ${shown} in ${engineName}, ${expected} native`);
      assert.ok(expected > 500, `the native frame shows too little ${part}`);
      assert.ok(Math.abs(shown - expected) <= kStartFrameBounds.coverage * expected,
                `${part} coverage ${shown} against ${expected} natively`);
    }
    assert.deepEqual(await page.problems(), []);
    await page.close();
  });

  // What the page's own tests stand on: a click by selector reaches the element, and the
  // view takes the size asked for.
  test('a click gives the canvas the focus; the view takes the size asked for', async () => {
    const page = await browser.open('');
    await waitForGame(page);
    const focused = () => page.evaluate(() => document.activeElement?.id ?? '');
    await page.evaluate(() => document.activeElement?.blur());
    assert.notEqual(await focused(), 'canvas');
    await page.click('#canvas');
    assert.equal(await focused(), 'canvas');
    for (const [width, height] of [[640, 520], [1280, 900]]) {
      await page.setViewport(width, height);
      assert.deepEqual(await page.evaluate(() => [innerWidth, innerHeight]), [width, height]);
    }
    assert.deepEqual(await page.problems(), []);
    await page.close();
  });

  test('SPACE pauses: the picture stands still; R starts a new game and keeps the pause; ' +
       'SPACE resumes', async () => {
    const page = await openHeld();
    const start = await page.canvasImage('keys-start');
    await advance(page, 400);
    assert.ok(!samePicture(start, await page.canvasImage('keys-running')),
              'the game moves while it runs');

    await page.press('Space');
    await advance(page, 16);
    assert.match(await page.title(), /PAUSED$/);
    const paused = await page.canvasImage('keys-paused-1');
    await advance(page, 400);
    assert.ok(samePicture(paused, await page.canvasImage('keys-paused-2')),
              'two paused frames are identical');

    await page.press('KeyR');
    await advance(page, 400);
    assert.match(await page.title(), /PAUSED$/, 'still paused after R');
    assert.ok(samePicture(start, await page.canvasImage('keys-reset')),
              'after R the start picture, standing still');

    await page.press('Space');
    await advance(page, 400);
    assert.doesNotMatch(await page.title(), /PAUSED/);
    assert.ok(!samePicture(start, await page.canvasImage('keys-resumed')), 'it runs again');
    assert.deepEqual(await page.problems(), []);
    await page.close();
  });

  test('ESC ends the game: the loop stops and the page says to reload', async () => {
    const page = await browser.open('');
    await waitForGame(page);
    await page.press('Escape');
    const status = await waitFor(page, () => {
      const element = document.getElementById('status');
      return element && !element.hidden && element.textContent;
    }, 'the end message');
    assert.match(status, /ended/i);
    assert.match(status, /reload/i);
    assert.equal(await page.evaluate(() => document.getElementById('canvas').hidden), true);
    // No more passes: the title stays as the last pass left it.
    const title = await page.title();
    await frames(page, 10);
    assert.equal(await page.title(), title);
    assert.deepEqual(await page.problems(), []);
    await page.close();
  });
});
