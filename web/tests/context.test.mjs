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

  // The message lies over the standing picture: nothing moves when it comes, in a window
  // where the panel is under the picture (a short one, and a tall one where the page is
  // centred) and where it is beside it.
  for (const [width, height] of [[600, 560], [1280, 900], [851, 393]]) {
    test(`not given back within seconds, the page says to reload; at ${width} x ${height} ` +
         'the picture stays where it was', async () => {
      const { page, problems } = await openPage(browser, server.url);
      await page.setViewport({ width, height });
      await waitForGame(page);
      const boxes = () => page.evaluate(() => {
        const box = (id) => {
          const { left, top, right, bottom } = document.getElementById(id).getBoundingClientRect();
          return { left, top, right, bottom };
        };
        const canvas = document.getElementById('canvas');
        return { canvas: box('canvas'), status: box('status'), buffer: [canvas.width, canvas.height] };
      });
      await frames(page, 3);
      const before = await boxes();
      await loseContext(page);
      await page.waitForFunction(() => /interrupted/.test(document.getElementById('status').textContent));
      await frames(page, 3);
      const shown = await boxes();
      assert.deepEqual(shown.canvas, before.canvas, 'the canvas neither moves nor changes size');
      assert.deepEqual(shown.buffer, before.buffer);
      const inside = shown.status.left >= shown.canvas.left && shown.status.right <= shown.canvas.right &&
        shown.status.top >= shown.canvas.top && shown.status.bottom <= shown.canvas.bottom;
      assert.ok(inside, `the message ${JSON.stringify(shown.status)} lies over the picture ` +
                        JSON.stringify(shown.canvas));
      await page.waitForFunction(() => /reload/i.test(document.getElementById('status').textContent),
                                 { timeout: 10000 });
      assert.match(await shownStatus(page), /did not come back/);
      assert.deepEqual((await boxes()).canvas, before.canvas);
      assert.deepEqual(problems, []);
      await page.close();
    });
  }

  // Chromium's heap after a garbage collection, in bytes: twice, since what one collection
  // finalises the next one frees.
  async function collectedHeap(session) {
    await session.send('HeapProfiler.collectGarbage');
    await session.send('HeapProfiler.collectGarbage');
    return (await session.send('Runtime.getHeapUsage')).usedSize;
  }

  test('lost and given back 50 times, each time leaves under 1 KB of JavaScript heap',
       async (t) => {
    const kLosses = 50;
    const kMaxBytesPerLoss = 1024;
    const { page, problems } = await openPage(browser, server.url);
    await waitForGame(page);
    const session = await page.createCDPSession();
    // All in the page, in one call, so that the harness's own calls add nothing to its heap:
    // each loss waits for the page's message, each restore for it to go and two frames.
    const loseAndRestore = (count) => page.evaluate(async (times) => {
      const lose = document.getElementById('canvas').getContext('webgl')
        .getExtension('WEBGL_lose_context');
      const status = document.getElementById('status');
      const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
      const until = async (check) => { while (!check()) await frame(); };
      for (let i = 0; i < times; ++i) {
        lose.loseContext();
        await until(() => !status.hidden && /interrupted/.test(status.textContent));
        lose.restoreContext();
        await until(() => status.hidden);
        await frame();
        await frame();
      }
    }, count);
    // The first ones make what any later loss reuses (the page's and the binding's
    // handlers, the engine's compiled code for them).
    await loseAndRestore(10);
    // NOTE: the engine's own heap moves by some tens of KB now and then (compiled code, its
    // feedback), more on a busy machine. What a loss keeps is kept in every round, so the
    // smaller of two rounds is what the losses kept, and the other's excess that noise.
    const perLoss = [];
    for (let round = 0; round < 2; ++round) {
      const before = await collectedHeap(session);
      await loseAndRestore(kLosses);
      const after = await collectedHeap(session);
      perLoss.push((after - before) / kLosses);
      t.diagnostic(`round ${round + 1}: JavaScript heap ${before} B, after ${kLosses} more ` +
                   `losses ${after} B: ${perLoss.at(-1).toFixed(0)} B a loss`);
    }
    const kept = Math.min(...perLoss);
    assert.ok(kept < kMaxBytesPerLoss, `${kept.toFixed(0)} B of heap kept per lost context`);
    assert.match(await page.title(), /^Velmora/);
    assert.deepEqual(problems, []);
    await session.detach();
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
