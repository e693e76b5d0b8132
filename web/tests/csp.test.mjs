// engines: chromium firefox
// The page under the strict Content Security Policy a careful host sends: no inline script,
// style or handler and no eval, so the game starts and plays with no report of the policy.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { advance, engineName, frames, launchEngine, waitForGame } from './engine.mjs';
import { buildWeb } from './support.mjs';

const kPolicy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'";

let browser;

before(async () => {
  browser = await launchEngine(buildWeb, { headers: { 'Content-Security-Policy': kPolicy } });
});

after(async () => {
  await browser?.close();
});

describe(`the page in ${engineName} under a strict policy`, () => {
  test('starts styled, SPACE pauses, and nothing is refused', async () => {
    const page = await browser.open('', { heldClock: true });
    await waitForGame(page);
    await frames(page, 3);
    // The style sheet applies: the canvas sits in the page's grid, 900 x 700.
    assert.deepEqual(await page.evaluate(() => {
      const box = document.getElementById('canvas').getBoundingClientRect();
      return [box.width, box.height, getComputedStyle(document.body).margin];
    }), [900, 700, '0px']);
    await page.click('#canvas');
    await page.press('Space');
    await advance(page, 16);
    assert.match(await page.title(), /PAUSED$/);
    // The picture has no menu: the listener that took the place of an inline handler.
    const prevented = await page.evaluate(() => {
      const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
      return document.getElementById('canvas').dispatchEvent(menu) ? 'shown' : 'prevented';
    });
    assert.equal(prevented, 'prevented');
    assert.deepEqual(await page.problems(), []);
    await page.close();
  });
});
