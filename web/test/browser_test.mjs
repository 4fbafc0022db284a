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
// one), then returns what it shows: the text area's program, #report, the
// note on the lines after ".", the token view, the in-place view and the
// legend. Only the rows and lines in sight are built in a long program, so
// both views are read by scrolling through them (full: false reads the
// report alone).
async function shown(page, generation = 1, { full = true } = {}) {
  await page.waitForFunction((g) => Number(document.body.dataset.generation || 0) >= g, { timeout: 60000 }, generation);
  return page.evaluate(async (full) => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    // Each element of the view (rows by data-line), scrolled to each
    // place in turn, from the top; the scroll is put back.
    async function readAll(scroller, select, read) {
      const found = new Map();
      const top = scroller.scrollTop;
      scroller.scrollTop = 0;
      await frame();
      for (;;) {
        for (const element of document.querySelectorAll(select)) found.set(Number(element.dataset.line), read(element));
        const before = scroller.scrollTop;
        scroller.scrollTop += scroller.clientHeight;
        if (scroller.scrollTop === before) break;
        await frame();
      }
      scroller.scrollTop = top;
      await frame();
      return [...found.entries()].sort((a, b) => a[0] - b[0]);
    }
    const view = {
      program: document.getElementById('program').value,
      report: document.getElementById('report').fullText,
      ignoredNote: !document.getElementById('ignored').hidden,
      generation: Number(document.body.dataset.generation),
      analysedIn: Number(document.body.dataset.analysedIn),
      shownAt: Number(document.body.dataset.shownAt),
      legend: [...document.querySelectorAll('#legend .token')].map((token) => ({
        label: token.dataset.category,
        colour: getComputedStyle(token).backgroundColor,
        text: getComputedStyle(token).color,
      })),
    };
    if (!full) return view;
    view.reportLines = (await readAll(document.getElementById('report'), '.report-line', (line) => line.textContent))
      .map(([, text]) => text);
    view.lines = (await readAll(document.getElementById('tokens'), '.tokens', (line) =>
      [...line.querySelectorAll('.token')].map((token) => ({
        text: token.textContent,
        label: token.dataset.category,
        name: token.getAttribute('aria-label'),
        tooltip: token.title,
        notice: token.classList.contains('notice'),
        colour: getComputedStyle(token).backgroundColor,
      })))).map(([, tokens]) => tokens);
    view.source = await readAll(document.getElementById('program'), '#source-view [data-line]', (line) => ({
      text: line.textContent,
      tokens: [...line.querySelectorAll('[data-category]')].map((token) => ({
        text: token.textContent,
        label: token.dataset.category,
        column: Number(token.dataset.column),
        name: token.getAttribute('aria-label'),
        colour: getComputedStyle(token).backgroundColor,
      })),
    }));
    return view;
  }, full);
}

// The text area's lines that are program lines, as the console program
// reads them: up to the line ".", the empty ones dropped.
function programLinesOf(program) {
  const all = program.split('\n');
  const dot = all.indexOf('.');
  const result = [];
  all.slice(0, dot === -1 ? all.length : dot).forEach((line, j) => { if (line !== '') result.push(j); });
  return result;
}

// The in-place view against the model: one element per line of the text
// area, numbered from 0, whose text is the line; in a program line, the
// console program's tokens in order, each that covers a byte an element
// with its label and its column, a byte offset in the line's UTF-8, whose
// text is the bytes of the line there. The bytes between tokens are blanks
// (or follow the NUL that ends what is tokenized of a line). A token
// covers the bytes it came from: its text less blanks is theirs, less the
// closing quote an unterminated string literal is given; only that quote
// alone covers nothing.
const BLANKS = /[\x01-\x20]/g;
function compareSource(caseName, view, consoleLines) {
  const lines = view.program.split('\n');
  const numbers = view.source.map(([j]) => j);
  check(JSON.stringify(numbers) === JSON.stringify(lines.map((_, j) => j)), caseName,
    `the in-place view has lines ${JSON.stringify(numbers)} for ${lines.length} lines`);
  const programLines = programLinesOf(view.program);
  const legendColour = new Map(view.legend.map(({ label, colour }) => [label, colour]));
  for (const [j, shownLine] of view.source) {
    const line = lines[j];
    const where = `${caseName}, line ${j}`;
    check(shownLine.text === line, where, `the in-place line reads ${JSON.stringify(shownLine.text)}, not ${JSON.stringify(line)}`);
    const k = programLines.indexOf(j);
    const expected = k === -1 ? [] : consoleLines[k] ?? [];
    const bytes = Buffer.from(line, 'utf8');
    const nul = bytes.indexOf(0);
    let shownIndex = 0;
    let end = 0;
    for (const token of expected) {
      const inPlace = shownLine.tokens[shownIndex];
      if (token.text === '"' && (inPlace === undefined || inPlace.label !== token.label || inPlace.text !== '"')) continue;
      ++shownIndex;
      if (inPlace === undefined) {
        check(false, where, `token ${JSON.stringify(token.text)} is not in place`);
        break;
      }
      const covered = Buffer.from(inPlace.text, 'utf8');
      check(inPlace.label === token.label, where, `token ${JSON.stringify(token.text)} is shown as ${inPlace.label}, not ${token.label}`);
      check(inPlace.column >= end && bytes.subarray(inPlace.column, inPlace.column + covered.length).equals(covered) && covered.length > 0,
        where, `token ${JSON.stringify(token.text)} at column ${inPlace.column} shows ${JSON.stringify(inPlace.text)}, not the line's bytes there after column ${end}`);
      const gap = bytes.subarray(end, inPlace.column).toString('latin1');
      check(gap.replace(BLANKS, '') === '', where, `the bytes ${JSON.stringify(gap)} before token ${JSON.stringify(token.text)} are no blanks`);
      const own = token.text.replace(BLANKS, '');
      const from = inPlace.text.replace(BLANKS, '');
      check(own === from || own === from + '"', where, `token ${JSON.stringify(token.text)} is shown over ${JSON.stringify(inPlace.text)}`);
      check(inPlace.name === `${token.label} ${token.text}`, where, `token ${JSON.stringify(token.text)} is named ${JSON.stringify(inPlace.name)}`);
      check(inPlace.colour === legendColour.get(token.label), where, `token ${JSON.stringify(token.text)} is not in its legend colour`);
      end = inPlace.column + covered.length;
    }
    check(shownIndex === shownLine.tokens.length, where,
      `the in-place view shows ${shownLine.tokens.length} tokens for the console's ${JSON.stringify(expected.map((t) => t.text))}`);
    const rest = bytes.subarray(end, nul === -1 ? bytes.length : Math.max(end, nul)).toString('latin1');
    check(k === -1 || rest.replace(BLANKS, '') === '', where, `the bytes ${JSON.stringify(rest)} after the last token are no blanks`);
    check(k !== -1 || shownLine.tokens.length === 0, where, 'a line that is no program line is coloured');
  }
}

// The contrast ratio of two CSS colours "rgb(r, g, b)".
function contrast(a, b) {
  const luminance = (colour) => {
    const [r, g, b] = colour.match(/[\d.]+/g).slice(0, 3).map((c) => {
      const v = Number(c) / 255;
      return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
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
  // The views of a long program are compared on shorter ones.
  if (view.lines === undefined) return analysis;
  const reportLines = analysis.toString('utf8').split('\n');
  if (reportLines[reportLines.length - 1] === '') reportLines.pop();
  check(JSON.stringify(view.reportLines) === JSON.stringify(reportLines), caseName,
    `the report shows ${view.reportLines.length} lines, not the console's ${reportLines.length}` +
    ` (first difference at line ${view.reportLines.findIndex((line, i) => line !== reportLines[i])})`);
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
    // An unrecognised token's tooltip says why, after its label.
    const tooltipOk = token.notice ? token.tooltip.startsWith(`${token.label}: `) && token.tooltip.length > token.label.length + 4
      : token.tooltip === token.label;
    check(tooltipOk && token.name === `${token.label} ${token.text}`, caseName,
      `token ${JSON.stringify(token.text)} has the tooltip ${JSON.stringify(token.tooltip)} and the name ${JSON.stringify(token.name)}`);
  }
  for (const { label, colour, text } of view.legend) {
    const ratio = contrast(colour, text);
    check(ratio >= 4.5, caseName, `${label} has a contrast of ${ratio.toFixed(2)}:1`);
  }
  compareSource(caseName, view, expected.lines);
  return analysis;
}

const cases = [
  { name: 'sample program', bytes: Buffer.from('X1=if(x  <=y) X1=X1-2;\nif(a<=b) x==x\nwhile (X1== (X2-4) )X2 = X1 % a; //test\n') },
  { name: 'notices', bytes: Buffer.from('while (x != 1) { _y = "a b"; } // x_1 1.2.3 ///\n&| "open\n') },
  { name: 'bytes of 0x80 and above', bytes: Buffer.from('s = "héllo wörld"; ü=1; x€ = 2\n€x\n') },
  { name: 'empty program', bytes: Buffer.alloc(0) },
  { name: 'lines after the line "."', bytes: Buffer.from('a=1;\n\nb=2;\n.\nc=3;\n') },
  // Each line's tokens in place, as column and text: a run of blanks, a
  // tab in a literal, the quote given to an unterminated literal, a token
  // whose text is not a piece of the line, a NUL, bytes of 0x80 and above.
  {
    name: 'spans',
    bytes: Buffer.from([
      'x=3;', 'X1=if(x  <=y) X1=X1-2;', '  lead  ', 'a[1]', '"a\tb" x', '"abc', '_"a "b+c',
      '_"a   "b   c', '_" ', 'ab\0cd', 's = "\u00e9" \u00fc;', '\u20ac\u00e9=\ud83d\ude00',
    ].join('\n')),
    spans: [
      [[0, 'x'], [1, '='], [2, '3'], [3, ';']],
      [[0, 'X1'], [2, '='], [3, 'if'], [5, '('], [6, 'x'], [9, '<='], [11, 'y'], [12, ')'],
        [14, 'X1'], [16, '='], [17, 'X1'], [19, '-'], [20, '2'], [21, ';']],
      [[2, 'lead']],
      [[0, 'a'], [1, '[1'], [3, ']']],
      [[0, '"a\tb"'], [6, 'x']],
      [[0, '"abc']],
      [[0, '_"a'], [4, '"b+c']],
      [[0, '_"a'], [6, '"b   c']],
      [[0, '_"']],
      [[0, 'ab']],
      [[0, 's'], [2, '='], [4, '"\u00e9"'], [9, '\u00fc;']],
      [[0, '\u20ac\u00e9='], [6, '\ud83d\ude00']],
    ],
  },
];
for (const file of fs.readdirSync(options.fixtures).filter((name) => name.endsWith('.in')).sort()) {
  cases.push({ name: `fixture ${file}`, bytes: fs.readFileSync(path.join(options.fixtures, file)), fixture: true });
}

const results = [];
// Each result is printed as it comes, so that a slow run shows where it is.
const push = results.push.bind(results);
results.push = (line) => { console.log(line); return push(line); };
const page = await newPage();
for (const { name, bytes, fixture, spans } of cases) {
  try {
    // A fresh document for each case: a fragment alone would not reload it.
    await page.goto('about:blank');
    await page.goto(pageUrl + fragmentOf(bytes));
    const view = await shown(page);
    compareWithConsole(name, view);
    if (spans) {
      const inPlace = view.source.map(([, line]) => line.tokens.map(({ column, text }) => [column, text]));
      spans.forEach((expected, j) => check(JSON.stringify(inPlace[j]) === JSON.stringify(expected), name,
        `line ${j} has the tokens ${JSON.stringify(inPlace[j])} in place, not ${JSON.stringify(expected)}`));
    }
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

// Analysis after the one shown: waits for it, the last edit included.
async function shownAfter(page, view, options) {
  await page.waitForFunction((g) => Number(document.body.dataset.generation) > g, { timeout: 60000 }, view.generation);
  // An edit made while an analysis was being shown is analysed a frame
  // later: wait until the text area and the report agree.
  for (;;) {
    const next = await shown(page, view.generation + 1, options);
    const settled = await page.evaluate(() => new Promise((resolve) =>
      setTimeout(() => resolve(document.body.dataset.generation), 400)));
    if (Number(settled) === next.generation) return next;
    view = next;
  }
}

// Pastes text into the focused text area, replacing its selection, as a
// user does: the text is copied to the clipboard, then pasted. The page's
// window.pastedAt is when the paste began.
async function paste(page, text, timeout = 60000, whole = true) {
  // The document must have the focus for the copy to reach the clipboard.
  await page.bringToFront();
  await page.focus('#program');
  await page.evaluate((text) => {
    const area = document.getElementById('program');
    const holder = document.createElement('textarea');
    document.body.append(holder);
    holder.value = text;
    holder.select();
    document.execCommand('copy');
    holder.remove();
    area.focus();
    document.addEventListener('paste', () => { window.pastedAt = performance.now(); }, { capture: true, once: true });
  }, text);
  await page.keyboard.press('KeyV', { commands: ['Paste'] });
  if (whole) await page.waitForFunction((size) => document.getElementById('program').value.length >= size, { timeout }, text.length);
}

// Typing and pasting update the report and the in-place view, and the
// page's link reopens the program.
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
  view = await shownAfter(page, view);
  check(view.program === 'x=3;\nif (x>=1) display "yes";', name, `the text area holds ${JSON.stringify(view.program)}`);
  compareWithConsole(name, view);
  // A line typed in the middle, then undone.
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('End');
  await page.keyboard.type('\n_"a "b+c');
  view = await shownAfter(page, view);
  check(view.program === 'x=3;\n_"a "b+c\nif (x>=1) display "yes";', name, `the text area holds ${JSON.stringify(view.program)} after a line typed`);
  compareWithConsole(`${name}, a line inserted`, view);
  await page.keyboard.down('Control');
  await page.keyboard.press('z');
  await page.keyboard.up('Control');
  view = await shownAfter(page, view);
  // The browser groups keystrokes into undo steps as it will: the line is
  // shorter, and was typed up to there.
  const typed = view.program.split('\n')[1];
  check(view.program.split('\n').length === 3 && typed.length < 8 && '_"a "b+c'.startsWith(typed), name,
    `undo leaves ${JSON.stringify(view.program)}`);
  compareWithConsole(`${name}, undone`, view);
  // A paste over a selection, as the editing does it.
  await page.evaluate(() => document.getElementById('program').setSelectionRange(0, 4));
  await paste(page, 'while (a\u00e9 <= 10) {\n\n"x\ty" 1.2.3 &| \u202Eabc\n.\nafter');
  view = await shownAfter(page, view);
  compareWithConsole(`${name}, pasted`, view);
  check(view.source.length === view.program.split('\n').length, name, 'the pasted lines are not all in place');

  await page.waitForFunction((g) => Number(document.body.dataset.linked) >= g, { timeout: 30000 }, view.generation);
  const link = page.url();
  check(link.startsWith(pageUrl + '#1:') && /^[A-Za-z0-9_-]+$/.test(link.slice(pageUrl.length + 3)), name,
    `the page's link is ${link}`);
  const reopened = await newPage();
  await reopened.goto(link);
  const again = await shown(reopened);
  check(again.program === view.program && again.report === view.report, 'link', 'the link does not reopen the same program and analysis');
  // A link of the form written before, percent-encoded text, opens too.
  await reopened.goto('about:blank');
  await reopened.goto(pageUrl + '#x%3D3%3B%0Aif%20(x%3E%3D1)%20display%20%22yes%22%3B');
  const old = await shown(reopened);
  check(old.program === 'x=3;\nif (x>=1) display "yes";', 'link', `a percent-encoded link opens ${JSON.stringify(old.program)}`);
  await reopened.close();
  results.push(`typing: the report and the in-place view follow keystrokes, undo and a paste; the link (${link.length - pageUrl.length} characters) reopens the program`);
}

// Pointing at a token, or moving the caret into one, shows its category;
// the bidirectional controls are shown, and every token and line keeps its
// own direction.
{
  const name = 'pointer and caret';
  await page.goto('about:blank');
  await page.goto(pageUrl + fragmentOf(Buffer.from('x = "\u202Eabc" + y\u2067z;\n')));
  await shown(page);
  const token = await page.evaluate(() => {
    const element = [...document.querySelectorAll('#source-view [data-category]')].find((t) => t.textContent === '+');
    const rect = element.getBoundingClientRect();
    return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
  });
  await page.mouse.move(token.x, token.y);
  const tip = await page.evaluate(() => !document.getElementById('tip').hidden && document.getElementById('tip').textContent);
  check(tip === 'NUMERICAL_OP: +', name, `pointing at "+" shows ${JSON.stringify(tip)}`);
  await page.focus('#program');
  await page.evaluate(() => document.getElementById('program').setSelectionRange(1, 1));
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await page.waitForFunction(() => document.getElementById('caret').textContent.includes('ASSIGNEMT_OP'), { timeout: 5000 })
    .catch(() => check(false, name, `the caret at "=" shows ${JSON.stringify('')}`));
  const bidi = await page.evaluate(() => ({
    marks: ['#source-view', '#report', '#tokens'].map((view) =>
      [...document.querySelectorAll(`${view} .bidi`)].map((mark) => getComputedStyle(mark, '::before').content)),
    isolated: [...document.querySelectorAll('#source-view .src-line, #tokens .token, #legend .token, #tokens .row, .bidi')]
      .every((element) => ['isolate', 'plaintext'].includes(getComputedStyle(element).unicodeBidi)),
  }));
  check(JSON.stringify(bidi.marks) === JSON.stringify([['"RLO"', '"RLI"'], ['"RLO"', '"RLI"', '"RLI"', '"RLO"', '"RLI"'], ['"RLO"', '"RLI"']]), name,
    `the bidirectional controls are shown as ${JSON.stringify(bidi.marks)}`);
  check(bidi.isolated, name, 'a token, line or row is not isolated');
  results.push(`${name}: the category under the pointer and at the caret; bidirectional controls shown`);
}

// The views stay aligned and readable: the in-place view has the text
// area's font and follows its scrolling in a long program, long lines can
// be read in the report and in the token view, at a desktop's width and a
// phone's, and the keyboard reaches every view.
function programOf(lineCount) {
  const lines = [];
  for (let i = 0; lines.length < lineCount; ++i) {
    lines.push(`while (x${i} <= 10) { total = total + x${i} * 2.5; display("x is", x${i}); } // line ${i}`);
    lines.push(`if (a${i} != b && !c || d_${i}) y = "a string" + 1.2.3;`);
  }
  return lines.slice(0, lineCount).join('\n') + '\n';
}
// The line numbers beside the program: those in sight are the numbers of
// the text area's lines in sight, each at its line's height, after typing
// and after scrolling a long program; they are no text of the page.
{
  const name = 'line numbers';
  const numbersInSight = () => page.evaluate(async () => {
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const area = document.getElementById('program');
    const column = document.getElementById('line-numbers');
    const box = column.getBoundingClientRect();
    const areaBox = area.getBoundingClientRect();
    const shown = [];
    const misplaced = [];
    for (const element of column.querySelectorAll('.line-number')) {
      const r = element.getBoundingClientRect();
      if (r.bottom <= box.top || r.top >= box.bottom) continue;
      const number = Number(element.dataset.number);
      shown.push(number);
      const line = document.querySelector(`#source-view [data-line="${number - 1}"]`);
      if (line === null || Math.abs(line.getBoundingClientRect().top - r.top) > 0.5) misplaced.push(number);
    }
    shown.sort((a, b) => a - b);
    // The text area's lines in sight: below its border and padding, by its
    // scrolling, as far as its last line.
    const count = area.value.split('\n').length;
    const top = areaBox.top + area.clientTop + 8 - area.scrollTop;
    const expected = [];
    for (let j = 0; j < count; ++j) {
      if (top + 20 * (j + 1) > areaBox.top && top + 20 * j < areaBox.bottom) expected.push(j + 1);
    }
    return { shown, expected, misplaced, text: column.textContent, focusable: column.tabIndex >= 0 || column.querySelector('[tabindex]') !== null };
  });
  const checkNumbers = (when, got) => {
    check(JSON.stringify(got.shown) === JSON.stringify(got.expected), name,
      `${when}: numbers ${JSON.stringify(got.shown)} where the lines in sight are ${JSON.stringify(got.expected)}`);
    check(got.misplaced.length === 0, name, `${when}: numbers beside no line of theirs: ${JSON.stringify(got.misplaced)}`);
    check(got.text === '' && !got.focusable, name, `${when}: the numbers are text (${JSON.stringify(got.text.slice(0, 40))}) or take focus`);
  };
  await page.setViewport({ width: 1100, height: 900 });
  await page.goto('about:blank');
  await page.goto(pageUrl + '#');
  let view = await shown(page);
  await page.focus('#program');
  await page.keyboard.type('x = 1;');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  await page.keyboard.type('y = x + 2;');
  view = await shownAfter(page, view, { full: false });
  let got = await numbersInSight();
  check(JSON.stringify(got.shown) === '[1,2,3]', name, `after typing three lines the numbers are ${JSON.stringify(got.shown)}`);
  checkNumbers('after typing', got);
  // A long program, scrolled into its middle and to its end.
  await page.goto('about:blank');
  await page.goto(pageUrl + fragmentOf(Buffer.from(programOf(3000))));
  await shown(page, 1, { full: false });
  for (const to of [20 * 1500 + 7, 1e9]) {
    await page.evaluate((to) => { document.getElementById('program').scrollTop = to; }, to);
    got = await numbersInSight();
    check(got.shown.length > 5 && got.shown[0] > 1000, name, `scrolled to ${to}: the numbers are ${JSON.stringify(got.shown)}`);
    checkNumbers(`scrolled to ${to}`, got);
    const built = await page.evaluate(() => document.querySelectorAll('#line-numbers .line-number').length);
    check(built < 200, name, `scrolled to ${to}: ${built} line numbers built for 3,000 lines`);
  }
  results.push(`${name}: ${JSON.stringify(got.shown.slice(0, 3))}… in sight at the end`);
}

// A large program: past 1,000,000 characters one line says what the page
// does at that size; at 1,000,000 and below there is none. Crossed both
// ways by editing.
{
  const name = 'large program';
  const sizeLine = () => page.evaluate(async () => {
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const note = document.getElementById('size-note');
    return { hidden: note.hidden, text: note.textContent, size: document.getElementById('program').value.length };
  });
  const large = programOf(20000).slice(0, 1000000) + 'z';
  await page.goto('about:blank');
  await page.goto(pageUrl + fragmentOf(Buffer.from(large)));
  let view = await shown(page, 1, { full: false });
  let got = await sizeLine();
  check(got.size === 1000001 && !got.hidden && got.text.startsWith('This program is 1.0 million characters: the views build only') &&
    got.text.includes('4,194,304 characters'), name, `at ${got.size} characters the page says ${JSON.stringify(got.hidden ? null : got.text)}`);
  results.push(`${name}: ${JSON.stringify(got.text)}`);
  await page.focus('#program');
  await page.keyboard.down('Control');
  await page.keyboard.press('End');
  await page.keyboard.up('Control');
  await page.keyboard.press('Backspace');
  view = await shownAfter(page, view, { full: false });
  got = await sizeLine();
  check(got.size === 1000000 && got.hidden, name, `at ${got.size} characters the size line is ${got.hidden ? 'hidden' : 'shown'}`);
  await page.keyboard.type('zz');
  view = await shownAfter(page, view, { full: false });
  got = await sizeLine();
  check(got.size === 1000002 && !got.hidden, name, `typed past the size, at ${got.size} characters, the size line is hidden`);
  await page.goto('about:blank');
  await page.goto(pageUrl + fragmentOf(Buffer.from(large.slice(0, 999999))));
  await shown(page, 1, { full: false });
  got = await sizeLine();
  check(got.size === 999999 && got.hidden, name, `opened at ${got.size} characters the size line is ${got.hidden ? 'hidden' : 'shown'}`);
}

for (const width of [1100, 390]) {
  const name = `layout at ${width} px`;
  await page.setViewport({ width, height: 900 });
  await page.goto('about:blank');
  const long = 'x'.repeat(81) + ' = "' + 'y '.repeat(60) + '";';
  await page.goto(pageUrl + fragmentOf(Buffer.from(`${long}\n${programOf(999)}`)));
  await shown(page, 1, { full: false });
    const layout = await page.evaluate(async () => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const area = document.getElementById('program');
    const view = document.getElementById('source-view');
    const same = ['fontFamily', 'fontSize', 'lineHeight', 'paddingTop', 'paddingLeft', 'borderTopWidth', 'borderLeftWidth',
      'tabSize', 'whiteSpace', 'letterSpacing'].filter((p) => getComputedStyle(area)[p] !== getComputedStyle(view)[p]);
    area.scrollTop = 20 * 600 + 7;
    area.scrollLeft = 30;
    await frame();
    const areaBox = area.getBoundingClientRect();
    const line = document.querySelector('#source-view [data-line="600"]');
    const built = document.querySelectorAll('#source-view [data-line]').length;
    const lineBox = line?.getBoundingClientRect();
    // The report's long lines, 81 characters and more, and the token
    // view's long row are in sight, whole, once scrolled to.
    const report = document.getElementById('report');
    report.scrollLeft = report.scrollWidth;
    await frame();
    const reportBox = report.getBoundingClientRect();
    const longLine = [...report.querySelectorAll('.report-line')].find((line) => line.textContent.includes('"y y'));
    const range = document.createRange();
    range.selectNodeContents(longLine);
    const cut = range.getBoundingClientRect().right > reportBox.right + 0.5;
    const tokens = document.getElementById('tokens');
    tokens.scrollLeft = tokens.scrollWidth;
    await frame();
    const lastToken = document.querySelector('#tokens .tokens[data-line="0"] .token:last-child').getBoundingClientRect();
    const tokensBox = tokens.getBoundingClientRect();
    return {
      same,
      offset: lineBox && [lineBox.top - (areaBox.top + 1 + 8 - 7), lineBox.left - (areaBox.left + 1 + 8 - 30)],
      built,
      cut,
      tokenInSight: lastToken.right <= tokensBox.right && lastToken.left >= tokensBox.left,
      pageWidth: document.documentElement.scrollWidth,
    };
  });
  check(layout.same.length === 0, name, `the in-place view differs from the text area in ${layout.same}`);
  check(JSON.stringify(layout.offset) === '[0,0]', name, `line 600 of the in-place view is off its place by ${JSON.stringify(layout.offset)}`);
  check(layout.built < 400, name, `${layout.built} lines of 1,000 are built`);
  check(!layout.cut, name, 'the report cuts its long line');
  check(layout.tokenInSight, name, 'the token view cannot be scrolled to the end of a long row');
  check(layout.pageWidth <= width, name, `the page is ${layout.pageWidth} px wide`);
  if (width === 390) {
    await page.focus('#program');
    const order = [];
    for (let k = 0; k < 400 && !order.includes('tokens'); ++k) {
      await page.keyboard.press('Tab');
      order.push(await page.evaluate(() => document.activeElement.id));
    }
    check(order[0] === 'report' && order.includes('tokens'), name,
      `Tab goes from the program to ${JSON.stringify(order.slice(0, 8))} and on, not to the token view`);
  }
}
await page.setViewport({ width: 1100, height: 900 });

// A program whose link would be too long to open: the page says so.
{
  const name = 'too long for a link';
  await page.goto('about:blank');
  await page.goto(pageUrl + '#');
  let view = await shown(page, 1, { full: false });
  await page.evaluate(() => {
    // Text a compressor cannot shrink much: 2.2 MB of pseudo-random
    // printable characters.
    let seed = 12345;
    const lines = [];
    for (let i = 0; i < 27500; ++i) {
      let line = '';
      for (let c = 0; c < 80; ++c) {
        seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
        line += String.fromCharCode(33 + ((seed >>> 16) % 94));
      }
      lines.push(line.replace(/^\./, ','));
    }
    const area = document.getElementById('program');
    area.value = lines.join('\n');
    area.dispatchEvent(new InputEvent('input', { inputType: 'insertFromPaste' }));
  });
  view = await shownAfter(page, view, { full: false });
  await page.waitForFunction((g) => Number(document.body.dataset.linked) >= g, { timeout: 60000 }, view.generation);
  const note = await page.evaluate(() => !document.getElementById('link-note').hidden && document.getElementById('link-note').textContent);
  check(typeof note === 'string' && note.includes('too long'), name, `the page says ${JSON.stringify(note)}`);
  check(!page.url().includes('#'), name, `the address is ${page.url().length} characters long`);
  results.push(`${name}: ${JSON.stringify(note)}`);
}

// After an edit the page makes its own: waits until the analysis shown is
// that of the text area's program.
async function settled(page) {
  await page.waitForFunction(() => window.lexerPage?.settled(), { timeout: 60000 });
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

// A seeded sequence of 200 random edits (typing, deleting across lines,
// pastes, undo): after each the report equals the console program's for
// the text area's program, and an edit inside one line rescans that line
// alone. Every 50 edits the views are compared too.
{
  const name = 'random edits';
  let seed = 20261221;
  const random = (n) => {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    return (seed >>> 8) % n;
  };
  const pieces = ['x', '=', ' ', ';', '1', '.', '"', '_', '@', '(', ')', '{', '}', 'if', 'while', '//', '&', '|', '!', '<=',
    '2.5', 'a b', '\t', '\u00e9', '\n', '\n\n', '\n.\n', 'e\u0301', '\u20ac'];
  const snippets = ['while (x <= 10) { y = y + 1; }\n', 'a=1;\n\nb = "open\n', '_t = 1.2.3 @ x;', '\n.\nafter\n',
    'display("x", x);\n', 'if (a && b || !c) x = 2;\nz'];
  await page.goto('about:blank');
  await page.goto(pageUrl + fragmentOf(Buffer.from('x = 1;\nwhile (x < 3) { x = x + 1; }\n\nif (a) b = "c d";\n_q @ 1.2.3\n')));
  await shown(page, 1, { full: false });
  await page.focus('#program');
  const counts = { type: 0, delete: 0, paste: 0, undo: 0 };
  let singleLineRescans = 0;
  for (let n = 0; n < 200; ++n) {
    const length = await page.evaluate(() => document.getElementById('program').value.length);
    const kind = ['type', 'type', 'type', 'delete', 'paste', 'undo'][random(6)];
    ++counts[kind];
    const at = random(length + 1);
    let oneLine = false;
    if (kind === 'type') {
      const text = pieces[random(pieces.length)];
      oneLine = !text.includes('\n');
      await page.evaluate((at) => document.getElementById('program').setSelectionRange(at, at), at);
      await page.keyboard.sendCharacter(text);
    } else if (kind === 'delete') {
      // From a place to one a few lines on, or a character back.
      const end = Math.min(length, at + random(60));
      await page.evaluate((at, end) => document.getElementById('program').setSelectionRange(at, end), at, end);
      await page.keyboard.press('Backspace');
    } else if (kind === 'paste') {
      const end = Math.min(length, at + random(20));
      await page.evaluate((at, end) => document.getElementById('program').setSelectionRange(at, end), at, end);
      await paste(page, snippets[random(snippets.length)], 60000, false);
    } else {
      await page.keyboard.down('Control');
      await page.keyboard.press('z');
      await page.keyboard.up('Control');
    }
    await settled(page);
    const state = await page.evaluate(() => ({
      program: document.getElementById('program').value,
      report: window.lexerPage.report(),
      rescanned: Number(document.body.dataset.rescanned),
      counts: Object.fromEntries([...document.querySelectorAll('#legend label')].map((label) =>
        [label.dataset.category, Number(label.querySelector('.count').textContent)])),
    }));
    const analysis = consoleAnalysis(Buffer.from(state.program, 'utf8'));
    if (!Buffer.from(state.report, 'utf8').equals(analysis)) {
      check(false, name, `after edit ${n} (${kind}) the report differs from the console program's for ${JSON.stringify(state.program)}`);
      break;
    }
    // The legend's counts are the report's, label by label.
    const counted = Object.fromEntries(Object.keys(state.counts).map((label) => [label, 0]));
    for (const { label } of consoleTokenView(analysis).lines.flat()) ++counted[label];
    if (JSON.stringify(counted) !== JSON.stringify(state.counts)) {
      check(false, name, `after edit ${n} (${kind}) the legend counts ${JSON.stringify(state.counts)}, the report ${JSON.stringify(counted)}`);
      break;
    }
    if (oneLine) {
      check(state.rescanned === 1, name, `typing within one line (edit ${n}) rescanned ${state.rescanned} lines`);
      ++singleLineRescans;
    }
    if (n % 50 === 49) compareWithConsole(`${name}, after edit ${n}`, await shown(page, 1));
  }
  results.push(`${name}: 200 edits (${JSON.stringify(counts)}), the report the console's after each; ${singleLineRescans} edits within a line rescanned it alone`);
}

// Links the page cannot open keep their note, and a link opened over a
// typed program keeps it in the history and in the undo.
{
  const name = 'links';
  const zlib = await import('node:zlib');
  const linkOf = (bytes) => '#1:' + bytes.toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  const good = zlib.deflateRawSync(Buffer.from('x = 1;\ny = 2;\n'));
  const huge = zlib.deflateRawSync(Buffer.alloc(50 * 1024 * 1024, 'a'));
  const cases = [
    ['a program of 50 MB', linkOf(huge), /longer than 8 MB/],
    ['a cut compressed program', linkOf(good.subarray(0, good.length - 4)), /cut short or damaged/],
    ['bytes after the compressed program', linkOf(Buffer.concat([good, Buffer.from('garbage')])), /cut short or damaged/],
    ['no base64', '#1:***', /not base64url/],
  ];
  for (const [what, fragment, expected] of cases) {
    await page.goto('about:blank');
    const started = Date.now();
    await page.goto(pageUrl + fragment);
    await page.waitForFunction(() => !document.getElementById('read-note').hidden, { timeout: 10000 })
      .catch(() => check(false, name, `${what}: no note`));
    const took = Date.now() - started;
    const note = await page.evaluate(() => document.getElementById('read-note').textContent);
    check(expected.test(note), name, `${what}: the note says ${JSON.stringify(note)}`);
    if (what === 'a program of 50 MB') results.push(`${name}: a link inflating to 50 MB is refused in ${took} ms: ${JSON.stringify(note)}`);
    // The note and the address stay through the page's own analysis, and
    // go with the first edit.
    await shown(page, 1, { full: false });
    await new Promise((resolve) => setTimeout(resolve, 500));
    const kept = await page.evaluate(() => !document.getElementById('read-note').hidden && location.hash);
    check(kept === fragment, name, `${what}: the note or the address went before any edit (${JSON.stringify(kept)})`);
  }
  await page.focus('#program');
  await page.keyboard.type('q=1;');
  await settled(page);
  await page.waitForFunction(() => document.getElementById('read-note').hidden, { timeout: 10000 })
    .catch(() => check(false, name, 'the note stays after an edit'));
  // A link opened over a typed program.
  await page.keyboard.type('\ntyped = 2;');
  await settled(page);
  await page.waitForFunction(() => location.hash.startsWith('#1:') && document.body.dataset.linked === document.body.dataset.generation, { timeout: 30000 });
  const typed = await page.evaluate(() => document.getElementById('program').value);
  await page.goto(pageUrl + linkOf(good));
  await page.waitForFunction(() => document.getElementById('program').value === 'x = 1;\ny = 2;\n', { timeout: 10000 })
    .catch(() => check(false, name, 'the link opened over a typed program does not show'));
  await settled(page);
  await page.focus('#program');
  await page.keyboard.down('Control');
  await page.keyboard.press('z');
  await page.keyboard.up('Control');
  await settled(page);
  const undone = await page.evaluate(() => document.getElementById('program').value);
  check(undone === typed, name, `undo after a link opened gives ${JSON.stringify(undone)}, not the typed ${JSON.stringify(typed)}`);
  await page.goto(pageUrl + linkOf(good));
  await page.waitForFunction(() => document.getElementById('program').value === 'x = 1;\ny = 2;\n', { timeout: 10000 });
  await page.goBack();
  await page.waitForFunction((typed) => document.getElementById('program').value === typed, { timeout: 10000 }, typed)
    .catch(() => check(false, name, 'Back does not bring the typed program back'));
  results.push(`${name}: unreadable links keep their note until an edit; a link over a typed program is undone by undo and by Back`);
}

// Text drawn as typed: a combining mark and a keycap stand with their
// base, as the same text stands alone in the same font; bidirectional
// controls are marked, each one isolated.
{
  const name = 'glyphs';
  await page.goto('about:blank');
  await page.goto(pageUrl + fragmentOf(Buffer.from('x = e\u0301 + 1\ufe0f\u20e3;\n')));
  await shown(page, 1, { full: false });
  const widths = await page.evaluate(() => {
    const line = document.querySelector('#source-view [data-line="0"]');
    // The place of a character of the line's text: its text node and
    // offset there, across the tokens' elements.
    const placeOf = (index) => {
      const walker = document.createTreeWalker(line, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        if (index <= node.data.length) return [node, index];
        index -= node.data.length;
      }
      return null;
    };
    const measure = (text) => {
      const at = line.textContent.indexOf(text);
      let found = null;
      if (at !== -1) {
        const range = document.createRange();
        range.setStart(...placeOf(at));
        range.setEnd(...placeOf(at + text.length));
        found = range.getBoundingClientRect().width;
      }
      const probe = document.createElement('span');
      probe.style.whiteSpace = 'pre';
      probe.textContent = text;
      line.parentElement.append(probe);
      const alone = probe.getBoundingClientRect().width;
      probe.remove();
      return [found, alone];
    };
    return { mark: measure('e\u0301'), keycap: measure('1\ufe0f\u20e3'), bare: measure('e') };
  });
  for (const what of ['mark', 'keycap']) {
    const [inPlace, alone] = widths[what];
    check(inPlace !== null && Math.abs(inPlace - alone) < 0.5, name, `the ${what} is ${inPlace} px wide in place, ${alone} px alone`);
  }
  check(Math.abs(widths.mark[0] - widths.bare[0]) < 0.5, name, `e and its combining mark take ${widths.mark[0]} px, e alone ${widths.bare[0]} px`);
  results.push(`${name}: a combining mark and a keycap drawn with their base (${JSON.stringify(widths)})`);
}

// An analysis that fails, because the module stops or its memory runs
// out, says so and leaves the last analysis shown; the next edit
// analyses the whole program again, as the console program does.
{
  const name = 'failure';
  await page.goto('about:blank');
  await page.goto(pageUrl + fragmentOf(Buffer.from('x = 1;\ny = 2 @ 3;\n')));
  await shown(page, 1, { full: false });
  await page.focus('#program');
  const shownNow = () => page.evaluate(() => ({
    note: document.getElementById('failure').hidden ? null : document.getElementById('failure').textContent,
    report: [...document.querySelectorAll('#report .report-line')].map((line) => line.textContent).join('\n'),
    status: document.getElementById('status').textContent,
  }));
  for (const [how, said] of [['trap', 'the analysis stopped'], ['memory', 'memory ran out']]) {
    const last = await shownNow();
    const failed = await page.evaluate((how) => {
      const area = document.getElementById('program');
      area.setSelectionRange(area.value.length, area.value.length);
      window.lexerPage.failNextScan(how);
      return Number(document.body.dataset.failed ?? 0);
    }, how);
    await page.keyboard.type('z');
    await page.waitForFunction((n) => Number(document.body.dataset.failed ?? 0) > n, { timeout: 10000 }, failed)
      .catch(() => check(false, name, `${how}: the page does not count the failure`));
    const during = await shownNow();
    check(last.note === null && during.note !== null && during.note.includes(said) && during.report === last.report &&
      during.report.startsWith('Line[0].\tx = 1;\nLine[1].\ty = 2 @ 3;') && during.status === last.status, name,
    `${how}: while it failed the page shows ${JSON.stringify(during)}, before it ${JSON.stringify(last)}`);
    await page.keyboard.type(' = 4;\n');
    await settled(page);
    const after = await page.evaluate(() => ({
      program: document.getElementById('program').value,
      report: document.getElementById('report').fullText,
      note: document.getElementById('failure').hidden,
    }));
    check(after.note, name, `${how}: the failure note stays after the next edit`);
    compareWithConsole(`${name} (${how}, then an edit)`, after);
  }
  results.push(`${name}: a module that stops and memory that runs out are said, the last analysis stays, the next edit recovers`);
}

// What a learner uses: the reasons and the problems list, the filter and
// its counts, the Tab setting, the caret read out on request, the report
// copied and as plain text, contrast in both themes.
{
  const name = 'learner';
  await page.goto('about:blank');
  await page.goto(pageUrl + fragmentOf(Buffer.from('x = 1;\n_tmp = 2 @ 3;\nif (a) b = 1.2.3;\n')));
  await shown(page, 1, { full: false });
  const problems = await page.evaluate(() => [...document.querySelectorAll('#problems li')].map((li) => li.textContent));
  check(problems.length === 3 && problems.every((text) => /^Line \d+: \S+ \S.{8,}/.test(text)), name,
    `the problems list is ${JSON.stringify(problems)}`);
  // The list is one stop of the tab order; the arrow keys, Home and End
  // move within it, and Tab leaves it and comes back to where it was.
  const stops = () => page.evaluate(() => {
    const buttons = [...document.querySelectorAll('#problems button')];
    return { stops: buttons.filter((b) => b.tabIndex >= 0).length, at: buttons.indexOf(document.activeElement) };
  });
  await page.focus('#problems button[tabindex="0"]');
  const moved = [await stops()];
  for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'Home', 'End', 'ArrowUp']) {
    await page.keyboard.press(key);
    moved.push(await stops());
  }
  await page.keyboard.press('Tab');
  const away = await stops();
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  const back = await stops();
  await page.keyboard.press('Enter');
  const entered = await page.evaluate(() => {
    const area = document.getElementById('program');
    return area.value.slice(area.selectionStart, area.selectionEnd);
  });
  check(JSON.stringify(moved.map((m) => [m.stops, m.at])) === '[[1,0],[1,1],[1,2],[1,2],[1,0],[1,2],[1,1]]' &&
    away.at === -1 && away.stops === 1 && back.at === 1 && entered === '@', name,
  `the problems by keyboard: ${JSON.stringify({ moved, away, back, entered })}`);
  await page.click('#problems li:nth-child(2) button');
  const selected = await page.evaluate(() => {
    const area = document.getElementById('program');
    return [document.activeElement === area, area.value.slice(area.selectionStart, area.selectionEnd)];
  });
  check(selected[0] && selected[1] === '@', name, `the problem "@" selects ${JSON.stringify(selected)}`);
  // Leaving out the identifiers: their count stays, their tokens go.
  const before = await page.evaluate(() => ({
    count: document.querySelector('#legend .count[data-code="1"]').textContent,
    shown: document.querySelectorAll('#tokens [data-category="ID_NAME"]').length,
  }));
  await page.click('#legend input[data-code="1"]');
  const after = await page.evaluate(() => ({
    shown: document.querySelectorAll('#tokens [data-category="ID_NAME"]').length,
    others: document.querySelectorAll('#tokens .token').length,
  }));
  check(before.count === '3' && before.shown === 3 && after.shown === 0 && after.others > 0, name,
    `the filter: ${JSON.stringify({ before, after })}`);
  await page.click('#legend input[data-code="1"]');
  // Tab leaves the text area, unless set to insert a tab.
  await page.evaluate(() => document.getElementById('program').setSelectionRange(0, 0));
  await page.focus('#program');
  await page.keyboard.press('Tab');
  const left = await page.evaluate(() => document.activeElement.id);
  await page.click('#tab-inserts');
  await page.focus('#program');
  await page.evaluate(() => document.getElementById('program').setSelectionRange(0, 0));
  await page.keyboard.press('Tab');
  await settled(page);
  const tabbed = await page.evaluate(() => [document.activeElement.id, document.getElementById('program').value.slice(0, 3)]);
  check(left !== 'program' && tabbed[0] === 'program' && tabbed[1] === '\tx ', name, `Tab: ${JSON.stringify([left, tabbed])}`);
  await page.click('#tab-inserts');
  // The caret's line is no live region; the button reads it out.
  const live = await page.evaluate(() => document.getElementById('caret').getAttribute('aria-live'));
  await page.click('#say-caret');
  await page.waitForFunction(() => document.getElementById('announce').textContent.startsWith('Line '), { timeout: 5000 })
    .catch(() => check(false, name, 'the caret is not read out on request'));
  check(live === null, name, `the caret line is a live region (${live})`);
  // The whole report in plain text, and as the copy gives it.
  await page.click('#report-plain-button');
  const plain = await page.evaluate(() => [document.getElementById('report-text').textContent, document.getElementById('report').fullText]);
  check(plain[0] === plain[1] && plain[0].length > 0, name, 'the plain-text report is not the whole report');
  await page.click('#copy-report');
  await page.waitForFunction(() => document.getElementById('copy-note').textContent.startsWith('Copied'), { timeout: 5000 })
    .catch(() => check(false, name, 'the copy says nothing'));
  const table = await page.evaluate(() => window.lexerPage.tokenTable());
  check(table.startsWith('line\ttoken\tcategory\ttext\n0\t0\tID_NAME\tx\n'), name, `the token table starts ${JSON.stringify(table.slice(0, 60))}`);
  // Contrast, light and dark: text 4.5:1, borders 3:1.
  for (const scheme of ['light', 'dark']) {
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
    const colours = await page.evaluate(() => {
      const style = (selector) => getComputedStyle(document.querySelector(selector));
      const back = style('body').backgroundColor;
      return {
        back,
        pane: style('#report').backgroundColor,
        borders: ['#program', '#report', '#tokens'].map((s) => style(s).borderTopColor),
        text: style('body').color,
        tokens: [...document.querySelectorAll('#tokens .token')].map((t) => [getComputedStyle(t).color, getComputedStyle(t).backgroundColor]),
      };
    });
    for (const border of colours.borders) {
      check(contrast(border, colours.back) >= 3 && contrast(border, colours.pane) >= 3, name,
        `${scheme}: a border ${border} has ${contrast(border, colours.back).toFixed(2)}:1`);
    }
    check(contrast(colours.text, colours.back) >= 4.5, name, `${scheme}: the text has ${contrast(colours.text, colours.back).toFixed(2)}:1`);
    for (const [text, back] of colours.tokens) {
      check(contrast(text, back) >= 4.5, name, `${scheme}: a token has ${contrast(text, back).toFixed(2)}:1`);
    }
  }
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'light' }]);
  results.push(`${name}: problems with reasons that select their token, the filter and counts, Tab, the caret on request, the plain report and copy, contrast in both themes`);
}

// A long line is built across what is in sight only: in place and in the
// token view.
{
  const name = 'long lines';
  const tokens = [];
  for (let i = 0; i < 5000; ++i) tokens.push(`v${i}`);
  const line = tokens.join(' ');
  await page.goto('about:blank');
  await page.goto(pageUrl + fragmentOf(Buffer.from(`${line}\nx = 1;\n`)));
  await shown(page, 1, { full: false });
  const built = await page.evaluate(async () => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const area = document.getElementById('program');
    const atStart = document.querySelector('#source-view [data-line="0"]').textContent.length;
    area.scrollLeft = 20000;
    await frame();
    const row = document.querySelector('#source-view [data-line="0"]');
    const from = Number(row.dataset.from);
    // The characters in sight stand where the text area has them.
    const areaBox = area.getBoundingClientRect();
    const first = [...row.querySelectorAll('[data-category]')].find((t) => t.getBoundingClientRect().left >= areaBox.left + 9);
    const tokenRow = document.querySelector('#tokens .tokens[data-line="0"]');
    const tokenCount = tokenRow.querySelectorAll('.token').length;
    const probe = document.createElement('span');
    probe.textContent = 'x'.repeat(100);
    probe.style.whiteSpace = 'pre';
    document.querySelector('#source-view .layer').append(probe);
    const charWidth = probe.getBoundingClientRect().width / 100;
    probe.remove();
    const offset = first.getBoundingClientRect().left - (areaBox.left + 1 + 8 - area.scrollLeft) - Number(first.dataset.column) * charWidth;
    // The report's listing of the line, at the start and scrolled sideways.
    const report = document.getElementById('report');
    const reportRow = () => document.querySelector('#report .report-line[data-line="0"]');
    const reportAtStart = { from: Number(reportRow().dataset.from), text: reportRow().textContent };
    report.scrollLeft = 20000;
    await frame();
    const reportScrolled = { from: Number(reportRow().dataset.from), text: reportRow().textContent };
    return { atStart, from, text: row.textContent, offset, firstColumn: Number(first.dataset.column), tokenCount, reportAtStart, reportScrolled };
  });
  const listing = `Line[0].\t${line}`;
  for (const [where, { from, text }] of [['at its start', built.reportAtStart], ['scrolled sideways', built.reportScrolled]]) {
    check(text.length < 3000 && listing.slice(from, from + text.length) === text && (where === 'at its start') === (from === 0), name,
      `${where}, the report's listing of the long line shows ${text.length} characters from ${from}: ${JSON.stringify(text.slice(0, 20))}`);
  }
  check(built.atStart < 3000 && built.tokenCount < 1000, name, `${built.atStart} characters and ${built.tokenCount} tokens of the long line are built`);
  check(built.from > 0 && line.slice(built.from, built.from + built.text.length) === built.text, name,
    `scrolled sideways the line shows ${JSON.stringify(built.text.slice(0, 20))} from ${built.from}`);
  check(Math.abs(built.offset) < 1, name, `the token at column ${built.firstColumn} stands ${built.offset} px off its place`);
  results.push(`${name}: of a line of ${line.length} characters and 5,000 tokens, ${built.atStart} characters and ${built.tokenCount} tokens are built`);
}

// The frame that shows an edit builds the lines in sight alone; the lines
// around them are built once the page is idle. Once settled after a paste
// and after a keystroke, each view holds the lines in sight and ten either
// side, each the text of its line, and the lines built around stay as
// they are, exact, when scrolled into sight (they are what a view built
// afresh there holds); after a paste over the whole program, where nothing
// but the page's idle work builds them again, too.
{
  const name = 'lines around those in sight';
  const program = programOf(3000);
  const lines = program.split('\n');
  await page.goto('about:blank');
  await page.goto(pageUrl + '#');
  let view = await shown(page);
  await paste(page, program);
  view = await shownAfter(page, view, { full: false });
  const around = async (when) => {
    await settled(page);
    const got = await page.evaluate(() => {
      const area = document.getElementById('program');
      const report = document.getElementById('report');
      const from = Math.floor(area.scrollTop / 20);
      const to = Math.ceil((area.scrollTop + area.clientHeight) / 20);
      const reportFrom = Math.floor(report.scrollTop / 17);
      const reportTo = Math.ceil((report.scrollTop + report.clientHeight) / 17);
      const numbers = (selector, attribute) => [...document.querySelectorAll(selector)]
        .map((element) => Number(element.getAttribute(attribute))).sort((a, b) => a - b);
      return {
        from, to, reportFrom, reportTo, reportCount: Math.round(parseFloat(report.firstElementChild.style.height) / 17),
        source: numbers('#source-view .src-line', 'data-line'),
        numbers: numbers('#line-numbers .line-number', 'data-number'),
        report: numbers('#report .report-line', 'data-line'),
        texts: [...document.querySelectorAll('#source-view .src-line')].map((row) => [Number(row.dataset.line), row.textContent]),
      };
    });
    const count = lines.length;
    const expected = [];
    for (let j = Math.max(0, got.from - 10); j < Math.min(count, got.to + 10); ++j) expected.push(j);
    check(JSON.stringify(got.source) === JSON.stringify(expected), name,
      `${when}: the in-place lines built are ${got.source[0]}…${got.source[got.source.length - 1]} (${got.source.length}) for those in sight ${got.from}…${got.to - 1}`);
    check(JSON.stringify(got.numbers) === JSON.stringify(expected.map((j) => j + 1)), name,
      `${when}: the line numbers built are ${got.numbers[0]}…${got.numbers[got.numbers.length - 1]} (${got.numbers.length})`);
    check(got.report[0] === Math.max(0, got.reportFrom - 10) &&
      got.report.length === Math.min(got.reportCount, got.reportTo + 10) - got.report[0], name,
      `${when}: the report lines built are ${got.report[0]}…${got.report[got.report.length - 1]} for those in sight ${got.reportFrom}…${got.reportTo - 1}`);
    const wrong = got.texts.filter(([j, text]) => text !== lines[j]).map(([j]) => j);
    check(wrong.length === 0, name, `${when}: in-place lines ${JSON.stringify(wrong.slice(0, 5))} are not the text area's`);
    return got;
  };
  await around('after a paste');
  await page.keyboard.type('q');
  lines[lines.length - 1] += 'q';
  view = await shownAfter(page, view, { full: false });
  const got = await around('after a keystroke');
  // The lines built above those in sight, scrolled into sight, against the
  // same lines built afresh (scrolled away and back).
  const kept = await page.evaluate(async (from) => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const area = document.getElementById('program');
    const rows = () => [...document.querySelectorAll('#source-view .src-line')]
      .filter((row) => Number(row.dataset.line) >= from - 10 && Number(row.dataset.line) < from)
      .sort((a, b) => a.dataset.line - b.dataset.line);
    const before = rows();
    area.scrollTop -= 200;
    await frame();
    const still = rows().every((row, n) => row === before[n]);
    const html = rows().map((row) => row.outerHTML);
    area.scrollTop = 0;
    await frame();
    area.scrollTop = (from - 10) * 20;
    await frame();
    const afresh = rows().map((row) => row.outerHTML);
    return { still, count: before.length, same: JSON.stringify(html) === JSON.stringify(afresh) };
  }, got.from);
  check(kept.count === 10 && kept.still, name, `the ${kept.count} lines built above those in sight were not kept when scrolled into sight`);
  check(kept.same, name, 'the lines built above those in sight differ from the same lines built afresh');
  // Pasted over the whole program, the text area staying where it is: the
  // lines around those in sight are all made again, by the page once idle.
  const other = lines.map((line, j) => (j < lines.length - 2 ? line.replace(/total/g, 'tot') : line)).join('\n');
  await page.evaluate(() => {
    const area = document.getElementById('program');
    area.focus();
    area.select();
  });
  await paste(page, other);
  lines.splice(0, lines.length, ...other.split('\n'));
  view = await shownAfter(page, view, { full: false });
  await around('after a paste over the whole program');
  results.push(`${name}: ${got.source.length} in-place lines built around ${got.to - got.from} in sight, after pastes and a keystroke`);
}

// The page benchmark: every run printed, nothing asserted. A paste into
// the focused text area (replacing its text, as a user's select-all and
// paste does) until its colours and report are shown, and a keystroke
// at the end of a 1,000-line program until the page is shown.
{
  // Each run's time in ms, or "over N s" for one that did not end in the
  // time given.
  async function pasteTimes(text, runs, timeout = 60000) {
    const times = [];
    await page.goto('about:blank');
    await page.goto(pageUrl + '#');
    let view = await shown(page, 1, { full: false });
    for (let k = 0; k < runs; ++k) {
      await page.evaluate(() => document.getElementById('program').select());
      try {
        await paste(page, text + (k % 2 ? 'z' : ''), timeout);
        view = await shownAfter(page, view, { full: false });
      } catch (error) {
        if (error.name !== 'TimeoutError') throw error;
        times.push(`over ${timeout / 1000} s`);
        break;
      }
      times.push(await page.evaluate(() => Number(document.body.dataset.shownAt) - window.pastedAt));
    }
    return { times, view };
  }
  const runs = (times) => times.map((t) => (typeof t === 'number' ? t.toFixed(0) : t)).join(', ');
  const ten = await pasteTimes(programOf(10000), 4);
  compareWithConsole('10,000 lines pasted', ten.view);
  results.push(`paste of 10,000 lines (${programOf(10000).length} bytes) to colours and report, ms: ${runs(ten.times)}`);
  let big = programOf(10000);
  while (big.length < 2000000) big += big;
  big = big.slice(0, big.lastIndexOf('\n', 2000000) + 1);
  const two = await pasteTimes(big, 3);
  results.push(`paste of 2 MB (${big.split('\n').length - 1} lines) to colours and report, ms: ${runs(two.times)}`);
  let short = '';
  for (let i = 0; short.length < 2000000; ++i) short += `x=${i};\n`;
  const many = await pasteTimes(short, 1, 120000);
  results.push(`paste of 2 MB of short lines (${short.split('\n').length - 1} lines) to colours and report, ms: ${runs(many.times)}`);

  await page.goto('about:blank');
  await page.goto(pageUrl + fragmentOf(Buffer.from(programOf(1000))));
  let view = await shown(page, 1, { full: false });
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
    view = await shownAfter(page, view, { full: false });
    keystrokes.push(Number(view.shownAt) - await page.evaluate(() => window.keyDownAt));
  }
  compareWithConsole('1,000 lines after typing', await shown(page, view.generation));
  results.push(`keystroke to page shown, 1,000 lines, ms: ${runs(keystrokes)}`);
}

// Screenshots of a program with every kind of line, at a desktop's width
// and a phone's.
if (options.screenshot) {
  const program = 'X1=if(x  <=y) X1=X1-2;\nif(a<=b) x==x\nwhile (X1== (X2-4) )X2 = X1 % a; //test\n' +
    'function f(a, b) { display("sum:", a + b); return a != b; }\n' +
    '_tmp = x_1 + 1.2.3;\n';
  for (const [width, height, file] of [[1100, 760, options.screenshot],
    [390, 1100, options.screenshot.replace(/\.png$/, '-phone.png')]]) {
    await page.setViewport({ width, height });
    await page.goto('about:blank');
    await page.goto(pageUrl + fragmentOf(Buffer.from(program)));
    await shown(page);
    await page.focus('#program');
    await page.evaluate(() => document.getElementById('program').setSelectionRange(3, 3));
    await page.waitForFunction(() => document.getElementById('caret').textContent.includes('KEYWORD'), { timeout: 5000 });
    await page.screenshot({ path: file });
    results.push(`screenshot: ${file}`);
  }
}

await browser.close();
fs.rmSync(userDataDir, { recursive: true, force: true });

const page0 = pageUrl;
const foreign = requested.filter((url) => url !== 'about:blank' && !url.startsWith(page0));
check(foreign.length === 0, 'nothing fetched', `the page asked for ${JSON.stringify([...new Set(foreign)])}`);
check(pageErrors.length === 0, 'page errors', JSON.stringify(pageErrors));
const size = fs.statSync(options.page).size;
results.push(`page: ${size} bytes, ${requested.filter((url) => url.startsWith(page0)).length} loads of the page, nothing else fetched`);

if (failures.length > 0) {
  for (const failure of failures) console.log(`FAILED ${failure}`);
  process.exit(1);
}
console.log(`all ${cases.length + 2} cases agree with the console program`);
