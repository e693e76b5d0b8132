// engines: chromium firefox webkit
// Where the game's files do not load as on a host. The hosted ZIP's index.html opened from
// the disk (file://), as a player who unpacks it and double-clicks the page: each engine
// either plays it or says how to serve it, never an error that does not help (docs/web.md
// says which does which). A download cut off: the engine's reason in one clean sentence.
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { engineName, launchEngine, waitFor } from './engine.mjs';
import { buildWeb } from './support.mjs';

const kZipFolder = join(buildWeb, 'zip', readdirSync(join(buildWeb, 'zip'))[0]);
const kNeedsServer = 'Velmora must be served by a web server to play: run python3 -m ' +
  'http.server in its folder and open the address it prints.';
// What each engine does with a page from the disk: Firefox fetches a file beside the page.
const kPlaysFromDisk = { chromium: false, firefox: true, webkit: false }[engineName];

let browser;

before(async () => { browser = await launchEngine(buildWeb, { cut: ['/velmora.wasm'] }); });
after(async () => { await browser?.close(); });

describe(`index.html from the disk in ${engineName}`, () => {
  test(kPlaysFromDisk ? 'plays' : 'says to serve it from a web server', async () => {
    const page = await browser.open(pathToFileURL(join(kZipFolder, 'index.html')).href);
    const outcome = await waitFor(page, () => {
      const status = document.getElementById('status');
      if (status && !status.hidden) return `says: ${status.textContent}`;
      return document.title !== 'Velmora' && document.title.length > 0 ? 'plays' : '';
    }, 'the game or a message');
    assert.equal(outcome, kPlaysFromDisk ? 'plays' : `says: ${kNeedsServer}`);
    await page.close();
  });
});

describe(`a download cut off in ${engineName}`, () => {
  test('the page gives the engine\'s reason in one sentence with one full stop', async () => {
    const page = await browser.open('');
    const shown = await waitFor(page, () => {
      const status = document.getElementById('status');
      return status && !status.hidden && status.textContent;
    }, 'the message');
    const match = /^Velmora could not load: (.+)\. Reload the page to try again\.$/.exec(shown);
    assert.ok(match, shown);
    assert.doesNotMatch(match[1], /[.\s]$/, `the reason ends cleanly: ${shown}`);
    await page.close();
  });
});
