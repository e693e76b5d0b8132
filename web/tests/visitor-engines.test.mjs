// engines: chromium firefox webkit
// What the page adds to the game, in every engine, written once over engine.mjs's page
// interface: the fit on a small window and back, the buttons by click, fullscreen by the
// button and by F11, and a lost WebGL context given back. Chromium's fuller cases are in
// phones, visitor and context.test.mjs; these are the ones a different engine could break.
// NOTE: phones stay in Chromium: a phone's layout viewport (`isMobile`, the page's meta
// viewport honoured) is emulated by puppeteer over CDP only; over BiDi it sets the view's
// size, ratio, orientation and touch, and WebKit's WebDriver emulates none of them.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { advance, engineName, frames, launchEngine, waitFor, waitForGame } from './engine.mjs';
import {
  buildWeb, canvasLayout, countPixels, describeLayout, kHeight, kWidth, misfits, samePicture,
} from './support.mjs';

const isFrameGreen = (r, g, b) => g > 190 && r < 90 && b < 120;

let browser;

before(async () => {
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

const text = (page, selector) =>
  page.evaluate((query) => document.querySelector(query).textContent, selector);
const pressed = (page) =>
  page.evaluate(() => document.getElementById('pause').getAttribute('aria-pressed'));
// The game's WebGL error flag, read and cleared: an engine reports a bad draw's WebGL errors
// as console warnings, and WebKit's WebDriver passes no console message, but every engine
// has the flag.
const glError = (page) =>
  page.evaluate(() => document.getElementById('canvas').getContext('webgl').getError());
const shownStatus = (page) => page.evaluate(() => {
  const status = document.getElementById('status');
  return status.hidden ? '' : status.textContent;
});

describe(`the page in ${engineName}`, () => {
  test('a small window shows the whole picture at 9 : 7 with no sideways scroll; a large ' +
       'one 900 x 700 again', async (t) => {
    const page = await browser.open('');
    await waitForGame(page);
    // Firefox's view is BiDi's emulated viewport inside the same window; WebKit's is its
    // real window resized until the view is as asked (engine.mjs).
    for (const [width, height] of [[640, 520], [1280, 900]]) {
      await page.setViewport(width, height);
      await frames(page, 5);
      const shown = await canvasLayout(page);
      t.diagnostic(`${width} x ${height}: ${describeLayout(shown)}`);
      assert.deepEqual(misfits(shown), [], `${width} x ${height}`);
      if (width >= 1280) {
        assert.deepEqual([shown.width, shown.height, ...shown.buffer],
                         [kWidth, kHeight, kWidth, kHeight]);
      } else {
        assert.ok(shown.width < kWidth, `${shown.width} CSS px wide in a ${width} px view`);
      }
      // Drawn at the new size, not a stretched or empty buffer: the window frames show.
      const picture = await page.canvasImage(`fit-${width}x${height}`);
      assert.ok(countPixels(picture, isFrameGreen) > 500,
                `the window frames at ${width} x ${height}`);
    }
    assert.deepEqual(await page.problems(), []);
    await page.close();
  });

  test('Pause pauses, Reset starts again and keeps the pause, Pause resumes, by click',
       async () => {
    const page = await openHeld();
    const start = await page.canvasImage('buttons-start');
    await advance(page, 400);

    await page.click('#pause');
    await advance(page, 16);
    assert.match(await page.title(), /\| PAUSED$/);
    assert.match(await text(page, '#line'), /^Balls: \d+\/\d+ \| Lost: \d+ \| PAUSED$/);
    assert.equal(await pressed(page), 'true');
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'canvas',
                 'a click leaves the keys to the game');
    const paused = await page.canvasImage('buttons-paused');
    await advance(page, 400);
    assert.ok(samePicture(paused, await page.canvasImage('buttons-paused-2')),
              'two paused frames are identical');

    await page.click('#reset');
    await advance(page, 400);
    assert.match(await page.title(), /\| PAUSED$/, 'still paused after Reset');
    assert.ok(samePicture(start, await page.canvasImage('buttons-reset')),
              'after Reset the start picture, standing still');

    await page.click('#pause');
    await advance(page, 400);
    assert.doesNotMatch(await page.title(), /PAUSED/);
    assert.doesNotMatch(await text(page, '#line'), /PAUSED/);
    assert.equal(await pressed(page), 'false');
    assert.ok(!samePicture(start, await page.canvasImage('buttons-resumed')), 'it runs again');
    assert.deepEqual(await page.problems(), []);
    await page.close();
  });

  // The page's own fullscreen, asked for inside the click as a browser requires: the buffer
  // follows the canvas, although the view may change size after fullscreen has begun
  // (Firefox says it began before it resizes, WebKit's view grows by 38 px afterwards). The
  // game's F11 makes the canvas fullscreen, and SDL gives it the screen's size. NOTE: under
  // Xvfb no window manager makes the window the screen, so Firefox's and WebKit's view in
  // fullscreen is the window's own size (Firefox 1280 x 1040, WebKit 1280 x 938), smaller
  // than the 1920 x 1200 screen F11's buffer has; Chromium headless is the screen.
  for (const [how, enter, element, leave, buffer] of [
    ['the Fullscreen button on the first click', (page) => page.click('#fullscreen'), 'HTML',
     (page) => page.evaluate(() => document.exitFullscreen()), (shown) => shown.canvas],
    ['F11', (page) => page.press('F11'), 'CANVAS', (page) => page.press('F11'),
     (shown) => shown.screen],
  ]) {
    test(`${how}: fullscreen, the canvas filling the view; leaving it, 900 x 700 again`,
         async (t) => {
      const page = await browser.open('');
      await waitForGame(page);
      const sizes = () => page.evaluate(() => {
        const canvas = document.getElementById('canvas');
        return { fullscreen: document.fullscreenElement?.tagName ?? null,
                 view: [innerWidth, innerHeight], screen: [screen.width, screen.height],
                 canvas: [canvas.clientWidth, canvas.clientHeight],
                 buffer: [canvas.width, canvas.height] };
      });
      await enter(page);
      // Chromium and WebKit are fullscreen as the click returns, Firefox some frames later.
      await waitFor(page, (tag) => document.fullscreenElement?.tagName === tag, 'fullscreen',
                    element);
      await frames(page, 10);
      const shown = await sizes();
      t.diagnostic(`fullscreen: ${JSON.stringify(shown)}`);
      assert.deepEqual(shown.canvas, shown.view, 'the canvas fills the view');
      assert.deepEqual(shown.buffer, buffer(shown), 'the drawing buffer');
      await leave(page);
      await waitFor(page, () => document.fullscreenElement === null, 'fullscreen to end');
      await frames(page, 10);
      const left = await sizes();
      assert.deepEqual([...left.canvas, ...left.buffer], [kWidth, kHeight, kWidth, kHeight]);
      assert.deepEqual(await page.problems(), []);
      await page.close();
    });
  }

  test('a lost context given back draws again from where it stood and moves on, with no ' +
       'console error', async () => {
    const page = await openHeld();
    const start = await page.canvasImage('context-before');
    assert.equal(await glError(page), 0, 'no WebGL error before the loss');

    // The game canvas's own WEBGL_lose_context: getContext hands back the context SDL made.
    await page.evaluate(() => {
      window.velmoraLose = document.getElementById('canvas').getContext('webgl')
        .getExtension('WEBGL_lose_context');
      window.velmoraLose.loseContext();
    });
    await waitFor(page, () => /interrupted/.test(document.getElementById('status').textContent),
                  'the page to say the picture was interrupted');
    const titleWhileLost = await page.title();
    await advance(page, 400);
    assert.equal(await page.title(), titleWhileLost,
                 'the game stands still while the picture is lost');

    await page.evaluate(() => window.velmoraLose.restoreContext());
    await waitFor(page, () => document.getElementById('status').hidden, 'the message to go');
    await frames(page, 3);
    assert.ok(samePicture(start, await page.canvasImage('context-restored')),
              'the restored picture is the one the game stood at');
    await advance(page, 400);
    assert.ok(!samePicture(start, await page.canvasImage('context-moving-on')),
              'the game moves on after the restore');
    assert.equal(await shownStatus(page), '');
    assert.equal(await glError(page), 0, 'no WebGL error in the restored context');
    assert.deepEqual(await page.problems(), []);
    await page.close();
  });
});
