// The page on any screen: phones and a tablet (puppeteer's device list) upright and on their
// side, and desktop windows small and large. The canvas lies wholly on the screen at 9 : 7,
// nothing scrolls sideways, the drawing buffer has the display's pixels, and the buttons
// answer taps. The screenshots are left in test-output for a person to look at.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { KnownDevices } from 'puppeteer-core';
import {
  advance, buildWeb, canvasLayout, describeLayout, frames, kHeight, kWidth, launchBrowser,
  misfits, openPage, screenImage, serve, waitForGame,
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

describe('phones and a tablet', () => {
  for (const name of ['Pixel 5', 'iPhone 13', 'iPad Mini']) {
    test(`${name}: upright, then turned on its side, and the buttons by tap`, async (t) => {
      const { page, problems } = await openPage(browser, server.url, { heldClock: true });
      await page.emulate(KnownDevices[name]);
      await page.reload({ waitUntil: 'load' });
      await waitForGame(page);
      for (const device of [name, `${name} landscape`]) {
        await page.emulate(KnownDevices[device]);  // turning it: the view resizes
        await frames(page, 5);
        const shown = await canvasLayout(page);
        t.diagnostic(`${device}: ${describeLayout(shown)}`);
        await screenImage(page, `device-${device.replaceAll(' ', '-')}`);
        assert.deepEqual(misfits(shown), [], device);
        assert.equal(shown.viewWidth, KnownDevices[device].viewport.width,
                     'the layout viewport is the screen\'s width');
      }
      await page.tap('#pause');
      await advance(page, 16);
      assert.match(await page.title(), /\| PAUSED$/);
      assert.match(await page.$eval('#line', (line) => line.textContent), /\| PAUSED$/);
      await page.tap('#reset');
      await advance(page, 16);
      assert.match(await page.title(), /\| PAUSED$/, 'still paused after Reset');
      await page.tap('#pause');
      await advance(page, 16);
      assert.doesNotMatch(await page.title(), /PAUSED/);
      assert.deepEqual(problems, []);
      await page.close();
    });
  }
});

describe('desktop windows', () => {
  test('small windows fit at 9 : 7, and a large one shows 900 x 700 again', async (t) => {
    const { page, problems } = await openPage(browser, server.url);
    await waitForGame(page);
    for (const [width, height] of [[640, 520], [600, 500], [1920, 1080], [1280, 900],
                                   [1280, 720], [640, 520], [1280, 900]]) {
      await page.setViewport({ width, height });
      await frames(page, 5);
      const shown = await canvasLayout(page);
      t.diagnostic(`${width} x ${height}: ${describeLayout(shown)}`);
      assert.deepEqual(misfits(shown), [], `${width} x ${height}`);
      if (width >= 1280) {
        assert.deepEqual([shown.width, shown.height], [kWidth, kHeight], `${width} x ${height}`);
        assert.deepEqual(shown.buffer, [kWidth, kHeight]);
      }
      if (width === 640) await screenImage(page, 'window-640x520');
    }
    assert.deepEqual(problems, []);
    await page.close();
  });
});
