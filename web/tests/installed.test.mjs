// The page as an app people keep, in Chromium: installable with its icons, a new build
// taking the old one's place and never mixed with it, a true loading count on a
// compressing host, and what the page says in a frame where it cannot fetch its own files
// or have fullscreen. Each test serves the hosted ZIP's folder, copied, under /game/, as a
// host with a sub-path would.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFileSync, cpSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { PNG } from 'pngjs';
import { buildWeb, countPixels, launchBrowser, openPage, serve, waitForGame } from './support.mjs';

const kZipFolder = join(buildWeb, 'zip', readdirSync(join(buildWeb, 'zip'))[0]);
const kWebSource = join(import.meta.dirname, '..');
const kNeedsServer = 'Velmora must be served by a web server to play: run python3 -m ' +
  'http.server in its folder and open the address it prints.';

let browser;
const folders = [];
const servers = [];

before(async () => { browser = await launchBrowser(); });
after(async () => {
  await browser?.close();
  for (const server of servers) await server.close();
  for (const folder of folders) rmSync(folder, { recursive: true, force: true });
});

// A server for the host's folder, closed at the end whatever a test did.
async function hostServer(root, options) {
  const server = await serve(root, options);
  servers.push(server);
  return server;
}

// A host's folder with the ZIP's files under game/ and an empty page beside them, outside
// the worker's scope, from which a test looks at the origin's caches and workers.
function hostFolder() {
  const root = mkdtempSync(join(tmpdir(), 'velmora-host-'));
  folders.push(root);
  cpSync(kZipFolder, join(root, 'game'), { recursive: true });
  writeFileSync(join(root, 'probe.html'), '<!doctype html><title>probe</title>');
  return root;
}

// Another build in the host's folder: the page changed by a byte and the build's scripts
// written again by the build's own step, as a new release would be.
function publishNewBuild(root) {
  appendFileSync(join(root, 'game', 'index.html'), '<!-- the next build -->\n');
  execFileSync('cmake', [`-DPAGE_SOURCE=${kWebSource}`, `-DPAGE_FOLDER=${join(root, 'game')}`,
                         '-P', join(kWebSource, 'PageFiles.cmake')]);
}

// The cache name a folder's worker keeps its files under.
function cacheName(root, server) {
  const build = readFileSync(join(root, 'game', 'service-worker.js'), 'utf8').match(/kBuild = '(\w+)'/)[1];
  return `velmora ${server.url}game/ ${build}`;
}

// A page outside the game's scope: the origin's caches, and the game's worker's state.
async function probe(server) {
  const page = await browser.newPage();
  await page.goto(`${server.url}probe.html`);
  return {
    caches: () => page.evaluate(() => caches.keys()),
    // Waits until the origin's caches are `names` exactly.
    waitForCaches: (names) => page.waitForFunction(async (wanted) =>
      JSON.stringify((await caches.keys()).sort()) === JSON.stringify([...wanted].sort()),
    { timeout: 30000, polling: 100 }, names),
    close: () => page.close(),
  };
}

// Waits until the page's worker is active, which it is once it has kept every file.
const waitForWorker = (page) => page.waitForFunction(async () => {
  const registration = await navigator.serviceWorker.getRegistration();
  return registration?.active?.state === 'activated';
}, { timeout: 30000, polling: 100 });

describe('an installable app', () => {
  test('no installability errors; a manifest with icons of 192 and 512 px', async () => {
    const root = hostFolder();
    const server = await hostServer(root);
    const { page, problems } = await openPage(browser, `${server.url}game/`);
    await waitForGame(page);
    const session = await page.createCDPSession();
    const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
    const { url, data } = await session.send('Page.getAppManifest');
    assert.equal(url, `${server.url}game/manifest.webmanifest`);
    const manifest = JSON.parse(data);
    assert.equal(manifest.display, 'standalone');
    assert.equal(new URL(manifest.start_url, url).href, `${server.url}game/`);
    // Each icon as big as it says it is, fetched as the browser would.
    const sides = [];
    for (const icon of manifest.icons) {
      const png = PNG.sync.read(Buffer.from(await (await fetch(new URL(icon.src, url))).arrayBuffer()));
      assert.equal(`${png.width}x${png.height}`, icon.sizes, icon.src);
      sides.push(`${png.width} ${icon.purpose}`);
    }
    assert.deepEqual(sides.sort(), ['192 any', '512 any', '512 maskable']);
    assert.deepEqual(problems, []);
    await session.detach();
    await page.close();
  });

  test('the maskable icon is opaque, its artwork inside the safe zone', () => {
    const icon = PNG.sync.read(readFileSync(join(kZipFolder, 'icon-maskable-512.png')));
    const centre = icon.width / 2;
    const safeRadius = 0.4 * icon.width;  // what any mask keeps
    const isBackground = (r, g, b) => r === 0x10 && g === 0x10 && b === 0x14;
    let transparent = 0;
    let outside = 0;
    for (let y = 0; y < icon.height; ++y) {
      for (let x = 0; x < icon.width; ++x) {
        const i = 4 * (y * icon.width + x);
        if (icon.data[i + 3] !== 255) ++transparent;
        const far = Math.hypot(x + 0.5 - centre, y + 0.5 - centre) > safeRadius;
        if (far && !isBackground(icon.data[i], icon.data[i + 1], icon.data[i + 2])) ++outside;
      }
    }
    assert.equal(transparent, 0, 'pixels not opaque');
    assert.equal(outside, 0, 'artwork pixels outside the safe zone');
    // The artwork is there: the cube's red face.
    assert.ok(countPixels(icon, (r, g, b) => r > 150 && g < 60 && b < 60) > 2000);
  });
});

// Playing offline after one visit: offline.test.mjs, in Chromium and Firefox.
describe('a new build', () => {
  test('a new build replaces the old one\'s files and removes them', async () => {
    const root = hostFolder();
    const server = await hostServer(root);
    const look = await probe(server);
    const first = await openPage(browser, `${server.url}game/`);
    await waitForGame(first.page);
    await waitForWorker(first.page);
    const oldCache = cacheName(root, server);
    await look.waitForCaches([oldCache]);
    await first.page.close();

    publishNewBuild(root);
    const newCache = cacheName(root, server);
    assert.notEqual(newCache, oldCache);
    // Still the old build, whole, from its cache: the new worker waits for it to close.
    const second = await openPage(browser, `${server.url}game/`);
    await waitForGame(second.page);
    assert.doesNotMatch(await second.page.content(), /the next build/);
    await look.waitForCaches([oldCache, newCache]);
    await second.page.close();
    // With no page of the old build open, the new worker takes over and removes its files.
    await look.waitForCaches([newCache]);

    const third = await openPage(browser, `${server.url}game/`);
    await waitForGame(third.page);
    assert.match(await third.page.content(), /the next build/);
    for (const { problems } of [first, second, third]) assert.deepEqual(problems, []);
    await third.page.close();
    await look.close();
  });
});

describe('two builds never mixed', () => {
  test('a .wasm of another build than the page\'s: the page says to reload and the worker ' +
       'keeps nothing', async () => {
    const root = hostFolder();
    appendFileSync(join(root, 'game', 'velmora.wasm'), Buffer.from([0]));
    const server = await hostServer(root);
    const { page, problems } = await openPage(browser, `${server.url}game/`);
    await page.waitForSelector('#status:not([hidden])', { timeout: 30000 });
    assert.equal(await page.$eval('#status', (status) => status.textContent),
                 'Velmora was updated while this page loaded. Reload the page to play the new version.');
    // The worker's install checks every size too: it fails (the worker is redundant, or
    // already gone when the registration resolves), and leaves no cache.
    const installed = await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.register('service-worker.js',
                                                                  { updateViaCache: 'none' });
      const worker = registration.installing ?? registration.waiting ?? registration.active;
      if (!worker) return 'none';
      if (worker.state === 'redundant' || worker.state === 'activated') return worker.state;
      return new Promise((resolve) => worker.addEventListener('statechange', () => {
        if (worker.state === 'redundant' || worker.state === 'activated') resolve(worker.state);
      }));
    });
    assert.match(installed, /^(redundant|none)$/);
    assert.deepEqual(await page.evaluate(() => caches.keys()), []);
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('loading from a compressing host', () => {
  test('every count is N of M KB with N at most M, and M the .wasm\'s unpacked size', async () => {
    const root = hostFolder();
    const server = await hostServer(root, { gzip: true });
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(() => {
      window.velmoraLines = [];
      new MutationObserver(() => {
        const text = document.getElementById('line')?.textContent;
        if (text && text !== window.velmoraLines.at(-1)) window.velmoraLines.push(text);
      }).observe(document, { childList: true, subtree: true, characterData: true });
    });
    await page.goto(`${server.url}game/`, { waitUntil: 'load' });
    await waitForGame(page);
    const lines = await page.evaluate(() => window.velmoraLines);
    const counts = lines.filter((line) => line.startsWith('Loading … '));
    const totals = new Set();
    let last = 0;
    for (const line of counts) {
      const match = /^Loading … (\d+) of (\d+) KB$/.exec(line);
      assert.ok(match, `"${line}" is not a count of a total`);
      const [received, total] = [Number(match[1]), Number(match[2])];
      assert.ok(received <= total && received >= last, `${line} after ${last} KB`);
      last = received;
      totals.add(total);
    }
    const wasmKb = Math.round(readFileSync(join(root, 'game', 'velmora.wasm')).length / 1024);
    assert.deepEqual([...totals], [wasmKb], `one total: ${counts.join('; ')}`);
    assert.ok(counts.length >= 3, `the count moves as it arrives: ${counts.join('; ')}`);
    assert.equal(last, wasmKb);
    await page.close();
  });
});

// Opened from the disk: unloaded.test.mjs, in each engine.
describe('where the page cannot fetch its files', () => {
  const cases = [
    ['in a frame with an opaque origin (sandboxed without allow-same-origin)', async () => {
      const root = hostFolder();
      writeFileSync(join(root, 'frame.html'), '<!doctype html><title>host</title>' +
                    '<iframe sandbox="allow-scripts" src="game/" width="900" height="800"></iframe>');
      const server = await hostServer(root);
      return { url: `${server.url}frame.html`, server, inFrame: true };
    }],
  ];
  for (const [how, open] of cases) {
    test(`${how}: the page says to serve it from a web server`, async () => {
      const { url, server, inFrame } = await open();
      const page = await browser.newPage();
      const errors = [];
      page.on('pageerror', (error) => errors.push(error.message));
      await page.goto(url, { waitUntil: 'load' });
      const frame = inFrame ? page.frames().find((each) => each !== page.mainFrame()) : page.mainFrame();
      await frame.waitForSelector('#status:not([hidden])', { timeout: 30000 });
      assert.equal(await frame.$eval('#status', (status) => status.textContent), kNeedsServer);
      assert.deepEqual(errors, [], 'no uncaught error (the worker is not tried there)');
      await page.close();
    });
  }
});

describe('a frame not allowed fullscreen', () => {
  test('neither the Fullscreen button nor F11 in the help', async () => {
    const root = hostFolder();
    const server = await hostServer(root);
    // Another origin for the frame (localhost against 127.0.0.1), which gets fullscreen only
    // by allow="fullscreen".
    const port = new URL(server.url).port;
    writeFileSync(join(root, 'frame.html'), '<!doctype html><title>host</title>' +
                  `<iframe src="http://127.0.0.1:${port}/game/" width="1000" height="800"></iframe>`);
    const page = await browser.newPage();
    await page.goto(`http://localhost:${port}/frame.html`, { waitUntil: 'load' });
    const frame = page.frames().find((each) => each !== page.mainFrame());
    await frame.waitForFunction(() => document.title !== 'Velmora', { timeout: 30000 });
    assert.equal(await frame.evaluate(() => document.fullscreenEnabled), false);
    assert.equal(await frame.$eval('#fullscreen', (button) => button.offsetParent === null), true);
    const help = await frame.$eval('#keys', (keys) => keys.innerText);
    assert.doesNotMatch(help, /F11|Fullscreen/);
    assert.match(help, /SPACE.Pause · R.Reset · ESC.Exit/);
    await page.close();
  });
});
