// SPDX-License-Identifier: MIT
// playground.js - the playground page: the program in the text area and in
// the page's address, its analysis by the library (compiled to WebAssembly,
// called through binding.cpp), the program coloured in place by category,
// the report as the console program writes it and the tokens by line.
// Each of the three views builds only the lines in sight.
//
// After each analysis the body's data-generation goes up by one,
// data-shown-at holds the time it was shown (performance.now()),
// data-analysed-in the milliseconds from the edit to then and
// data-worked-for those spent in the analysis and the page's changes
// (data-phases: in the analysis, the caret's line, the report, the
// in-place view and the token view); once
// the address holds the program shown, data-linked is that generation.
// The browser test reads them.
'use strict';

(async function playground() {
  const programArea = document.getElementById('program');
  const sourceView = document.getElementById('source-view');
  const sourceLayer = sourceView.firstElementChild;
  const reportArea = document.getElementById('report');
  const reportSizer = reportArea.firstElementChild;
  const tokenArea = document.getElementById('tokens');
  const tokenSizer = tokenArea.firstElementChild;
  const legendArea = document.getElementById('legend');
  const ignoredNote = document.getElementById('ignored');
  const linkNote = document.getElementById('link-note');
  const statusLine = document.getElementById('status');
  const caretLine = document.getElementById('caret');
  const tip = document.getElementById('tip');

  const lexer = await createLexerModule();
  const encoder = new TextEncoder();
  // Not fatal: bytes that are no UTF-8 show as U+FFFD.
  const decoder = new TextDecoder('utf-8');
  const REPORT = 0;
  const TOKEN_VIEW = 1;
  const LABELS = 2;
  const INPUT_LINES = 3;
  // The heights of a line of the program and of a row of the token view,
  // in pixels, as page.html gives them.
  const LINE_HEIGHT = 20;
  const ROW_HEIGHT = 28;
  // Views of at most this many lines are built whole; longer ones only
  // around what is in sight, this many lines before and after it.
  const BUILT_WHOLE = 200;
  const MARGIN = 20;
  // The longest address a browser is sure to open (Chromium's limit is
  // 2 MiB).
  const LONGEST_ADDRESS = 2000000;

  // Text which of the binding's last analysis, as bytes.
  function textBytes(which) {
    const start = lexer._lexerText(which) >>> 0;
    return lexer.HEAPU8.subarray(start, start + (lexer._lexerTextSize(which) >>> 0));
  }

  // Analyses program text: the report, each program line's token records
  // ("CODE\tCOLUMN\tLENGTH\tTOKEN\n" per token, "" for a line without
  // tokens), the program line of each text line (-1 for none), the counts,
  // and whether text goes on after the line ".".
  function analyse(text) {
    const bytes = encoder.encode(text);
    const at = lexer._lexerInput(bytes.length) >>> 0;
    // Read HEAPU8 only now: the call may have grown the memory.
    lexer.HEAPU8.set(bytes, at);
    lexer._lexerAnalyse();
    const view = decoder.decode(textBytes(TOKEN_VIEW));
    const records = [];
    for (let start = 0; start < view.length;) {
      let end = start;
      while (view[end] !== '\n') end = view.indexOf('\n', end) + 1;
      records.push(view.slice(start, end));
      start = end + 1;
    }
    const lines = text.split('\n');
    const programLineOf = new Int32Array(lines.length).fill(-1);
    const inputLines = decoder.decode(textBytes(INPUT_LINES)).split('\n');
    for (let k = 0; k + 1 < inputLines.length; ++k) programLineOf[Number(inputLines[k])] = k;
    return {
      text,
      lines,
      programLineOf,
      records,
      parsed: new Array(records.length),
      report: decoder.decode(textBytes(REPORT)),
      tokenCount: lexer._lexerCount(0) >>> 0,
      noticeCount: lexer._lexerCount(1) >>> 0,
      ignoresRest: (lexer._lexerProgramEnd() >>> 0) < bytes.length,
    };
  }

  // The tokens of program line k of an analysis: code, column and length
  // (in bytes of the line's UTF-8) and text.
  function tokensOf(analysis, k) {
    let tokens = analysis.parsed[k];
    if (tokens === undefined) {
      tokens = [];
      const records = analysis.records[k];
      if (records !== '') {
        for (const record of records.slice(0, -1).split('\n')) {
          const a = record.indexOf('\t');
          const b = record.indexOf('\t', a + 1);
          const c = record.indexOf('\t', b + 1);
          tokens.push({
            code: Number(record.slice(0, a)),
            column: Number(record.slice(a + 1, b)),
            length: Number(record.slice(b + 1, c)),
            text: record.slice(c + 1),
          });
        }
      }
      analysis.parsed[k] = tokens;
    }
    return tokens;
  }

  // For a line that is not all ASCII, the index in the line's string of
  // each byte offset of its UTF-8: of the character that starts there, or
  // of the next one when the offset is inside a character; null for an
  // ASCII line, whose offsets are its indexes.
  function indexesOfBytes(line) {
    if (!/[^\x00-\x7f]/.test(line)) return null;
    const at = [];
    for (let i = 0; i < line.length;) {
      const point = line.codePointAt(i);
      const units = point > 0xffff ? 2 : 1;
      // A lone surrogate is written as U+FFFD, three bytes.
      const bytes = point < 0x80 ? 1 : point < 0x800 ? 2 : point > 0xffff ? 4 : 3;
      at.push(i);
      for (let q = 1; q < bytes; ++q) at.push(i + units);
      i += units;
    }
    at.push(line.length);
    return at;
  }
  function byteOffsetOf(line, index) {
    return /[^\x00-\x7f]/.test(line) ? encoder.encode(line.slice(0, index)).length : index;
  }

  // Text as HTML: escaped, and each bidirectional control in an element
  // that isolates it and shows its name.
  const bidiNames = {
    '\u202a': 'LRE', '\u202b': 'RLE', '\u202c': 'PDF', '\u202d': 'LRO', '\u202e': 'RLO',
    '\u2066': 'LRI', '\u2067': 'RLI', '\u2068': 'FSI', '\u2069': 'PDI',
  };
  const escapes = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };
  // The HTML parser reads a NUL as U+FFFD: a NUL is an empty element that
  // showRows fills once the HTML is parsed.
  const special = /[&<>"\0\u202a-\u202e\u2066-\u2069]/g;
  function html(text) {
    return text.replace(special, (c) => escapes[c] ?? (c === '\0' ? '<span class="nul"></span>' :
      `<span class="bidi" data-mark="${bidiNames[c]}" title="${bidiNames[c]}, U+${c.codePointAt(0).toString(16).toUpperCase()}">${c}</span>`));
  }
  // A view's rows i from first to last, each an element: a row whose key
  // is the one it was built with stays as it is, the others are built
  // anew. Rows are placed by their style, so their order in the view does
  // not matter.
  function showRows(rows, container, first, last, keyOf, htmlOf) {
    for (const [i, row] of rows) {
      if (i < first || i >= last || row.key !== keyOf(i)) {
        row.element.remove();
        rows.delete(i);
      }
    }
    let out = '';
    const added = [];
    for (let i = first; i < last; ++i) {
      if (!rows.has(i)) {
        out += htmlOf(i);
        added.push(i);
      }
    }
    if (added.length === 0) return;
    const template = document.createElement('template');
    template.innerHTML = out;
    if (out.includes('class="nul"')) {
      for (const nul of template.content.querySelectorAll('.nul')) nul.textContent = '\0';
    }
    const elements = [...template.content.children];
    added.forEach((i, n) => rows.set(i, { key: keyOf(i), element: elements[n] }));
    container.append(template.content);
  }

  const labels = decoder.decode(textBytes(LABELS)).split('\n').slice(0, -1);
  const UNKNOWN = labels.length - 1;
  const groups = ['kw', '', 'op', 'op', 'op', 'op', 'lit', 'lit', 'punct', 'punct', 'punct',
    'punct', 'punct', 'punct', 'punct', 'comment', 'notice'];
  const classes = labels.map((label, code) => `token ${groups[code] ?? ''}`.trim());
  const colours = document.createElement('style');
  colours.textContent = labels
    .map((label, code) => {
      const hue = Math.round((code * 7 * 360) / labels.length) % 360;
      return `.token[data-category="${label}"] { background: hsl(${hue} 80% 88%); }`;
    })
    .join('\n');
  document.head.append(colours);
  const labelHtml = labels.map(html);
  // A token of the token view, which names it by its label and text.
  function tokenItem(code, text) {
    return `<li class="${classes[code]}" data-category="${labelHtml[code]}" title="${labelHtml[code]}" ` +
      `aria-label="${labelHtml[code]} ${escapeAttribute(text)}">${html(text)}</li>`;
  }
  function escapeAttribute(text) {
    return text.replace(/[&<>"]/g, (c) => escapes[c]);
  }
  legendArea.innerHTML = labels.map((label, code) =>
    `<li class="${classes[code]}" data-category="${labelHtml[code]}">${labelHtml[code]}</li>`).join('');

  let shown = null;  // the analysis shown
  let current = { text: '', lines: [''] };  // the text area's lines
  function currentLines() {
    const text = programArea.value;
    if (text !== current.text) current = { text, lines: text.split('\n') };
    return current.lines;
  }
  let caret = { line: -1, token: -1 };

  // The lines in sight of a view scrolled to top, clientHeight high, of
  // count lines of height each: the first and the one after the last to
  // build.
  function linesInSight(top, height, lineHeight, count) {
    if (count <= BUILT_WHOLE) return [0, count];
    const first = Math.max(0, Math.floor(top / lineHeight) - MARGIN);
    return [first, Math.min(count, Math.ceil((top + height) / lineHeight) + MARGIN)];
  }

  // The program coloured in place: the text area's lines in sight, each
  // coloured when it is the line the shown analysis read (an edit not yet
  // analysed shows its lines plain).
  let sourceBuilt = null;
  function programLineAt(j, line) {
    return shown !== null && shown.lines[j] === line ? shown.programLineOf[j] : -1;
  }
  function sourceLineKey(j, line) {
    const k = programLineAt(j, line);
    return k < 0 ? `-\u0001${line}` : `${shown.records[k]}\u0001${line}\u0001${caret.line === j ? caret.token : -1}`;
  }
  const sourceRows = new Map();
  function sourceLineHtml(j, line) {
    const k = programLineAt(j, line);
    let out = `<div class="src-line${k < 0 ? ' plain' : ''}" data-line="${j}" style="top:${j * LINE_HEIGHT}px">`;
    if (k < 0) return out + html(line) + '</div>';
    const at = indexesOfBytes(line);
    const indexOf = (byte) => (at === null ? Math.min(byte, line.length) : at[byte] ?? line.length);
    let done = 0;
    tokensOf(shown, k).forEach((token, i) => {
      if (token.length === 0) return;
      const start = Math.max(done, indexOf(token.column));
      const end = indexOf(token.column + token.length);
      if (end <= start) return;
      const label = labelHtml[token.code];
      out += html(line.slice(done, start)) +
        `<span class="${classes[token.code]}${caret.line === j && caret.token === i ? ' current' : ''}" ` +
        `data-category="${label}" data-column="${token.column}" title="${label}" ` +
        `aria-label="${label} ${escapeAttribute(token.text)}">${html(line.slice(start, end))}</span>`;
      done = end;
    });
    return out + html(line.slice(done)) + '</div>';
  }
  // Where each view is scrolled to, and its height: read at once, before
  // the page changes anything, so that the browser lays the page out once.
  function sightOf(element) {
    return { top: element.scrollTop, left: element.scrollLeft, height: element.clientHeight };
  }
  function showSource(rebuild, sight = sightOf(programArea)) {
    const lines = currentLines();
    sourceLayer.style.transform = `translate(${-sight.left}px, ${-sight.top}px)`;
    const [first, last] = linesInSight(sight.top, sight.height, LINE_HEIGHT, lines.length);
    const key = `${first} ${last}`;
    if (!rebuild && sourceBuilt === key) return;
    sourceBuilt = key;
    showRows(sourceRows, sourceLayer, first, last, (j) => sourceLineKey(j, lines[j]), (j) => sourceLineHtml(j, lines[j]));
  }

  // The token view: one row per program line, "Line k" and its tokens,
  // built for the rows in sight.
  let tokensBuilt = null;
  const tokenRows = new Map();
  function showTokens(rebuild, sight = sightOf(tokenArea)) {
    const count = shown === null ? 0 : shown.records.length;
    const [first, last] = linesInSight(sight.top, sight.height, ROW_HEIGHT, count);
    const key = `${first} ${last}`;
    if (!rebuild && tokensBuilt === key) return;
    tokensBuilt = key;
    tokenSizer.style.height = `${count * ROW_HEIGHT}px`;
    showRows(tokenRows, tokenSizer, first, last, (k) => shown.records[k], (k) => {
      const tokens = tokensOf(shown, k);
      return `<div class="row" style="top:${k * ROW_HEIGHT}px"><span class="line">Line ${k}</span>` +
        `<ul class="tokens" data-line="${k}">` +
        (tokens.length === 0
          ? '<li class="none">no tokens</li>'
          : tokens.map((token) => tokenItem(token.code, token.text)).join('')) +
        '</ul></div>';
    });
  }

  // The report, one element per line, built for the lines in sight; its
  // whole text is the property fullText of #report.
  const REPORT_LINE_HEIGHT = 17;
  let reportStarts = new Int32Array(1);
  let reportBuilt = null;
  const reportRows = new Map();
  function showReport(rebuild, sight = sightOf(reportArea)) {
    const report = shown === null ? '' : shown.report;
    if (rebuild) {
      const starts = [0];
      for (let at = report.indexOf('\n'); at !== -1; at = report.indexOf('\n', at + 1)) starts.push(at + 1);
      // The report ends with a line feed: no line follows the last.
      if (starts[starts.length - 1] === report.length) starts.pop();
      reportStarts = Int32Array.from(starts);
      reportArea.fullText = report;
      reportSizer.style.height = `${reportStarts.length * REPORT_LINE_HEIGHT}px`;
    }
    const count = report === '' ? 0 : reportStarts.length;
    const [first, last] = linesInSight(sight.top, sight.height, REPORT_LINE_HEIGHT, count);
    const key = `${first} ${last}`;
    if (!rebuild && reportBuilt === key) return;
    reportBuilt = key;
    const lineOf = (i) => report.slice(reportStarts[i],
      i + 1 < count ? reportStarts[i + 1] - 1 : report.endsWith('\n') ? report.length - 1 : report.length);
    showRows(reportRows, reportSizer, first, last, lineOf, (i) =>
      `<div class="report-line" data-line="${i}" style="top:${i * REPORT_LINE_HEIGHT}px">${html(lineOf(i))}</div>`);
  }

  // Where the caret is: its line and column, and the token it is in or
  // just after, whose category is said and which is outlined in place.
  function showCaret() {
    let next = { line: -1, token: -1 };
    let text = '';
    if (shown !== null && shown.text === programArea.value) {
      const offset = programArea.selectionDirection === 'backward' ? programArea.selectionStart : programArea.selectionEnd;
      let j = 0;
      for (let start = 0; ; ++j) {
        const end = start + shown.lines[j].length;
        if (offset <= end || j + 1 === shown.lines.length) {
          const line = shown.lines[j];
          const column = byteOffsetOf(line, offset - start);
          const k = shown.programLineOf[j];
          text = `Line ${j + 1}, byte ${column}`;
          if (k < 0) {
            text += line === '' ? ': an empty line, not part of the program' : ': not part of the program';
            break;
          }
          const tokens = tokensOf(shown, k);
          let i = tokens.findIndex((t) => t.length > 0 && t.column <= column && column < t.column + t.length);
          if (i === -1) i = tokens.findIndex((t) => t.length > 0 && t.column + t.length === column);
          text += ` (program line ${k})`;
          if (i !== -1) {
            next = { line: j, token: i };
            text += `: ${labels[tokens[i].code]} ${tokens[i].text}`;
          }
          break;
        }
        start = end + 1;
      }
    }
    if (caretLine.textContent !== text) caretLine.textContent = text;
    if (next.line === caret.line && next.token === caret.token) return false;
    caret = next;
    return true;
  }
  let caretPending = false;
  document.addEventListener('selectionchange', () => {
    if (document.activeElement !== programArea || caretPending) return;
    caretPending = true;
    requestAnimationFrame(() => {
      caretPending = false;
      if (showCaret()) showSource(true);
    });
  });

  // Pointing at a token of the program shows its category: the text area
  // lies over the view, so the token is found under the pointer.
  programArea.addEventListener('mousemove', (event) => {
    const token = document.elementsFromPoint(event.clientX, event.clientY)
      .find((element) => element.classList.contains('token') && sourceView.contains(element));
    if (token === undefined) {
      tip.hidden = true;
      return;
    }
    tip.textContent = `${token.dataset.category}: ${token.textContent}`;
    tip.style.left = `${Math.min(event.clientX + 12, innerWidth - tip.offsetWidth - 4)}px`;
    tip.style.top = `${event.clientY + 18}px`;
    tip.hidden = false;
  });
  programArea.addEventListener('mouseleave', () => { tip.hidden = true; });

  // The address: "#1:" and the program's UTF-8, compressed (raw deflate)
  // and in base64url. Links of the earlier form, "#" and the
  // percent-encoded UTF-8, still open.
  const LINK_MARK = '1:';
  async function fragmentOf(text) {
    const stream = new Blob([encoder.encode(text)]).stream().pipeThrough(new CompressionStream('deflate-raw'));
    const bytes = new Uint8Array(await new Response(stream).arrayBuffer());
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return LINK_MARK + btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }
  async function textOf(fragment) {
    if (fragment.startsWith(LINK_MARK)) {
      const binary = atob(fragment.slice(LINK_MARK.length).replace(/-/g, '+').replace(/_/g, '/'));
      const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
      const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
      return decoder.decode(await new Response(stream).arrayBuffer());
    }
    // The earlier form, however it was written: percent-encoded bytes and
    // characters as they are.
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
  // Puts the program of analysis generation g in the address, unless a
  // later one is shown by then or the address would be too long to open.
  async function link(text, g) {
    const fragment = await fragmentOf(text);
    if (g !== generation) return;
    const base = location.href.replace(/#.*$/s, '');
    if (base.length + 1 + fragment.length > LONGEST_ADDRESS) {
      history.replaceState(null, '', base);
      linkNote.textContent = `This program is too long for a link: it would be ${base.length + 1 + fragment.length} ` +
        `characters long, and a browser opens at most ${LONGEST_ADDRESS}. The address holds no program.`;
      linkNote.hidden = false;
    } else {
      history.replaceState(null, '', `${base}#${fragment}`);
      linkNote.hidden = true;
    }
    document.body.dataset.linked = String(g);
  }

  let generation = 0;
  let lastCost = 0;
  // Shows the analysis of the text area's program; editedAt is when the
  // edit that asked for it was made.
  function show(editedAt) {
    const started = performance.now();
    const phases = [];
    const phase = (work) => {
      const before = performance.now();
      work();
      phases.push((performance.now() - before).toFixed(1));
    };
    const sights = [programArea, reportArea, tokenArea].map(sightOf);
    phase(() => { shown = analyse(programArea.value); });
    phase(showCaret);
    phase(() => showReport(true, sights[1]));
    phase(() => showSource(true, sights[0]));
    phase(() => showTokens(true, sights[2]));
    ignoredNote.hidden = !shown.ignoresRest;
    const { records, tokenCount, noticeCount } = shown;
    statusLine.textContent =
      `${records.length} ${records.length === 1 ? 'line' : 'lines'}, ` +
      `${tokenCount} ${tokenCount === 1 ? 'token' : 'tokens'}, ` +
      `${noticeCount} unrecognised`;
    lastCost = performance.now() - started;
    document.body.dataset.phases = phases.join(' ');
    // Counted as shown once the browser has laid the page out and is about
    // to paint it.
    requestAnimationFrame(() => {
      const now = performance.now();
      document.body.dataset.shownAt = now.toFixed(1);
      document.body.dataset.analysedIn = (now - editedAt).toFixed(1);
      document.body.dataset.workedFor = lastCost.toFixed(1);
      document.body.dataset.generation = String(++generation);
      // The address follows the program, once the analysis is shown.
      link(shown.text, generation).catch((error) => {
        linkNote.textContent = `The program could not be put in the address: ${error}`;
        linkNote.hidden = false;
      });
    });
  }

  // Edits are analysed once per frame, however many arrive in it. When the
  // last analysis took longer than 100 ms (a program of many thousand
  // lines), a keystroke waits for a pause in the typing instead, so that
  // the keystrokes themselves stay quick; the lines in sight are shown
  // meanwhile, plain where they changed. A paste, a drop or any other
  // insertion of more than a few characters is analysed at once.
  let pendingSince = null;
  let pause = null;
  function analyseEdits() {
    clearTimeout(pause);
    if (pendingSince === null) return;
    const since = pendingSince;
    pendingSince = null;
    show(since);
  }
  function edited(event) {
    const large = /^insertFrom(Paste|Drop|Yank)/.test(event.inputType ?? '') || (event.data ?? '').length > 16;
    if (lastCost > 100 && !large) {
      pendingSince ??= performance.now();
      clearTimeout(pause);
      pause = setTimeout(analyseEdits, 300);
      showSource(true);
    } else if (pendingSince === null || large) {
      pendingSince ??= performance.now();
      clearTimeout(pause);
      requestAnimationFrame(analyseEdits);
    }
  }

  // A link with a fragment opens its program, the empty one included; the
  // page opened without one shows an example.
  async function programFromAddress() {
    if (!location.href.includes('#')) {
      return 'X1=if(x  <=y) X1=X1-2;\nif(a<=b) x==x\nwhile (X1== (X2-4) )X2 = X1 % a; //test\n';
    }
    try {
      return await textOf(location.hash.slice(1));
    } catch (error) {
      linkNote.textContent = `The program in this link could not be read (${error.message}); the page starts empty.`;
      linkNote.hidden = false;
      return '';
    }
  }

  programArea.addEventListener('input', edited);
  programArea.addEventListener('scroll', () => showSource(false));
  tokenArea.addEventListener('scroll', () => showTokens(false));
  reportArea.addEventListener('scroll', () => showReport(false));
  new ResizeObserver(() => {
    showSource(false);
    showTokens(false);
    showReport(false);
  }).observe(document.body);
  window.addEventListener('hashchange', async () => {
    const text = await programFromAddress();
    if (text !== programArea.value) {
      programArea.value = text;
      show(performance.now());
    }
  });
  programArea.value = await programFromAddress();
  show(performance.now());
})().catch((error) => {
  document.getElementById('status').textContent = `The lexer could not be started: ${error}`;
  throw error;
});
