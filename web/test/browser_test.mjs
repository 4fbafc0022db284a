// SPDX-License-Identifier: MIT
// browser_test.mjs - the playground page in headless Chromium, compared
// with the console program.
//
//   node browser_test.mjs --page playground.html --program lexer.js
//        --fixtures DIR [--chromium PATH] [--screenshot FILE]
//
// Each case opens the page from the file system with a program in its
// fragment and reads what the page shows: the text of #report and the token
// view (each line's tokens, their data-category and whether they are marked
// as notices). The console program (run under node when it is a .js file)
// is given the page's program, the text area's text, as its standard input;
// the part of its output from the listing to the end of the report must be
// #report, byte for byte, and its report blocks and bracketed notices must
// be the token view. Then: typing into the text area updates the report, a
// link made from the page reopens the same program, and nothing is fetched.
// The times from a keystroke to the page shown (1,000 lines) and of a
// 10,000-line paste are measured and printed, not tested. Last a
// screenshot of the page is written.
//
// Chromium is --chromium, else $LEXER_CHROMIUM, else the first of chromium,
// chromium-browser, google-chrome on the PATH.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const options = {};
for (let i = 2; i < process.argv.length; i += 2) {
  options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
}
for (const required of ['page', 'program', 'fixtures']) {
  if (!options[required]) {
    console.error(`usage: node browser_test.mjs --page FILE --program FILE --fixtures DIR [--chromium PATH] [--screenshot FILE]`);
    process.exit(2);
  }
}

function findChromium() {
  if (options.chromium) return options.chromium;
  if (process.env.LEXER_CHROMIUM) return process.env.LEXER_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    for (const dir of (process.env.PATH || '').split(path.delimiter)) {
      const candidate = path.join(dir, name);
      if (dir && fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error('no Chromium found: give --chromium or set LEXER_CHROMIUM');
}

const failures = [];
function check(condition, caseName, message) {
  if (!condition) failures.push(`${caseName}: ${message}`);
}

// What the console program writes after its input prompt, up to the final
// prompt: the listing, the heading, the notices and the report.
const PROMPT_END = Buffer.from('with a line of single . to signal the end of the program input.\n');
const FINAL_PROMPT = Buffer.from('Press Q to quit ');
function consoleAnalysis(input) {
  const command = options.program.endsWith('.js') ? process.execPath : options.program;
  const args = options.program.endsWith('.js') ? [options.program] : [];
  const run = spawnSync(command, args, { input, maxBuffer: 1 << 30 });
  if (run.status !== 0) throw new Error(`the console program ended with status ${run.status}: ${run.stderr}`);
  const output = run.stdout;
  const start = output.indexOf(PROMPT_END) + PROMPT_END.length;
  const end = output.length - FINAL_PROMPT.length;
  if (start < PROMPT_END.length || !output.subarray(end).equals(FINAL_PROMPT)) {
    throw new Error('the console program wrote no input prompt or no final prompt');
  }
  return output.subarray(start, end);
}

// The token view and the notices that a console analysis shows: the
// tokens of each report block with their labels, and the bracketed tokens.
function consoleTokenView(analysis) {
  const text = analysis.toString('utf8');
  const heading = '\nLexical analysis of the program line by line.\n\n';
  const afterHeading = text.slice(text.indexOf(heading) + heading.length);
  const firstBlock = afterHeading.indexOf('\n***************************** Lexical Info of Line ');
  const noticePart = firstBlock === -1 ? afterHeading : afterHeading.slice(0, firstBlock);
  const notices = noticePart.split('\n').filter((line) => line !== '').map((line) => line.slice(1, -1));
  const lines = [];
  for (const line of (firstBlock === -1 ? '' : afterHeading.slice(firstBlock)).split('\n')) {
    if (line.startsWith('***************************** Lexical Info of Line ')) {
      lines.push([]);
    } else if (line.startsWith('Token[')) {
      const textStart = line.indexOf(']:') + 2;
      const labelStart = line.lastIndexOf('\t\t');
      lines[lines.length - 1].push({ text: line.slice(textStart, labelStart), label: line.slice(labelStart + 2) });
    }
  }
  return { lines, notices };
}

// "#" and the percent-encoded bytes, every byte but the unreserved ones.
function fragmentOf(bytes) {
  let fragment = '';
  for (const byte of bytes) {
    const c = String.fromCharCode(byte);
    fragment += /[A-Za-z0-9\-_.~]/.test(c) ? c : '%' + byte.toString(16).toUpperCase().padStart(2, '0');
  }
  return '#' + fragment;
}

const pageUrl = pathToFileURL(path.resolve(options.page)).href;
const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'lexer-browser-test-'));
const args = [
  '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', `--user-data-dir=${userDataDir}`,
];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args });

const requested = [];
const pageErrors = [];
async function newPage() {
  const page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 900 });
  page.on('request', (request) => requested.push(request.url()));
  page.on('pageerror', (error) => pageErrors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warning') pageErrors.push(message.text());
  });
  return page;
}

// Waits until the page has shown analysis number generation (or a later
// one), then returns what it shows.
async function shown(page, generation = 1) {
  await page.waitForFunction((g) => Number(document.body.dataset.generation || 0) >= g, { timeout: 30000 }, generation);
  return page.evaluate(() => ({
    program: document.getElementById('program').value,
    report: document.getElementById('report').textContent,
    ignoredNote: !document.getElementById('ignored').hidden,
    lines: [...document.querySelectorAll('#tokens .tokens')].map((line) =>
      [...line.querySelectorAll('.token')].map((token) => ({
        text: token.textContent,
        label: token.dataset.category,
        notice: token.classList.contains('notice'),
        colour: getComputedStyle(token).backgroundColor,
      }))),
    legend: [...document.querySelectorAll('#legend .token')].map((token) => ({
      label: token.dataset.category,
      colour: getComputedStyle(token).backgroundColor,
    })),
    generation: Number(document.body.dataset.generation),
    analysedIn: Number(document.body.dataset.analysedIn),
  }));
}

// Compares what the page shows with the console program's analysis of the
// page's program; returns that analysis.
function compareWithConsole(caseName, view) {
  const programBytes = Buffer.from(view.program, 'utf8');
  const analysis = consoleAnalysis(programBytes);
  const report = Buffer.from(view.report, 'utf8');
  if (!report.equals(analysis)) {
    let at = 0;
    while (at < report.length && at < analysis.length && report[at] === analysis[at]) ++at;
    check(false, caseName, `#report differs from the console program's output at byte ${at} ` +
      `(${report.length} bytes shown, ${analysis.length} written): shown ` +
      `${JSON.stringify(report.subarray(at, at + 40).toString())}, written ${JSON.stringify(analysis.subarray(at, at + 40).toString())}`);
  }
  const expected = consoleTokenView(analysis);
  const shownLines = view.lines.map((line) => line.map(({ text, label }) => ({ text, label })));
  check(JSON.stringify(shownLines) === JSON.stringify(expected.lines), caseName,
    `the token view ${JSON.stringify(shownLines)} is not the report's ${JSON.stringify(expected.lines)}`);
  const marked = view.lines.flat().filter((token) => token.notice).map((token) => token.text);
  check(JSON.stringify(marked) === JSON.stringify(expected.notices), caseName,
    `the tokens marked as notices ${JSON.stringify(marked)} are not the bracketed ones ${JSON.stringify(expected.notices)}`);
  const legendColour = new Map(view.legend.map(({ label, colour }) => [label, colour]));
  check(view.legend.length === 17 && legendColour.size === 17 && new Set(legendColour.values()).size === 17, caseName,
    `the legend does not give seventeen labels in seventeen colours: ${JSON.stringify(view.legend)}`);
  for (const token of view.lines.flat()) {
    check(legendColour.get(token.label) === token.colour, caseName,
      `token ${JSON.stringify(token.text)} (${token.label}) is not in its legend colour`);
  }
  return analysis;
}

const cases = [
  { name: 'sample program', bytes: Buffer.from('X1=if(x  <=y) X1=X1-2;\nif(a<=b) x==x\nwhile (X1== (X2-4) )X2 = X1 % a; //test\n') },
  { name: 'notices', bytes: Buffer.from('while (x != 1) { _y = "a b"; } // x_1 1.2.3 ///\n&| "open\n') },
  { name: 'bytes of 0x80 and above', bytes: Buffer.from('s = "héllo wörld"; ü=1; x€ = 2\n€x\n') },
  { name: 'empty program', bytes: Buffer.alloc(0) },
  { name: 'lines after the line "."', bytes: Buffer.from('a=1;\n\nb=2;\n.\nc=3;\n') },
];
for (const file of fs.readdirSync(options.fixtures).filter((name) => name.endsWith('.in')).sort()) {
  cases.push({ name: `fixture ${file}`, bytes: fs.readFileSync(path.join(options.fixtures, file)), fixture: true });
}

const results = [];
const page = await newPage();
for (const { name, bytes, fixture } of cases) {
  try {
    // A fresh document for each case: a fragment alone would not reload it.
    await page.goto('about:blank');
    await page.goto(pageUrl + fragmentOf(bytes));
    const view = await shown(page);
    compareWithConsole(name, view);
    const pageBytes = Buffer.from(view.program, 'utf8');
    // A text area ends its lines with a line feed alone and holds
    // characters, not bytes: text with a carriage return or bytes that are
    // no UTF-8 reaches it changed. Where the fixture's own bytes give the
    // console program the same analysis, the page shows the fixture itself.
    let how = pageBytes.equals(bytes) ? 'as it is' : 'as the text area holds it';
    if (fixture && !pageBytes.equals(bytes)) {
      const same = consoleAnalysis(bytes).equals(Buffer.from(view.report, 'utf8'));
      if (same) how = 'as the text area holds it, with the analysis of the fixture itself';
    }
    // The note is shown when text follows a line that is exactly ".".
    const lines = view.program.split('\n');
    const dot = lines.indexOf('.');
    const textAfterDot = dot !== -1 && lines.slice(dot + 1).join('\n') !== '';
    check(view.ignoredNote === textAfterDot, name,
      `the note on the lines after "." is ${view.ignoredNote ? '' : 'not '}shown`);
    results.push(`${name}: ${view.lines.length} lines, ${view.lines.flat().length} tokens, program ${how}`);
  } catch (error) {
    check(false, name, String(error));
  }
}

// Typing updates the report, and the page's link reopens the program.
{
  const name = 'typing';
  await page.goto('about:blank');
  await page.goto(pageUrl + '#');
  let view = await shown(page);
  check(view.program === '' && view.lines.length === 0, name, 'the page opened with "#" alone holds a program');
  await page.focus('#program');
  await page.keyboard.type('x=3;');
  await page.keyboard.press('Enter');
  await page.keyboard.type('if (x>=1) display "yes";');
  await page.waitForFunction(() => document.getElementById('program').value.endsWith('"yes";'));
  view = await shown(page, view.generation + 1);
  // The last keystroke may be analysed a frame later than the one before.
  await page.waitForFunction(() => document.getElementById('report').textContent.includes('"yes"'), { timeout: 30000 });
  view = await shown(page, view.generation);
  check(view.program === 'x=3;\nif (x>=1) display "yes";', name, `the text area holds ${JSON.stringify(view.program)}`);
  compareWithConsole(name, view);
  const link = page.url();
  check(link === pageUrl + '#x%3D3%3B%0Aif%20(x%3E%3D1)%20display%20%22yes%22%3B', name, `the page's link is ${link}`);
  const reopened = await newPage();
  await reopened.goto(link);
  const again = await shown(reopened);
  check(again.program === view.program && again.report === view.report, 'link', 'the link does not reopen the same program and analysis');
  await reopened.close();
  results.push(`typing: the report follows the keystrokes; the link ${link.slice(link.indexOf('#'))} reopens the program`);
}

// Times, printed and not tested: a keystroke at the end of a 1,000-line
// program until the page is shown, and a paste of 10,000 lines.
function programOf(lineCount) {
  const lines = [];
  for (let i = 0; lines.length < lineCount; ++i) {
    lines.push(`while (x${i} <= 10) { total = total + x${i} * 2.5; display("x is", x${i}); } // line ${i}`);
    lines.push(`if (a${i} != b && !c || d_${i}) y = "a string" + 1.2.3;`);
  }
  return lines.slice(0, lineCount).join('\n') + '\n';
}
function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}
{
  await page.goto('about:blank');
  await page.goto(pageUrl + fragmentOf(Buffer.from(programOf(1000))));
  let view = await shown(page);
  await page.focus('#program');
  await page.keyboard.down('Control');
  await page.keyboard.press('End');
  await page.keyboard.up('Control');
  await page.evaluate(() => {
    document.getElementById('program').addEventListener('keydown', () => { window.keyDownAt = performance.now(); }, true);
  });
  const keystrokes = [];
  for (let k = 0; k < 9; ++k) {
    await page.keyboard.type(k % 2 ? ';' : 'z');
    view = await shown(page, view.generation + 1);
    keystrokes.push(await page.evaluate(() => new Promise((resolve) =>
      requestAnimationFrame(() => resolve(Number(document.body.dataset.shownAt) - window.keyDownAt)))));
  }
  compareWithConsole('1,000 lines after typing', view);
  const pastes = [];
  const paste = programOf(10000);
  for (let k = 0; k < 3; ++k) {
    await page.evaluate((text) => {
      const area = document.getElementById('program');
      area.value = text + (area.value.endsWith('\n') ? 'z' : '\n');
      area.dispatchEvent(new InputEvent('input', { inputType: 'insertFromPaste' }));
    }, paste);
    view = await shown(page, view.generation + 1);
    pastes.push(view.analysedIn);
  }
  compareWithConsole('10,000 lines pasted', view);
  results.push(`keystroke to page shown, 1,000 lines: median ${median(keystrokes).toFixed(1)} ms ` +
    `(${keystrokes.map((t) => t.toFixed(1)).join(', ')})`);
  results.push(`paste to page shown, 10,000 lines: median ${median(pastes).toFixed(1)} ms (${pastes.join(', ')})`);
}

// The screenshot, of a program with every kind of line.
if (options.screenshot) {
  await page.goto('about:blank');
  await page.goto(pageUrl + fragmentOf(Buffer.from(
    'X1=if(x  <=y) X1=X1-2;\nif(a<=b) x==x\nwhile (X1== (X2-4) )X2 = X1 % a; //test\n' +
    'function f(a, b) { display("sum:", a + b); return a != b; }\n' +
    '_tmp = x_1 + 1.2.3;\n')));
  await shown(page);
  await page.setViewport({ width: 1100, height: 720 });
  await page.screenshot({ path: options.screenshot });
  results.push(`screenshot: ${options.screenshot}`);
}

await browser.close();
fs.rmSync(userDataDir, { recursive: true, force: true });

const page0 = pageUrl;
const foreign = requested.filter((url) => url !== 'about:blank' && !url.startsWith(page0));
check(foreign.length === 0, 'nothing fetched', `the page asked for ${JSON.stringify([...new Set(foreign)])}`);
check(pageErrors.length === 0, 'page errors', JSON.stringify(pageErrors));
const size = fs.statSync(options.page).size;
results.push(`page: ${size} bytes, ${requested.filter((url) => url.startsWith(page0)).length} loads of the page, nothing else fetched`);

for (const line of results) console.log(line);
if (failures.length > 0) {
  for (const failure of failures) console.log(`FAILED ${failure}`);
  process.exit(1);
}
console.log(`all ${cases.length + 2} cases agree with the console program`);
