// engines: chromium firefox
// Playing offline after one visit: the service worker keeps the page's files, and with the
// server gone (an emulated offline mode would cover the page but not its worker) a reload
// plays from them. The pages are served as they are, which the worker's size check needs.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { engineName, launchEngine, waitFor, waitForGame } from './engine.mjs';
import { buildWeb } from './support.mjs';

let browser;

before(async () => { browser = await launchEngine(buildWeb, { headers: {} }); });
after(async () => { await browser?.close(); });

describe(`offline in ${engineName}`, () => {
  test('after one visit the page plays with the server gone', async () => {
    const page = await browser.open('');
    await waitForGame(page);
    const kept = await waitFor(page, async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      return registration?.active?.state === 'activated' && (await caches.keys());
    }, 'the worker to keep the files');
    assert.equal(kept.length, 1, `one build's cache: ${kept}`);
    await browser.server.close();
    await page.reload();
    await waitForGame(page);
    assert.equal(await page.evaluate(() => navigator.serviceWorker.controller !== null), true);
    await page.press('Space');
    await waitFor(page, () => /PAUSED$/.test(document.title), 'the pause');
    // Every file the page asked for came from the worker: no request failed, though the
    // server is gone. NOTE: Chromium fetches the favicon and the manifest's icons for
    // itself, when it likes, past any service worker: those fetches, and the console line
    // each leaves, are not the page's.
    const problems = await page.problems();
    const iconFetches = problems.filter((problem) =>
      /^request failed: .*\/(favicon|icon-[\w-]+)\.png$/.test(problem));
    let iconLines = iconFetches.length;
    const pagesOwn = problems.filter((problem) => !iconFetches.includes(problem) &&
      !(problem === 'console: Failed to load resource: net::ERR_CONNECTION_REFUSED' && iconLines-- > 0));
    assert.deepEqual(pagesOwn, []);
    await page.close();
  });
});
