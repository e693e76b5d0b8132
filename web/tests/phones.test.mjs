// The page on any screen: phones and a tablet (puppeteer's device list) upright and on their
// side, and desktop windows small and large. The canvas lies wholly on the screen at 9 : 7,
// nothing scrolls sideways, the drawing buffer has the display's pixels, and the buttons
// answer taps. The screenshots are left in test-output for a person to look at.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { KnownDevices } from 'puppeteer-core';
import {
  advance, buildWeb, frames, kHeight, kWidth, launchBrowser, openPage, screenImage, serve,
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

// Where the canvas lies and what the page measures around it.
const layout = (page) => page.evaluate(() => {
  const canvas = document.getElementById('canvas');
  const box = canvas.getBoundingClientRect();
  return {
    left: box.left, top: box.top, right: box.right, bottom: box.bottom,
    width: box.width, height: box.height, buffer: [canvas.width, canvas.height],
    ratio: devicePixelRatio, viewWidth: innerWidth, viewHeight: innerHeight,
    scrollWidth: document.documentElement.scrollWidth, screenWidth: screen.width,
  };
});

// Everything wrong with the canvas's place and size: an empty list when it fits.
function misfits(shown) {
  const faults = [];
  if (shown.left < 0 || shown.top < 0 || shown.right > shown.viewWidth + 0.5 ||
      shown.bottom > shown.viewHeight + 0.5) {
    faults.push(`canvas at ${shown.left},${shown.top} to ${shown.right},${shown.bottom} ` +
                `in a ${shown.viewWidth} x ${shown.viewHeight} view`);
  }
  if (Math.abs(shown.width * 7 - shown.height * 9) > 9) {
    faults.push(`canvas ${shown.width} x ${shown.height} is not 9 : 7`);
  }
  if (shown.scrollWidth > shown.viewWidth) {
    faults.push(`the page is ${shown.scrollWidth} px wide in a ${shown.viewWidth} px view`);
  }
  const expected = [shown.width, shown.height].map((side) => side * shown.ratio);
  if (shown.buffer.some((side, index) => Math.abs(side - expected[index]) > 1)) {
    faults.push(`buffer ${shown.buffer.join(' x ')} for ${expected.join(' x ')} device pixels`);
  }
  return faults;
}

const describeSize = (shown) =>
  `canvas ${shown.width.toFixed(1)} x ${shown.height.toFixed(1)} CSS px at ` +
  `${shown.left.toFixed(0)},${shown.top.toFixed(0)} in ${shown.viewWidth} x ${shown.viewHeight}, ` +
  `buffer ${shown.buffer.join(' x ')} (${(shown.buffer[0] * shown.buffer[1] / 1e6).toFixed(2)} MP) at ratio ${shown.ratio}`;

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
        const shown = await layout(page);
        t.diagnostic(`${device}: ${describeSize(shown)}`);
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
      const shown = await layout(page);
      t.diagnostic(`${width} x ${height}: ${describeSize(shown)}`);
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
