// SPDX-License-Identifier: MIT
// page_bench.mjs - the playground page's speed in headless Chromium, each
// case beside a bare text area (the page's text area, same styles, no
// script) given the same edit in the same run.
//
//   node web/bench/page_bench.mjs --page build-wasm/web/playground.html
//        [--chromium PATH] [--runs 3]
//
// Run from web/test's node modules (cd web/test && npm ci first). Prints a
// Markdown table: for each case the page's times and the bare text area's,
// in ms, every run. A keystroke counts from its keydown to the frame that
// shows its analysis (the page) or its text (the bare text area); a paste
// from its paste event to the same; a link until the page says why it
// does not open it.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';

const require = createRequire(path.join(path.dirname(new URL(import.meta.url).pathname), '../test/package.json'));
const puppeteer = require('puppeteer-core');
const zlib = require('node:zlib');

const options = { runs: '3' };
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
if (!options.page) {
  console.error('usage: node page_bench.mjs --page playground.html [--chromium PATH] [--runs N]');
  process.exit(2);
}
const runs = Number(options.runs);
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
const page = await browser.newPage();
await page.setViewport({ width: 1100, height: 900 });

const generation = () => page.evaluate(() => Number(document.body.dataset.generation || 0));
async function open(url) {
  await page.goto('about:blank');
  await page.goto(url);
  await page.waitForFunction(() => Number(document.body.dataset.generation || 0) >= 1, { timeout: 120000 });
}
// Gives the text area a program as a paste would, and waits for it shown.
async function load(text) {
  const g = await generation();
  await page.evaluate((text) => {
    const area = document.getElementById('program');
    area.value = text;
    area.dispatchEvent(new InputEvent('input', { inputType: 'insertFromPaste' }));
  }, text);
  await page.waitForFunction((g) => Number(document.body.dataset.generation) > g && window.lexerPage.settled(), { timeout: 300000 }, g);
}
async function keystroke(url, text) {
  const times = [];
  await open(url);
  await load(text);
  await page.focus('#program');
  await page.evaluate(() => {
    const area = document.getElementById('program');
    area.setSelectionRange(area.value.length, area.value.length);
    area.addEventListener('keydown', () => { window.keyDownAt = performance.now(); }, true);
  });
  for (let k = 0; k < runs; ++k) {
    const g = await generation();
    await page.keyboard.type(k % 2 ? ';' : 'z');
    await page.waitForFunction((g) => Number(document.body.dataset.generation) > g, { timeout: 300000 }, g);
    times.push(await page.evaluate(() => Number(document.body.dataset.shownAt) - window.keyDownAt));
  }
  return times;
}
async function pasteTimes(url, text) {
  const times = [];
  for (let k = 0; k < runs; ++k) {
    await open(url);
    await page.bringToFront();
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
    const g = await generation();
    await page.keyboard.press('KeyV', { commands: ['Paste'] });
    await page.waitForFunction((g, size) => Number(document.body.dataset.generation) > g &&
      document.getElementById('program').value.length >= size && window.lexerPage.settled(), { timeout: 300000 }, g, text.length);
    times.push(await page.evaluate(() => Number(document.body.dataset.shownAt) - window.pastedAt));
  }
  return times;
}
async function loadTimes(url, text) {
  const times = [];
  for (let k = 0; k < runs; ++k) {
    await open(url);
    const started = await page.evaluate(() => performance.now());
    await load(text);
    times.push(await page.evaluate(() => Number(document.body.dataset.shownAt)) - started);
  }
  return times;
}
async function linkTimes(fragment) {
  const times = [];
  for (let k = 0; k < runs; ++k) {
    await page.goto('about:blank');
    const started = Date.now();
    await page.goto(pageUrl + fragment);
    await page.waitForFunction(() => !document.getElementById('read-note')?.hidden, { timeout: 60000 });
    times.push(Date.now() - started);
  }
  return times;
}

const rows = [];
const show = (times) => times.map((t) => t.toFixed(0)).join(', ');
async function row(name, target, measure, bare = true) {
  const own = await measure(pageUrl);
  const beside = bare ? await measure(bareUrl) : null;
  rows.push(`| ${name} | ${show(own)} | ${beside ? show(beside) : '–'} | ${target} |`);
  console.error(rows[rows.length - 1]);
}
const big = programOf(100000);
const wide = longLines(100, 20000);
await row('keystroke in a 100,000-line program', '≤ 50 ms beyond the bare text area', (url) => keystroke(url, big));
await row('keystroke in 100 lines of 20 KB', '≤ 50 ms beyond the bare text area', (url) => keystroke(url, wide));
await row('paste of 2 MB in 100 lines of 20 KB', '≤ 2× the bare text area', (url) => pasteTimes(url, wide));
await row('paste of 10,000 lines', '≤ 1.5× the bare text area', (url) => pasteTimes(url, programOf(10000)));
await row('one line of 100,000 unrecognised tokens, to shown', '≤ 500 ms', (url) => loadTimes(url, `${'@ '.repeat(100000)}\n`), false);
const huge = zlib.deflateRawSync(Buffer.alloc(50 * 1024 * 1024, 'a'));
const fragment = '#1:' + huge.toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
await row('a link that inflates to 50 MB, to its note', 'within 1 s, no crash', () => linkTimes(fragment), false);

await browser.close();
fs.rmSync(dir, { recursive: true, force: true });
fs.rmSync(userDataDir, { recursive: true, force: true });
console.log('| case | page, ms | bare text area, ms | target |');
console.log('| --- | --- | --- | --- |');
for (const line of rows) console.log(line);
