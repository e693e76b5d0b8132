// The web frame against the native one, side by side in one run: the native frame
// benchmark's BM_FrameFinished (fixed-function GL on Mesa's llvmpipe) and the web build's
// frame benchmark page (the GL 1.x layer on WebGL, SwiftShader in headless Chromium), for
// the same states, in alternating rounds. Prints a table of milliseconds per frame and the
// ratios.
// Run by scripts/web.sh bench, which builds both first.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { buildWeb, launchBrowser, nativeDir, openPage, serve } from '../tests/support.mjs';

const kGoalRatio = 3.0;  // the browser's 64-glowing-ball frame against the native one

// Native: Google Benchmark's JSON, real time per frame in ms, keyed "balls/glowing".
function nativeFrames() {
  const json = execFileSync(join(nativeDir, 'bench', 'velmora_frame_bench'), [
    '--benchmark_filter=^BM_FrameFinished/', '--benchmark_format=json',
  ], { encoding: 'utf8', maxBuffer: 1 << 24 });
  const frames = new Map();
  for (const run of JSON.parse(json).benchmarks) {
    const match = run.name.match(/balls:(\d+)\/glowing:(\d)/);
    if (match) frames.set(`${match[1]}/${match[2]}`, run.real_time);
  }
  return frames;
}

// Web: the lines the benchmark page prints, keyed the same way.
async function webFrames() {
  const browser = await launchBrowser();
  const server = await serve(buildWeb);
  try {
    const { page, problems } = await openPage(browser, server.url + 'bench.html');
    await page.waitForFunction(() => window.benchLines.includes('done'), { timeout: 120000 });
    if (problems.length) throw new Error(problems.join('\n'));
    const frames = new Map();
    for (const line of await page.evaluate(() => window.benchLines)) {
      const match = line.match(/^frame balls=(\d+) glowing=(\d) ms=([\d.]+)/);
      if (match) frames.set(`${match[1]}/${match[2]}`, Number(match[3]));
    }
    return frames;
  } finally {
    await browser.close();
    await server.close();
  }
}

// Rounds of one native run then one web run, so both see the same load on the machine; the
// median of the rounds per state, and the range of the rounds' ratios.
const kRounds = 3;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const rounds = [];
for (let round = 0; round < kRounds; ++round) {
  rounds.push({ native: nativeFrames(), web: await webFrames() });
}
console.log(`frame, one drawn and waited for   native ms   web ms   web / native   ` +
            `(medians of ${kRounds} rounds; rounds' ratios)`);
let goalRatio = NaN;
for (const key of rounds[0].native.keys()) {
  const [balls, glowing] = key.split('/');
  const nativeMs = median(rounds.map((r) => r.native.get(key)));
  const webMs = median(rounds.map((r) => r.web.get(key)));
  const ratios = rounds.map((r) => r.web.get(key) / r.native.get(key));
  const ratio = webMs / nativeMs;
  if (balls === '64' && glowing === '1') goalRatio = ratio;
  const label = `${balls} balls${glowing === '1' ? ', glowing' : ''}`.padEnd(34);
  console.log(`${label}${nativeMs.toFixed(2).padStart(9)}${webMs.toFixed(2).padStart(9)}` +
              `${ratio.toFixed(2).padStart(13)}   ` +
              `${Math.min(...ratios).toFixed(2)} to ${Math.max(...ratios).toFixed(2)}`);
}
console.log(`64 glowing balls: ${goalRatio.toFixed(2)}x native (goal: within ${kGoalRatio}x)`);
