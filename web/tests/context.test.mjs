// A WebGL context lost and given back, lost for good, and refused at start-up: the page
// says in words what happened, the game draws again where it can, and no console error.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  advance, buildWeb, canvasImage, frames, launchBrowser, openPage, samePicture, serve,
  waitForGame,
} from './support.mjs';

let browser;
let server;

before(async () => {
  browser = await launchBrowser();
  server = await serve(buildWeb);
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// The game canvas's own WEBGL_lose_context: getContext hands back the context SDL made.
const loseContext = (page) => page.evaluate(() => {
  window.velmoraLose = document.getElementById('canvas').getContext('webgl')
    .getExtension('WEBGL_lose_context');
  window.velmoraLose.loseContext();
});
const shownStatus = (page) => page.$eval('#status', (element) =>
  (element.hidden ? '' : element.textContent));

describe('a lost WebGL context', () => {
  test('given back, the game draws again from where it stood, with no console error',
       async () => {
    const { page, problems } = await openPage(browser, server.url, { heldClock: true });
    await waitForGame(page);
    await frames(page, 3);
    const start = await canvasImage(page, 'context-before');

    await loseContext(page);
    await page.waitForFunction(() => /interrupted/.test(document.getElementById('status').textContent));
    const titleWhileLost = await page.title();
    await advance(page, 400);
    assert.equal(await page.title(), titleWhileLost, 'the game stands still while the picture is lost');

    await page.evaluate(() => window.velmoraLose.restoreContext());
    await page.waitForFunction(() => document.getElementById('status').hidden);
    await frames(page, 3);
    assert.ok(samePicture(start, await canvasImage(page, 'context-restored')),
              'the restored picture is the one the game stood at');
    await advance(page, 400);
    assert.ok(!samePicture(start, await canvasImage(page, 'context-moving-on')),
              'the game moves on after the restore');
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('not given back within seconds, the page says to reload', async () => {
    const { page, problems } = await openPage(browser, server.url);
    // A narrow, short window: the message under the buttons takes room from the picture.
    await page.setViewport({ width: 600, height: 560 });
    await waitForGame(page);
    const sizes = () => page.$eval('#canvas', (canvas) =>
      [canvas.clientWidth, canvas.clientHeight, canvas.width, canvas.height]);
    const before = await sizes();
    await loseContext(page);
    await page.waitForFunction(() => /interrupted/.test(document.getElementById('status').textContent));
    await frames(page, 3);
    const [width, height, bufferWidth, bufferHeight] = await sizes();
    assert.ok(height < before[1], `the picture makes room for the message: ${before} then ${width},${height}`);
    assert.ok(Math.abs(bufferWidth - width) <= 1 && Math.abs(bufferHeight - height) <= 1,
              `the buffer ${bufferWidth} x ${bufferHeight} follows the canvas ${width} x ${height}`);
    await page.waitForFunction(() => /reload/i.test(document.getElementById('status').textContent),
                               { timeout: 10000 });
    assert.match(await shownStatus(page), /did not come back/);
    assert.deepEqual(problems, []);
    await page.close();
  });
});

// NOTE: SDL's reason is cleared by the SDL_Quit that follows a failed step; the page must
// still name it.
describe('a start-up failure names its reason on the page', () => {
  let faulty;
  before(async () => { faulty = await serve(join(buildWeb, 'faults')); });
  after(async () => { await faulty?.close(); });

  // The browser refuses WebGL on the game's canvas only, as a driver might; the page's own
  // check, on a canvas of its own, still finds WebGL. SDL itself gives no reason then.
  const refuseGameCanvas = () => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (...args) {
      return this.id === 'canvas' ? null : getContext.apply(this, args);
    };
  };
  for (const [how, url, prepare, reason] of [
    ['SDL\'s reason, in the test build that refuses the context', () => `${faulty.url}?refuse-context`,
     null, 'SDL_GL_CreateContext failed: the browser refused the context'],
    ['no context from the browser', () => server.url, refuseGameCanvas,
     'SDL_GL_CreateContext failed: the browser refused WebGL for the game'],
  ]) {
    test(how, async () => {
      const page = await browser.newPage();
      if (prepare) await page.evaluateOnNewDocument(prepare);
      await page.goto(url(), { waitUntil: 'load' });
      await page.waitForSelector('#status:not([hidden])', { timeout: 30000 });
      assert.equal(await shownStatus(page),
                   `Velmora could not start: ${reason}. Reload the page to try again.`);
      assert.equal(await page.$eval('#canvas', (canvas) => canvas.hidden), true);
      await page.close();
    });
  }
});
