// SPDX-License-Identifier: MIT
// playground.js - the playground page: the program in the text area and in
// the page's address, its analysis by the library (compiled to WebAssembly,
// called through binding.cpp), the report as the console program writes it
// and the tokens coloured by category.
//
// After each analysis the body's data-generation goes up by one,
// data-shown-at holds the time it was shown (performance.now()),
// data-analysed-in the milliseconds from the edit to then and
// data-worked-for those spent in the analysis and the page's changes, for
// the browser test.
'use strict';

(async function playground() {
  const programArea = document.getElementById('program');
  const reportArea = document.getElementById('report');
  const tokenArea = document.getElementById('tokens');
  const legendArea = document.getElementById('legend');
  const ignoredNote = document.getElementById('ignored');
  const statusLine = document.getElementById('status');

  const lexer = await createLexerModule();
  const encoder = new TextEncoder();
  // Not fatal: bytes that are no UTF-8 show as U+FFFD.
  const decoder = new TextDecoder('utf-8');
  const REPORT = 0;
  const TOKEN_VIEW = 1;
  const LABELS = 2;

  // Text which of the binding's last analysis, as bytes.
  function textBytes(which) {
    const start = lexer._lexerText(which) >>> 0;
    return lexer.HEAPU8.subarray(start, start + (lexer._lexerTextSize(which) >>> 0));
  }

  // Analyses program text; returns the report, the token view's records
  // of each line ("LABEL\tTOKEN\n" per token, "" for a line without
  // tokens), and whether text goes on after the line ".".
  function analyse(text) {
    const bytes = encoder.encode(text);
    const at = lexer._lexerInput(bytes.length) >>> 0;
    // Read HEAPU8 only now: the call may have grown the memory.
    lexer.HEAPU8.set(bytes, at);
    lexer._lexerAnalyse();
    const view = decoder.decode(textBytes(TOKEN_VIEW));
    const lines = [];
    for (let start = 0; start < view.length;) {
      let end = start;
      while (view[end] !== '\n') end = view.indexOf('\n', end) + 1;
      lines.push(view.slice(start, end));
      start = end + 1;
    }
    return {
      report: decoder.decode(textBytes(REPORT)),
      lines,
      ignoresRest: (lexer._lexerProgramEnd() >>> 0) < bytes.length,
    };
  }

  // The fragment: "#" and the program's UTF-8 bytes, percent-encoded as
  // encodeURIComponent does. That throws on a lone surrogate, which then
  // becomes U+FFFD; decoding takes any fragment, however it was written.
  function fragmentOf(text) {
    try {
      return encodeURIComponent(text);
    } catch {
      let fragment = '';
      for (const byte of encoder.encode(text)) {
        const c = String.fromCharCode(byte);
        fragment += /[A-Za-z0-9\-_.!~*'()]/.test(c)
          ? c
          : '%' + byte.toString(16).toUpperCase().padStart(2, '0');
      }
      return fragment;
    }
  }
  function textOf(fragment) {
    const bytes = [];
    for (let i = 0; i < fragment.length; ++i) {
      const hex = fragment.slice(i + 1, i + 3);
      if (fragment[i] === '%' && /^[0-9A-Fa-f]{2}$/.test(hex)) {
        bytes.push(parseInt(hex, 16));
        i += 2;
      } else {
        const point = fragment.codePointAt(i);
        if (point > 0xffff) ++i;
        bytes.push(...encoder.encode(String.fromCodePoint(point)));
      }
    }
    return decoder.decode(new Uint8Array(bytes));
  }

  // The legend, and a colour for each label by its place in it.
  const labels = decoder.decode(textBytes(LABELS)).split('\n').slice(0, -1);
  const colours = document.createElement('style');
  colours.textContent = labels
    .map((label, code) => {
      const hue = Math.round((code * 7 * 360) / labels.length) % 360;
      return `.token[data-category="${label}"] { background: hsl(${hue} 80% 88%); border-color: hsl(${hue} 45% 62%); }`;
    })
    .join('\n');
  document.head.append(colours);
  const escapes = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };
  function escaped(text) {
    return text.replace(/[&<>"]/g, (c) => escapes[c]);
  }
  const unknownLabel = labels[labels.length - 1];
  // A token as HTML: coloured by its category, and marked when the console
  // program writes a notice for it. (A title on every token would make a
  // long program's view half as slow again to build.)
  function tokenHtml(label, text) {
    if (label === unknownLabel) {
      return `<span class="token notice" data-category="${escaped(label)}" ` +
        `title="${escaped(`${label}: the console program writes [${text}]`)}">${escaped(text)}</span>`;
    }
    return `<span class="token" data-category="${escaped(label)}">${escaped(text)}</span>`;
  }
  legendArea.innerHTML = labels.map((label) => `<li>${tokenHtml(label, label)}</li>`).join('');

  // One line of the token view, from its records: its tokens as HTML and
  // the numbers of its tokens and notices. The rows of the last analysis
  // are kept by their records, so that an edit builds only the rows it
  // changed.
  let rowCache = new Map();
  function rowOf(records) {
    let row = rowCache.get(records);
    if (row === undefined) {
      const tokens = records === '' ? [] : records.slice(0, -1).split('\n').map((record) => {
        const tab = record.indexOf('\t');
        return { label: record.slice(0, tab), text: record.slice(tab + 1) };
      });
      row = {
        html: '<div class="tokens">' +
          (tokens.length === 0
            ? '<span class="none">no tokens</span>'
            : tokens.map(({ label, text }) => tokenHtml(label, text)).join('')) +
          '</div>',
        tokens: tokens.length,
        notices: tokens.filter(({ label }) => label === unknownLabel).length,
      };
    }
    return row;
  }

  // What is shown, kept to change only what an edit changes: the token
  // view's rows by their HTML, and the report's blocks by their text.
  let shownRows = [];
  let shownBlocks = [];

  // The token view: one row per line, "Line i" and the line's tokens. The
  // rows before and after the edited ones stay as they are. Returns the
  // numbers of tokens and of notices.
  function showTokens(lines) {
    const nextCache = new Map();
    let tokenCount = 0;
    let noticeCount = 0;
    const rows = lines.map((records) => {
      const row = rowOf(records);
      nextCache.set(records, row);
      tokenCount += row.tokens;
      noticeCount += row.notices;
      return row.html;
    });
    rowCache = nextCache;
    let same = 0;
    while (same < rows.length && same < shownRows.length && rows[same] === shownRows[same]) ++same;
    let sameAtEnd = 0;
    while (sameAtEnd < rows.length - same && sameAtEnd < shownRows.length - same &&
           rows[rows.length - 1 - sameAtEnd] === shownRows[shownRows.length - 1 - sameAtEnd]) {
      ++sameAtEnd;
    }
    const elements = tokenArea.children;
    for (let i = shownRows.length - sameAtEnd - 1; i >= same; --i) elements[i].remove();
    const html = rows.slice(same, rows.length - sameAtEnd)
      .map((row) => `<div class="row"><span class="line"></span>${row}</div>`).join('');
    if (same < elements.length) elements[same].insertAdjacentHTML('beforebegin', html);
    else tokenArea.insertAdjacentHTML('beforeend', html);
    // Numbered from the first new row, to the end when rows came or went.
    const numberedTo = rows.length === shownRows.length ? rows.length - sameAtEnd : rows.length;
    for (let i = same; i < numberedTo; ++i) {
      elements[i].firstChild.textContent = `Line ${i}`;
      elements[i].lastChild.dataset.line = String(i);
    }
    shownRows = rows;
    return { tokenCount, noticeCount };
  }

  // The report, in blocks of 200 whole lines, which the page lays out only
  // when they come into sight; the text of #report is the report all the
  // same.
  function showReport(report) {
    const blocks = [];
    for (let start = 0; start < report.length;) {
      let end = start;
      for (let n = 0; n < 200 && end < report.length; ++n) {
        const lineFeed = report.indexOf('\n', end);
        end = lineFeed === -1 ? report.length : lineFeed + 1;
      }
      blocks.push(report.slice(start, end));
      start = end;
    }
    const elements = reportArea.children;
    while (elements.length > blocks.length) elements[elements.length - 1].remove();
    blocks.forEach((block, i) => {
      if (i >= elements.length) reportArea.append(document.createElement('div'));
      if (block !== shownBlocks[i]) elements[i].textContent = block;
    });
    shownBlocks = blocks;
  }

  let generation = 0;
  let lastCost = 0;
  // Shows the analysis of the text area's program; editedAt is when the
  // edit that asked for it was made.
  function show(editedAt) {
    const started = performance.now();
    const { report, lines, ignoresRest } = analyse(programArea.value);
    showReport(report);
    const { tokenCount, noticeCount } = showTokens(lines);
    ignoredNote.hidden = !ignoresRest;
    statusLine.textContent =
      `${lines.length} ${lines.length === 1 ? 'line' : 'lines'}, ` +
      `${tokenCount} ${tokenCount === 1 ? 'token' : 'tokens'}, ` +
      `${noticeCount} unrecognised`;
    lastCost = performance.now() - started;
    // Counted as shown once the browser has laid the page out and is about
    // to paint it.
    requestAnimationFrame(() => {
      const now = performance.now();
      // The address follows the program, once the analysis is shown.
      history.replaceState(null, '', '#' + fragmentOf(programArea.value));
      document.body.dataset.shownAt = now.toFixed(1);
      document.body.dataset.analysedIn = (now - editedAt).toFixed(1);
      document.body.dataset.workedFor = lastCost.toFixed(1);
      document.body.dataset.generation = String(++generation);
    });
  }

  // Edits are analysed once per frame, however many arrive in it. When the
  // last analysis took longer than 100 ms (a program of many
  // thousand lines), the next waits for a pause in the typing instead, so
  // that the keystrokes themselves stay quick.
  let pendingSince = null;
  let pause = null;
  function analyseEdits() {
    if (pendingSince === null) return;
    const since = pendingSince;
    pendingSince = null;
    show(since);
  }
  function edited() {
    if (lastCost > 100) {
      pendingSince ??= performance.now();
      clearTimeout(pause);
      pause = setTimeout(analyseEdits, 300);
    } else if (pendingSince === null) {
      pendingSince = performance.now();
      requestAnimationFrame(analyseEdits);
    }
  }

  // A link with a fragment opens its program, the empty one included; the
  // page opened without one shows an example.
  function programFromAddress() {
    if (location.href.includes('#')) return textOf(location.hash.slice(1));
    return 'X1=if(x  <=y) X1=X1-2;\nif(a<=b) x==x\nwhile (X1== (X2-4) )X2 = X1 % a; //test\n';
  }

  programArea.value = programFromAddress();
  programArea.addEventListener('input', edited);
  window.addEventListener('hashchange', () => {
    const text = programFromAddress();
    if (text !== programArea.value) {
      programArea.value = text;
      show(performance.now());
    }
  });
  show(performance.now());
})().catch((error) => {
  document.getElementById('status').textContent = `The lexer could not be started: ${error}`;
  throw error;
});
