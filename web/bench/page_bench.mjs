// SPDX-License-Identifier: MIT
// page_bench.mjs - the playground page's speed in headless Chromium, each
// case beside a bare text area (the page's text area, same styles, no
// script) given the same edits in the same run.
//
//   node web/bench/page_bench.mjs --page build-wasm/web/playground.html
//        [--chromium PATH] [--runs 3] [--samples 9] [--only REGEXP]
//
// Run from web/test's node modules (cd web/test && npm ci first). The page
// and the bare text area are open in two tabs of one browser; a run of a
// case gives each the same edit in turn (the first of each pair alternates
// between them), --samples times, so that both are measured on the same
// machine at the same moments. Each run gives, for the page and for the
// bare text area, the median of its samples with their range, and the
// page's difference from (or ratio to) the bare text area between the two
// medians of that run, which is what the target is held against.
// A keystroke counts from its keydown to the frame that shows its
// analysis (the page) or its text (the bare text area); a paste from its
// paste event to the same; a link until the page says why it does not
// open it. Prints a Markdown table, one line a case and run.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';

const require = createRequire(path.join(path.dirname(new URL(import.meta.url).pathname), '../test/package.json'));
const puppeteer = require('puppeteer-core');
const zlib = require('node:zlib');

const options = { runs: '3', samples: '9' };
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
if (!options.page) {
  console.error('usage: node page_bench.mjs --page playground.html [--chromium PATH] [--runs N] [--samples N]');
  process.exit(2);
}
const runs = Number(options.runs);
const samples = Number(options.samples);
const chromium = options.chromium ?? process.env.LEXER_CHROMIUM ?? 'chromium';

// The bare text area: the page's own styles and text area, no script but
// the timing.
const pageHtml = fs.readFileSync(options.page, 'utf8');
const styles = pageHtml.slice(pageHtml.indexOf('<style>'), pageHtml.indexOf('</style>') + 8);
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lexer-page-bench-'));
const barePath = path.join(dir, 'bare.html');
fs.writeFileSync(barePath, `<!DOCTYPE html><html><head><meta charset="utf-8">${styles}</head><body>
<div class="editor"><textarea id="program" spellcheck="false"></textarea></div>
<script>
const area = document.getElementById('program');
area.addEventListener('input', () => requestAnimationFrame(() => {
  // Laid out, as the page is when it counts itself shown.
  void document.body.offsetHeight;
  document.body.dataset.shownAt = performance.now();
  document.body.dataset.generation = String(Number(document.body.dataset.generation || 0) + 1);
}));
document.body.dataset.generation = '1';
window.lexerPage = { settled: () => true };
</script></body></html>`);
const pageUrl = pathToFileURL(path.resolve(options.page)).href;
const bareUrl = pathToFileURL(barePath).href;

function programOf(lineCount) {
  const lines = [];
  for (let i = 0; lines.length < lineCount; ++i) {
    lines.push(`while (x${i} <= 10) { total = total + x${i} * 2.5; display("x is", x${i}); } // line ${i}`);
    lines.push(`if (a${i} != b && !c || d_${i}) y = "a string" + 1.2.3;`);
  }
  return lines.slice(0, lineCount).join('\n') + '\n';
}
function longLines(count, size) {
  const lines = [];
  const unit = 'x = y + 12 * (z - 3); ';
  for (let i = 0; i < count; ++i) lines.push(unit.repeat(Math.ceil(size / unit.length)).slice(0, size));
  return lines.join('\n') + '\n';
}

const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'lexer-page-bench-profile-'));
const args = ['--disable-gpu', '--no-first-run', `--user-data-dir=${userDataDir}`];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, protocolTimeout: 600000 });
// One tab for the page, one for the bare text area, the same size.
async function tab(url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 900 });
  return { page, url };
}
const pageTab = await tab(pageUrl);
const bareTab = await tab(bareUrl);

const generation = (page) => page.evaluate(() => Number(document.body.dataset.generation || 0));
// A tab in the background draws no frames: each is brought to the front
// before it is opened or edited.
async function open({ page, url }, fragment = '') {
  await page.bringToFront();
  await page.goto('about:blank');
  await page.goto(url + fragment);
  await page.waitForFunction(() => Number(document.body.dataset.generation || 0) >= 1, { timeout: 120000 });
}
// Gives the text area a program as a paste would, and waits for it shown.
async function load({ page }, text) {
  const g = await generation(page);
  await page.evaluate((text) => {
    const area = document.getElementById('program');
    area.value = text;
    area.dispatchEvent(new InputEvent('input', { inputType: 'insertFromPaste' }));
  }, text);
  await page.waitForFunction((g) => Number(document.body.dataset.generation) > g && window.lexerPage.settled(), { timeout: 300000 }, g);
}
// Waits until the tab has nothing left to do: two frames after it settled
// and, for the page, put the program in the address (which it does once
// the typing pauses), so that the work an edit leaves behind is not
// counted in the other tab's sample.
async function quiet({ page }) {
  await page.waitForFunction(() => window.lexerPage.settled() &&
    (document.body.dataset.linked === undefined || document.body.dataset.linked === document.body.dataset.generation),
  { timeout: 300000 });
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}
// The same edits in both tabs in turn: prepare(tab) before the first,
// sample(tab, k) for each; the pair's first tab alternates.
async function paired(prepare, sample) {
  const times = { page: [], bare: [] };
  for (const t of [pageTab, bareTab]) await prepare(t);
  for (let k = 0; k < samples; ++k) {
    const order = k % 2 ? [[bareTab, 'bare'], [pageTab, 'page']] : [[pageTab, 'page'], [bareTab, 'bare']];
    for (const [t, name] of order) {
      await t.page.bringToFront();
      await quiet(t);
      times[name].push(await sample(t, k));
      await quiet(t);
    }
  }
  return times;
}
// Keystrokes at the end of the program: the first starts a program line
// (the program ends with an empty line), the others add to it.
function keystrokes(text) {
  return paired(async (t) => {
    await open(t);
    await load(t, text);
    await t.page.focus('#program');
    await t.page.evaluate(() => {
      const area = document.getElementById('program');
      area.setSelectionRange(area.value.length, area.value.length);
      area.addEventListener('keydown', () => { window.keyDownAt = performance.now(); }, true);
    });
  }, async ({ page }, k) => {
    const g = await generation(page);
    await page.keyboard.type(k % 2 ? ';' : 'z');
    await page.waitForFunction((g) => Number(document.body.dataset.generation) > g, { timeout: 300000 }, g);
    return page.evaluate(() => Number(document.body.dataset.shownAt) - window.keyDownAt);
  });
}
// Pastes through the clipboard into an empty text area, each in a freshly
// opened tab (the page opened with an empty program in its address, not
// its example).
function pastes(text) {
  return paired(async () => {}, async (t) => {
    const { page } = t;
    await open(t, '#');
    await page.evaluate((text) => {
      const holder = document.createElement('textarea');
      document.body.append(holder);
      holder.value = text;
      holder.select();
      document.execCommand('copy');
      holder.remove();
      document.getElementById('program').focus();
      document.addEventListener('paste', () => { window.pastedAt = performance.now(); }, { capture: true, once: true });
    }, text);
    await quiet(t);
    const g = await generation(page);
    await page.keyboard.press('KeyV', { commands: ['Paste'] });
    await page.waitForFunction((g, size) => Number(document.body.dataset.generation) > g &&
      document.getElementById('program').value.length >= size && window.lexerPage.settled(), { timeout: 300000 }, g, text.length);
    return page.evaluate(() => Number(document.body.dataset.shownAt) - window.pastedAt);
  });
}
// The page alone: a program given to a freshly opened page, to shown.
async function loads(text) {
  const times = [];
  await pageTab.page.bringToFront();
  for (let k = 0; k < samples; ++k) {
    await open(pageTab);
    const started = await pageTab.page.evaluate(() => performance.now());
    await load(pageTab, text);
    times.push(await pageTab.page.evaluate(() => Number(document.body.dataset.shownAt)) - started);
  }
  return { page: times };
}
// The page alone: a link, until the page says why it does not open it.
async function links(fragment) {
  const times = [];
  await pageTab.page.bringToFront();
  for (let k = 0; k < samples; ++k) {
    await pageTab.page.goto('about:blank');
    const started = Date.now();
    await pageTab.page.goto(pageUrl + fragment);
    await pageTab.page.waitForFunction(() => !document.getElementById('read-note')?.hidden, { timeout: 60000 });
    times.push(Date.now() - started);
  }
  return { page: times };
}

function median(times) {
  const sorted = [...times].sort((a, b) => a - b);
  const m = sorted.length >> 1;
  return sorted.length % 2 ? sorted[m] : (sorted[m - 1] + sorted[m]) / 2;
}
const shown = (times) => `${median(times).toFixed(0)} (${Math.min(...times).toFixed(0)}–${Math.max(...times).toFixed(0)})`;
const signed = (x) => `${x < 0 ? '−' : '+'}${Math.abs(x).toFixed(0)} ms`;
// Each target: its words, the run's figure and whether it holds.
const beyond = (limit) => ({ words: `≤ ${limit} ms beyond the bare text area`,
  figure: (p, b) => signed(p - b), holds: (p, b) => p - b <= limit });
const times = (limit) => ({ words: `≤ ${limit}× the bare text area`,
  figure: (p, b) => `${(p / b).toFixed(2)}×`, holds: (p, b) => p / b <= limit });
const within = (limit, words) => ({ words, figure: (p) => `${p.toFixed(0)} ms`, holds: (p) => p <= limit });

const big = programOf(100000);
const wide = longLines(100, 20000);
const huge = zlib.deflateRawSync(Buffer.alloc(50 * 1024 * 1024, 'a'));
const fragment = '#1:' + huge.toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
const cases = [
  ['keystroke in a 100,000-line program', beyond(50), () => keystrokes(big)],
  ['keystroke in 100 lines of 20 KB', beyond(50), () => keystrokes(wide)],
  ['paste of 2 MB in 100 lines of 20 KB', times(2), () => pastes(wide)],
  ['paste of 10,000 lines', times(1.5), () => pastes(programOf(10000))],
  ['one line of 100,000 unrecognised tokens, to shown', within(500, '≤ 500 ms'), () => loads(`${'@ '.repeat(100000)}\n`)],
  ['a link that inflates to 50 MB, to its note', within(1000, 'within 1 s, no crash'), () => links(fragment)],
];
const rows = cases.map(() => []);
// --only: the cases whose names match this expression, the others left out.
const only = new RegExp(options.only ?? '');
// The machine's load average (one minute) as each run starts, and at the end.
const loadAverages = [];
for (let run = 1; run <= runs; ++run) {
  loadAverages.push(os.loadavg()[0].toFixed(1));
  for (const [c, [name, target, measure]] of cases.entries()) {
    if (!only.test(name)) continue;
    const { page, bare } = await measure();
    const p = median(page);
    const b = bare ? median(bare) : undefined;
    const row = `| ${name} | ${run} | ${shown(page)} | ${bare ? shown(bare) : '–'} | ${target.figure(p, b)} | ` +
      `${target.words} | ${target.holds(p, b) ? 'yes' : '**no**'} |`;
    rows[c].push(row);
    console.error(row);
  }
}

await browser.close();
fs.rmSync(dir, { recursive: true, force: true });
fs.rmSync(userDataDir, { recursive: true, force: true });
loadAverages.push(os.loadavg()[0].toFixed(1));
console.log(`Medians of ${samples} samples a run (their range in brackets), in ms; the run's figure is taken between its two medians. ` +
  `Load average ${loadAverages.slice(0, -1).join(', ')} as the runs started, ${loadAverages[loadAverages.length - 1]} at the end, on ${os.cpus().length} cores.`);
console.log('');
console.log('| case | run | page | bare text area | run\'s figure | target | held |');
console.log('| --- | --- | --- | --- | --- | --- | --- |');
for (const caseRows of rows) for (const line of caseRows) console.log(line);
