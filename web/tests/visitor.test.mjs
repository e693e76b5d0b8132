// What every visitor meets on the page besides the picture: the browser's own keys left
// alone, the Pause, Reset and Fullscreen buttons, the status line and what is spoken, the
// page's words, and the loading of the game.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  advance, buildWeb, canvasImage, frames, kTypes, launchBrowser, openPage, samePicture,
  sendInSlices, serve, waitForGame,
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

const text = (page, selector) => page.$eval(selector, (element) => element.textContent);
const focusedId = (page) => page.evaluate(() => document.activeElement?.id ?? '');

describe('the keys', () => {
  test('only SPACE, R and F11 have their default taken, and no key with Ctrl or Alt',
       async () => {
    const { page, problems } = await openPage(browser, server.url);
    await waitForGame(page);
    // On the window, so it runs after SDL's listener on the canvas.
    await page.evaluate(() => {
      window.velmoraKeys = [];
      window.addEventListener('keydown', (event) => {
        window.velmoraKeys.push(`${event.ctrlKey ? 'Control+' : ''}${event.altKey ? 'Alt+' : ''}` +
                                `${event.code}: ${event.defaultPrevented}`);
      });
    });
    const cases = [
      ['F5', false], ['F12', false], ['ArrowLeft', false], ['ArrowRight', false],
      ['ArrowUp', false], ['ArrowDown', false], ['KeyA', false], ['Enter', false],
      ['Backspace', false], ['Control+KeyL', false], ['Control+KeyR', false],
      ['Alt+Space', false], ['Control+F11', false],
      ['Space', true], ['Space', true], ['KeyR', true],
    ];
    for (const [combination] of cases) {
      const keys = combination.split('+');
      for (const key of keys.slice(0, -1)) await page.keyboard.down(key);
      await page.keyboard.press(keys.at(-1));
      for (const key of keys.slice(0, -1).reverse()) await page.keyboard.up(key);
    }
    const seen = await page.evaluate(() => window.velmoraKeys.filter((entry) =>
      !/^(Control\+)?(Alt\+)?(Control|Alt)(Left|Right):/.test(entry)));
    assert.deepEqual(seen, cases.map(([combination, prevented]) => `${combination}: ${prevented}`));
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('the wheel and a finger on the picture keep their defaults', async () => {
    const { page, problems } = await openPage(browser, server.url);
    await page.emulate({ viewport: { width: 1280, height: 900, hasTouch: true },
                         userAgent: await browser.userAgent() });
    await page.reload({ waitUntil: 'load' });
    await waitForGame(page);
    await page.evaluate(() => {
      window.velmoraSeen = [];
      for (const type of ['wheel', 'touchstart']) {
        window.addEventListener(type, (event) => {
          window.velmoraSeen.push(`${type}: ${event.defaultPrevented}`);
        }, { passive: false });
      }
    });
    const box = await (await page.$('#canvas')).boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.wheel({ deltaY: 100 });
    const touch = await page.touchscreen.touchStart(box.x + box.width / 2, box.y + box.height / 2);
    await touch.end();
    await frames(page, 2);
    assert.deepEqual(await page.evaluate(() => window.velmoraSeen),
                     ['wheel: false', 'touchstart: false']);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('Tab moves the focus from the canvas to the buttons and back', async () => {
    const { page, problems } = await openPage(browser, server.url);
    await waitForGame(page);
    assert.equal(await focusedId(page), 'canvas');
    await page.keyboard.press('Tab');
    assert.equal(await focusedId(page), 'pause');
    const ring = await page.$eval('#pause', (button) => {
      const style = getComputedStyle(button);
      return [style.outlineStyle, parseFloat(style.outlineWidth)];
    });
    assert.ok(ring[0] !== 'none' && ring[1] >= 2, `the focused button shows a ring: ${ring}`);
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    assert.equal(await focusedId(page), 'canvas');
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('the buttons', () => {
  test('real buttons with their words as names, large enough for a finger', async () => {
    const { page } = await openPage(browser, server.url);
    await waitForGame(page);
    const buttons = await page.$$eval('#controls > *', (elements) => elements.map((element) => {
      const box = element.getBoundingClientRect();
      return { tag: element.tagName, name: element.textContent, width: box.width,
               height: box.height, touch: getComputedStyle(element).touchAction };
    }));
    assert.deepEqual(buttons.map((button) => [button.tag, button.name]),
                     [['BUTTON', 'Pause'], ['BUTTON', 'Reset'], ['BUTTON', 'Fullscreen']]);
    for (const button of buttons) {
      assert.ok(button.width >= 44 && button.height >= 44, `${button.name}: ${button.width} x ${button.height}`);
      assert.equal(button.touch, 'manipulation', button.name);
    }
    await page.close();
  });

  test('Pause pauses, Reset starts again and keeps the pause, Pause resumes, by mouse',
       async () => {
    const { page, problems } = await openPage(browser, server.url, { heldClock: true });
    await waitForGame(page);
    await frames(page, 3);
    const start = await canvasImage(page, 'buttons-start');
    await advance(page, 400);

    await page.click('#pause');
    await advance(page, 16);
    assert.match(await page.title(), /\| PAUSED$/);
    assert.match(await text(page, '#line'), /^Balls: \d+\/\d+ \| Lost: \d+ \| PAUSED$/);
    assert.equal(await page.$eval('#pause', (button) => button.getAttribute('aria-pressed')), 'true');
    assert.equal(await text(page, '#announce'), 'Paused.');
    assert.equal(await focusedId(page), 'canvas', 'a click leaves the keys to the game');
    const paused = await canvasImage(page, 'buttons-paused');
    await advance(page, 400);
    assert.ok(samePicture(paused, await canvasImage(page, 'buttons-paused-2')));

    await page.click('#reset');
    await advance(page, 400);
    assert.match(await page.title(), /\| PAUSED$/, 'still paused after Reset');
    assert.ok(samePicture(start, await canvasImage(page, 'buttons-reset')),
              'after Reset the start picture, standing still');

    await page.click('#pause');
    await advance(page, 400);
    assert.doesNotMatch(await page.title(), /PAUSED/);
    assert.doesNotMatch(await text(page, '#line'), /PAUSED/);
    assert.equal(await page.$eval('#pause', (button) => button.getAttribute('aria-pressed')), 'false');
    assert.equal(await text(page, '#announce'), '', 'the counts are not spoken');
    assert.ok(!samePicture(start, await canvasImage(page, 'buttons-resumed')), 'it runs again');
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('Enter or Space on a focused button presses it once and does not reach the game',
       async () => {
    const { page, problems } = await openPage(browser, server.url, { heldClock: true });
    await waitForGame(page);
    await page.focus('#pause');
    for (const [key, paused] of [['Enter', true], ['Space', false], ['Space', true]]) {
      await page.keyboard.press(key);
      await advance(page, 16);
      assert.equal(/PAUSED$/.test(await page.title()), paused, `after ${key}`);
      assert.equal(await focusedId(page), 'pause', 'the focus stays on the button');
    }
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('Fullscreen makes the page fullscreen on the first click', async () => {
    const { page, problems } = await openPage(browser, server.url);
    await waitForGame(page);
    await page.click('#fullscreen');
    assert.equal(await page.evaluate(() => document.fullscreenElement?.tagName), 'HTML',
                 'fullscreen as the click returns');
    await frames(page, 5);
    const size = await page.$eval('#canvas', (canvas) => [canvas.width, canvas.height]);
    assert.deepEqual(size, await page.evaluate(() => [screen.width, screen.height]));
    await page.evaluate(() => document.exitFullscreen());
    await page.waitForFunction(() => document.fullscreenElement === null);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('no Fullscreen button where the browser has no element fullscreen', async () => {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(() => {
      Object.defineProperty(Document.prototype, 'fullscreenEnabled', { get: () => false });
    });
    await page.goto(server.url, { waitUntil: 'load' });
    await waitForGame(page);
    assert.equal(await page.$eval('#fullscreen', (button) => button.offsetParent === null), true);
    assert.equal(await page.$eval('#pause', (button) => button.offsetParent === null), false);
    // Nor a key or a tap the help would offer in vain.
    assert.equal(await page.$eval('#keys .keyboard', (help) => help.innerText),
                 'SPACE\u00a0Pause · R\u00a0Reset · ESC\u00a0Exit');
    assert.equal(await page.$eval('#keys .touch', (help) => help.textContent),
                 'Tap Pause or Reset to play by touch.');
    await page.close();
  });
});

describe('the page\'s words', () => {
  test('the status line breaks between its parts only', async () => {
    const { page, problems } = await openPage(browser, server.url, { heldClock: true });
    await waitForGame(page);
    await frames(page, 3);
    // Narrower than its longest part ("Balls: 4/64"), as a phone's side panel is once a
    // count has two digits: the line has to break.
    const shown = await page.evaluate(() => {
      const line = document.getElementById('line');
      line.style.width = '4.5rem';
      const lineHeight = parseFloat(getComputedStyle(line).lineHeight);
      return {
        lines: Math.round(line.getBoundingClientRect().height / lineHeight),
        parts: [...line.children].map((part) => [part.textContent, part.getClientRects().length]),
        text: line.textContent,
      };
    });
    assert.ok(shown.lines >= 2, `the narrow line wraps: ${shown.lines} lines`);
    assert.deepEqual(shown.parts, shown.text.split(' | ').map((part) => [part, 1]),
                     'each part on one line');
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('a heading, a description, and the canvas as a labelled image', async () => {
    const { page } = await openPage(browser, server.url);
    assert.equal(await text(page, 'h1'), 'Velmora');
    const description = await page.$eval('meta[name="description"]', (meta) => meta.content);
    assert.ok(description.length > 40, description);
    const canvas = await page.$eval('#canvas', (element) =>
      [element.getAttribute('role'), element.getAttribute('aria-label') ?? '']);
    assert.equal(canvas[0], 'img');
    assert.match(canvas[1], /balls/);
    await page.close();
  });

  test('with JavaScript off, the page says the game needs it', async () => {
    const page = await browser.newPage();
    await page.setJavaScriptEnabled(false);
    await page.goto(server.url, { waitUntil: 'load' });
    const shown = await page.evaluate(() => document.body.innerText);
    assert.match(shown, /Velmora runs in JavaScript, which is turned off/);
    await page.close();
  });
});

// Serves the build with velmora.js held back `jsDelayMs` and velmora.wasm sent in slices,
// recording when each request arrived.
async function slowServer(jsDelayMs) {
  const arrivals = {};
  const started = Date.now();
  const httpServer = createServer((request, response) => {
    const name = new URL(request.url, 'http://localhost').pathname.slice(1) || 'index.html';
    arrivals[name] = Date.now() - started;
    let body;
    try {
      body = readFileSync(join(buildWeb, name));
    } catch {
      response.writeHead(404).end();
      return;
    }
    const type = kTypes[extname(name)] ?? 'application/octet-stream';
    response.writeHead(200, { 'Content-Type': type, 'Content-Length': body.length });
    if (name === 'velmora.js') {
      setTimeout(() => response.end(body), jsDelayMs);
    } else if (name === 'velmora.wasm') {
      sendInSlices(response, body, 32 * 1024, 100);
    } else {
      response.end(body);
    }
  });
  await new Promise((resolve) => httpServer.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${httpServer.address().port}/`, arrivals,
    close: () => new Promise((resolve) => { httpServer.close(resolve); httpServer.closeAllConnections(); }),
  };
}

describe('loading', () => {
  test('the .wasm comes alongside the .js, and the page says how much has arrived', async () => {
    const kJsDelayMs = 1500;
    const slow = await slowServer(kJsDelayMs);
    try {
      const page = await browser.newPage();
      const problems = [];
      page.on('console', (message) => {
        if (message.type() === 'error') problems.push(`console: ${message.text()}`);
      });
      page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
      // Not until 'load': the game's script holds that back, and the loading would be over.
      await page.goto(slow.url, { waitUntil: 'domcontentloaded' });
      await page.waitForFunction(() =>
        /^Loading … \d+ of \d+ KB$/.test(document.getElementById('line').textContent));
      const shown = await text(page, '#line');
      const [received, total] = shown.match(/\d+/g).map(Number);
      assert.ok(received < total, shown);
      await waitForGame(page);
      assert.ok(slow.arrivals['velmora.wasm'] < slow.arrivals['velmora.js'] + kJsDelayMs / 2,
                `the .wasm asked for at ${slow.arrivals['velmora.wasm']} ms, the .js at ` +
                `${slow.arrivals['velmora.js']} ms and sent ${kJsDelayMs} ms later`);
      assert.deepEqual(problems, []);
      await page.close();
    } finally {
      await slow.close();
    }
  });
});
