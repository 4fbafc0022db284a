// SPDX-License-Identifier: MIT
// playground.js - the playground page: the program in the text area and in
// the page's address, its analysis by the library (compiled to WebAssembly,
// called through binding.cpp), the report as the console program writes it
// and the tokens coloured by category.
//
// After each analysis the body's data-generation goes up by one and
// data-analysed-in holds the milliseconds from the edit to the page shown,
// for the browser test.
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

  // Analyses program text; returns the report, the lines' tokens as
  // [{label, text}] per line, and whether text goes on after the line ".".
  function analyse(text) {
    const bytes = encoder.encode(text);
    const at = lexer._lexerInput(bytes.length) >>> 0;
    // Read HEAPU8 only now: the call may have grown the memory.
    lexer.HEAPU8.set(bytes, at);
    lexer._lexerAnalyse();
    const lines = [];
    let tokens = [];
    for (const record of decoder.decode(textBytes(TOKEN_VIEW)).split('\n').slice(0, -1)) {
      if (record === '') {
        lines.push(tokens);
        tokens = [];
      } else {
        const tab = record.indexOf('\t');
        tokens.push({ label: record.slice(0, tab), text: record.slice(tab + 1) });
      }
    }
    return {
      report: decoder.decode(textBytes(REPORT)),
      lines,
      ignoresRest: (lexer._lexerProgramEnd() >>> 0) < bytes.length,
    };
  }

  // The fragment: "#" and the program's UTF-8 bytes, percent-encoded but
  // for the characters that stand for themselves in encodeURIComponent.
  // Unlike encodeURIComponent this cannot throw (a lone surrogate becomes
  // U+FFFD), and decoding takes any fragment, however it was written.
  function fragmentOf(text) {
    let fragment = '';
    for (const byte of encoder.encode(text)) {
      const c = String.fromCharCode(byte);
      fragment += /[A-Za-z0-9\-_.!~*'()]/.test(c)
        ? c
        : '%' + byte.toString(16).toUpperCase().padStart(2, '0');
    }
    return fragment;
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
  function tokenElement(label, text) {
    const element = document.createElement('span');
    element.className = 'token';
    element.dataset.category = label;
    element.title = label;
    element.textContent = text;
    return element;
  }
  legendArea.replaceChildren(...labels.map((label) => {
    const item = document.createElement('li');
    item.append(tokenElement(label, label));
    return item;
  }));
  const unknownLabel = labels[labels.length - 1];

  let generation = 0;
  // Shows the analysis of the text area's program; editedAt is when the
  // edit that asked for it was made.
  function show(editedAt) {
    const { report, lines, ignoresRest } = analyse(programArea.value);
    reportArea.textContent = report;
    ignoredNote.hidden = !ignoresRest;
    const view = document.createDocumentFragment();
    let tokenCount = 0;
    let noticeCount = 0;
    lines.forEach((tokens, index) => {
      const lineName = document.createElement('span');
      lineName.className = 'line';
      lineName.textContent = `Line ${index}`;
      const tokenList = document.createElement('div');
      tokenList.className = 'tokens';
      tokenList.dataset.line = String(index);
      for (const { label, text } of tokens) {
        const element = tokenElement(label, text);
        if (label === unknownLabel) {
          element.classList.add('notice');
          element.title = `${label}: the console program writes [${text}]`;
          ++noticeCount;
        }
        tokenList.append(element);
      }
      if (tokens.length === 0) {
        const none = document.createElement('span');
        none.className = 'none';
        none.textContent = 'no tokens';
        tokenList.append(none);
      }
      tokenCount += tokens.length;
      view.append(lineName, tokenList);
    });
    tokenArea.replaceChildren(view);
    statusLine.textContent =
      `${lines.length} ${lines.length === 1 ? 'line' : 'lines'}, ` +
      `${tokenCount} ${tokenCount === 1 ? 'token' : 'tokens'}, ` +
      `${noticeCount} unrecognised`;
    // Counted as shown once the browser has laid the page out and is about
    // to paint it.
    requestAnimationFrame(() => {
      document.body.dataset.analysedIn = (performance.now() - editedAt).toFixed(1);
      document.body.dataset.generation = String(++generation);
    });
  }

  // Edits are analysed once per frame, however many arrive in it.
  let pendingSince = null;
  function edited() {
    if (pendingSince !== null) return;
    pendingSince = performance.now();
    requestAnimationFrame(() => {
      const since = pendingSince;
      pendingSince = null;
      history.replaceState(null, '', '#' + fragmentOf(programArea.value));
      show(since);
    });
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
