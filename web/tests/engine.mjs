// One page interface over the three browser engines, so a test is written once and runs in
// each: Chromium headless and Firefox ESR through puppeteer-core (CDP and WebDriver BiDi),
// WebKitGTK's MiniBrowser through WebKitWebDriver and selenium-webdriver. Firefox and
// WebKit draw WebGL only on an X display (Xvfb under CTest). The engine is VELMORA_ENGINE.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PNG } from 'pngjs';
import puppeteer from 'puppeteer-core';
import { Builder, By, Key } from 'selenium-webdriver';
import { freePort, kViewHeight, kViewWidth, launchBrowser, outputDir, serve } from './support.mjs';

export const kEngines = ['chromium', 'firefox', 'webkit'];
export const engineName = process.env.VELMORA_ENGINE ?? 'chromium';
if (!kEngines.includes(engineName)) {
  throw new Error(`VELMORA_ENGINE=${engineName}: not one of ${kEngines.join(', ')}`);
}

const kFirefox = process.env.VELMORA_FIREFOX ?? '/usr/lib/firefox-esr/firefox-esr';
const kWebKitDriver = process.env.VELMORA_WEBKIT_DRIVER ?? '/usr/bin/WebKitWebDriver';
const kMiniBrowser = process.env.VELMORA_MINIBROWSER ??
  ['/usr/lib/x86_64-linux-gnu', '/usr/lib/aarch64-linux-gnu', '/usr/lib']
    .map((dir) => join(dir, 'webkit2gtk-4.1/MiniBrowser')).find((path) => existsSync(path));
const kWaitMs = 30000;  // the longest wait for a title or a condition

// Run first in every page the harness serves: records errors where the engine's driver
// cannot (WebKit's WebDriver has no console events), and with `velmora-held-clock` in the
// address holds performance.now at window.velmoraTime (ms), which only the test moves.
const kPrelude = `(() => {
  const problems = window.velmoraProblems = [];
  addEventListener('error', (event) => problems.push('page error: ' + event.message));
  addEventListener('unhandledrejection', (event) => problems.push('page error: ' + event.reason));
  addEventListener('securitypolicyviolation', (event) =>
    problems.push('policy: ' + event.violatedDirective + ' refused ' + (event.blockedURI || 'inline')));
  const error = console.error.bind(console);
  console.error = (...args) => { problems.push('console: ' + args.join(' ')); error(...args); };
  if (new URLSearchParams(location.search).has('velmora-held-clock')) {
    window.velmoraTime = 1000;
    performance.now = () => window.velmoraTime;
  }
})();`;

// The address of `path` on `server`, with the held clock asked for when `heldClock`.
function pageUrl(server, path, heldClock) {
  const url = new URL(path, server.url);
  if (heldClock) url.searchParams.set('velmora-held-clock', '');
  return url.href;
}

// The display Firefox and WebKit draw on: DISPLAY, or the one the Xvfb fixture wrote.
function xDisplay() {
  const file = process.env.VELMORA_DISPLAY_FILE;
  const display = file && existsSync(file) ? readFileSync(file, 'utf8').trim() : process.env.DISPLAY;
  if (!display) {
    throw new Error(`${engineName} draws WebGL only on an X display: set DISPLAY, or run the ` +
                    'tests with `ctest --preset web`, which starts Xvfb');
  }
  return display;
}

function decodePng(png, name) {
  writeFileSync(join(outputDir, `${engineName}-${name}.png`), png);
  return PNG.sync.read(png);
}

// --- Chromium and Firefox: puppeteer ------------------------------------------------------

// Key names as the interface takes them (puppeteer's) where Firefox's BiDi keyboard wants
// the character instead.
const kFirefoxKeys = { Space: ' ', KeyR: 'r' };

// A page of a puppeteer browser, with the engine's own error events besides the prelude.
async function puppeteerPage(browser, server, path, { heldClock, keys, preload }) {
  const page = await browser.newPage();
  if (preload) await page.evaluateOnNewDocument(kPrelude);
  const problems = [];
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));
  await page.goto(pageUrl(server, path, heldClock), { waitUntil: 'load' });
  const pageProblems = () => page.evaluate(() => window.velmoraProblems ?? []);
  return {
    engine: engineName,
    raw: page,
    title: () => page.title(),
    press: (key) => page.keyboard.press(keys[key] ?? key),
    click: (selector) => page.click(selector),
    evaluate: (fn, ...args) => page.evaluate(fn, ...args),
    reload: () => page.reload({ waitUntil: 'load' }),
    async canvasImage(name, selector = '#canvas') {
      const element = await page.$(selector);
      return decodePng(Buffer.from(await element.screenshot({ type: 'png' })), name);
    },
    setViewport: (width, height) => page.setViewport({ width, height }),
    // The prelude's own list too where it is the driver's (it sees policy reports).
    problems: async () => [...problems, ...(preload ? await pageProblems() : []), ...server.failures],
    close: () => page.close(),
  };
}

async function launchChromium() {
  const browser = await launchBrowser();
  return { browser, keys: {} };
}

async function launchFirefox() {
  const profile = mkdtempSync(join(tmpdir(), 'velmora-firefox-'));
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: kFirefox,
    // NOTE: headless Firefox finds no GL driver here and has no WebGL; on X it uses Mesa.
    headless: false,
    userDataDir: profile,
    defaultViewport: { width: kViewWidth, height: kViewHeight },
    env: { ...process.env, DISPLAY: xDisplay() },
    extraPrefsFirefox: { 'browser.shell.checkDefaultBrowser': false },
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 50 });
  };
  return { browser, keys: kFirefoxKeys };
}

// --- WebKit: WebKitWebDriver and selenium-webdriver ---------------------------------------

const kWebKitKeys = { Space: ' ', KeyR: 'r', Escape: Key.ESCAPE, F11: Key.F11, Tab: Key.TAB,
                      Enter: Key.ENTER };


// Polls `check` until it resolves truthy; throws `what` after `ms`.
async function until(check, what, ms = kWaitMs) {
  const end = Date.now() + ms;
  for (;;) {
    try {
      const value = await check();
      if (value) return value;
    } catch (error) {
      if (Date.now() > end) throw error;
    }
    if (Date.now() > end) throw new Error(`timed out after ${ms} ms: ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// WebKitWebDriver on a free port, one MiniBrowser session through it. Nothing is
// downloaded: the server's address is given, so selenium looks for no driver of its own.
async function launchWebKit() {
  if (!kMiniBrowser) throw new Error('no MiniBrowser in webkit2gtk-4.1 (package libwebkit2gtk-4.1-0)');
  const port = await freePort();
  const log = [];
  const server = spawn(kWebKitDriver, [`--port=${port}`, '--host=127.0.0.1'], {
    env: { ...process.env, DISPLAY: xDisplay() },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  for (const stream of [server.stdout, server.stderr]) stream.on('data', (data) => log.push(String(data)));
  const exited = new Promise((resolve) => server.once('exit', resolve));
  const url = `http://127.0.0.1:${port}`;
  try {
    await until(async () => (await fetch(`${url}/status`)).ok, `WebKitWebDriver on ${url}`, 10000);
  } catch (error) {
    server.kill();
    throw new Error(`${error.message}\n${log.join('')}`);
  }
  const driver = await new Builder().usingServer(url).withCapabilities({
    browserName: 'MiniBrowser',
    'webkitgtk:browserOptions': { binary: kMiniBrowser, args: ['--automation'] },
  }).build();
  return {
    driver,
    async close() {
      await driver.quit().catch(() => {});
      server.kill();
      await exited;
    },
  };
}

// The session's one window as the page: WebKit's WebDriver runs one top-level window here,
// so a page is the window navigated to the address, and closing it leaves about:blank.
async function webKitPage(driver, server, path, { heldClock }) {
  const inner = () => driver.executeScript('return [innerWidth, innerHeight];');
  const page = {
    engine: engineName,
    raw: driver,
    title: () => driver.getTitle(),
    async press(key) {
      const value = kWebKitKeys[key] ?? key;
      await driver.actions().keyDown(value).keyUp(value).perform();
    },
    click: async (selector) => (await driver.findElement(By.css(selector))).click(),
    // WebDriver sends the function's source and awaits a promise it returns.
    evaluate: (fn, ...args) =>
      driver.executeScript(`return (${fn}).apply(null, arguments);`, ...args),
    // NOTE: WebKitWebDriver's element screenshot loses the last draw of a WebGL frame (the
    // HUD's text, which the drawing buffer and the view both show), so the element is cut
    // from a screenshot of the view, at the device pixels the compositor snapped it to.
    async canvasImage(name, selector = '#canvas') {
      const view = PNG.sync.read(Buffer.from(await driver.takeScreenshot(), 'base64'));
      const box = await driver.executeScript(`const box = document.querySelector(arguments[0])
        .getBoundingClientRect(); return [box.x, box.y, box.width, box.height];`, selector);
      const [x, y, width, height] = box.map(Math.round);
      const image = new PNG({ width, height });
      PNG.bitblt(view, image, x, y, width, height, 0, 0);
      return decodePng(PNG.sync.write(image), name);
    },
    // The window's size is what WebDriver sets; the view is the window less its frame, so
    // the window is sized until the view is as asked.
    async setViewport(width, height) {
      for (let tries = 0; tries < 4; ++tries) {
        const [innerWidth, innerHeight] = await inner();
        if (innerWidth === width && innerHeight === height) return;
        const rect = await driver.manage().window().getRect();
        await driver.manage().window().setRect({
          width: rect.width + width - innerWidth, height: rect.height + height - innerHeight,
        });
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      throw new Error(`the view stays ${(await inner()).join(' x ')}, not ${width} x ${height}`);
    },
    problems: async () => [...await driver.executeScript('return window.velmoraProblems ?? [];'),
                           ...server.failures],
    close: () => driver.get('about:blank'),
  };
  await page.setViewport(kViewWidth, kViewHeight);
  await driver.get(pageUrl(server, path, heldClock));
  await until(() => driver.executeScript('return document.readyState === "complete";'),
              'the page to load');
  return page;
}

// --- The interface ------------------------------------------------------------------------

// The engine's browser, started once per test file, and a server for `root` whose pages
// carry the prelude. open(path, { heldClock }) loads a page: { engine, title, press(key),
// click(selector), evaluate(fn, ...args), canvasImage(name), setViewport(width, height),
// problems, close, raw, and reload in Chromium and Firefox }; keys are puppeteer's names ('Space', 'KeyR', 'Escape', 'F11').
// With `headers` (a Content-Security-Policy, or none: {}), the server sends them and the
// pages byte for byte as they are, which a policy and the service worker's size check need:
// the prelude comes from the driver instead, which no policy blocks (not in WebKit, whose
// WebDriver has no way to).
// With `cut`, the server cuts the connection of a request for one of those paths.
export async function launchEngine(root, { headers, cut } = {}) {
  const preload = headers !== undefined;
  if (preload && engineName === 'webkit') throw new Error('WebKit\'s WebDriver cannot run the prelude');
  const server = await serve(root, preload ? { headers, cut } : { prelude: kPrelude, cut });
  try {
    if (engineName === 'webkit') {
      const webkit = await launchWebKit();
      return {
        name: engineName,
        server,
        open: (path = '', options = {}) => webKitPage(webkit.driver, server, path, options),
        async close() {
          await webkit.close();
          await server.close();
        },
      };
    }
    const { browser, keys } = await (engineName === 'firefox' ? launchFirefox() : launchChromium());
    return {
      name: engineName,
      server,
      open: (path = '', options = {}) =>
        puppeteerPage(browser, server, path, { ...options, keys, preload }),
      async close() {
        await browser.close();
        await server.close();
      },
    };
  } catch (error) {
    await server.close();
    throw error;
  }
}

// Waits until `check` (run in the page) returns something truthy, and returns it.
export function waitFor(page, check, what, ...args) {
  return until(() => page.evaluate(check, ...args), what);
}

// Waits until the game has drawn: its title is no longer the page's own.
export function waitForGame(page) {
  return waitFor(page, () => document.title !== 'Velmora' && document.title.length > 0,
                 'the game\'s title');
}

// The same clock and frame helpers as Chromium's tests: they need only the page's evaluate.
export { advance, frames } from './support.mjs';
