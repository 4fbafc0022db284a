// SPDX-License-Identifier: MIT
// playground.js - the playground page: the program in the text area and in
// the page's address, its analysis by the library (compiled to WebAssembly,
// called through binding.cpp), the program coloured in place by category,
// the report as the console program writes it and the tokens by line.
//
// The analysis is kept line by line: an edit rescans the lines it touched
// and nothing else, and the report is put together from the kept lines.
// Each of the three views builds only what is in sight, across a long line
// as well as down a long program.
//
// After each analysis the body's data-generation goes up by one,
// data-shown-at holds the time it was shown (performance.now()),
// data-analysed-in the milliseconds from the edit to then and
// data-worked-for those spent in the analysis and the page's changes
// (data-phases: in the analysis, the caret's line, the report, the
// in-place view, the token view, the rest of the page and the browser's
// layout of it all); once the address holds the program
// shown, data-linked is that generation. The browser test reads them.
'use strict';

(async function playground() {
  const programArea = document.getElementById('program');
  const sourceView = document.getElementById('source-view');
  const sourceLayer = sourceView.firstElementChild;
  const numberColumn = document.getElementById('line-numbers');
  const numberLayer = numberColumn.firstElementChild;
  const reportArea = document.getElementById('report');
  const reportSizer = reportArea.firstElementChild;
  const tokenArea = document.getElementById('tokens');
  const tokenSizer = tokenArea.firstElementChild;
  const legendArea = document.getElementById('legend');
  const ignoredNote = document.getElementById('ignored');
  const linkNote = document.getElementById('link-note');
  const readNote = document.getElementById('read-note');
  const failureNote = document.getElementById('failure');
  const sizeNote = document.getElementById('size-note');
  const statusLine = document.getElementById('status');
  const caretLine = document.getElementById('caret');
  const announcer = document.getElementById('announce');
  const tip = document.getElementById('tip');
  const problemList = document.getElementById('problems');
  const problemSummary = document.getElementById('problems-summary');
  const plainReport = document.getElementById('report-text');
  const plainDetails = document.getElementById('report-plain');

  const encoder = new TextEncoder();
  // Not fatal: bytes that are no UTF-8 show as U+FFFD.
  const decoder = new TextDecoder('utf-8');
  // The heights of a line of the program and of a row of the token view,
  // in pixels, as page.html gives them.
  const LINE_HEIGHT = 20;
  const ROW_HEIGHT = 28;
  const REPORT_LINE_HEIGHT = 17;
  // Views of at most this many lines are built whole; longer ones only
  // around what is in sight, this many lines before and after it.
  const BUILT_WHOLE = 200;
  const MARGIN = 10;
  const LONG_MARGIN = 4;
  // The digits the line numbers' column has room for at the least.
  const NUMBER_DIGITS = 6;
  // Lines longer than this many characters, and token rows of more than
  // this many tokens, are built only across what is in sight, with this
  // many characters (or tokens) on either side: a token row is rebuilt
  // each 400 px of scrolling sideways, less than its margin.
  const LONG_LINE = 2000;
  const LONG_ROW = 300;
  const SIDE_MARGIN = 120;
  const TOKEN_SIDE_MARGIN = 60;
  // The longest address a browser is sure to open (Chromium's limit is
  // 2 MiB), and the longest program a link may hold.
  const LONGEST_ADDRESS = 2000000;
  const LONGEST_LINKED_PROGRAM = 8 * 1024 * 1024;
  // The report is put whole into the plain-text view up to this size.
  const PLAIN_REPORT_LIMIT = 4 * 1024 * 1024;
  // Past this many characters of program the page says how it keeps a
  // large program usable.
  const LARGE_PROGRAM = 1000000;

  // The console dialogue's own lines around the analysis: the listing line
  // of each program line ("Line[", its index, "].", a tab, the line) and the
  // heading before the notices.
  const LISTING_START = 'Line[';
  const LISTING_END = '].\t';
  const HEADING_LINES = ['', 'Lexical analysis of the program line by line.', ''];
  const UNKNOWN = 16;

  // The library's module. Memory that runs out, or anything else that
  // stops it, leaves a module that cannot be called again: the next
  // analysis starts a new one.
  let lexer = await createLexerModule();
  let lexerBroken = false;
  let lexerStarting = null;
  // Starts a new module in place of a broken one; the edits made meanwhile
  // are analysed once it is ready.
  function freshLexer() {
    if (!lexerBroken || lexerStarting !== null) return;
    lexerStarting = createLexerModule().then((module) => {
      lexer = module;
      lexerBroken = false;
      lexerStarting = null;
      analyseEdits();
    }, (error) => {
      lexerStarting = null;
      failureNote.textContent = `The analysis could not be started again: ${error}. Reload the page.`;
      failureNote.hidden = false;
    });
  }
  function resultText(pointer) {
    const start = pointer >>> 0;
    return decoder.decode(lexer.HEAPU8.subarray(start, start + (lexer._lexerResultSize() >>> 0)));
  }
  function cString(pointer) {
    const start = pointer >>> 0;
    const heap = lexer.HEAPU8;
    let end = start;
    while (heap[end] !== 0) ++end;
    return decoder.decode(heap.subarray(start, end));
  }
  const labels = [];
  for (let code = 0; code <= UNKNOWN; ++code) labels.push(cString(lexer._lexerLabel(code)));
  // A report block's heading: the library's, the line's number between
  // the part before it and the part after it.
  const headingParts = (() => {
    const zero = resultText(lexer._lexerBlockHeading(0)).split('\n')[1];
    const one = resultText(lexer._lexerBlockHeading(1)).split('\n')[1];
    let p = 0;
    while (zero[p] === one[p]) ++p;
    return [zero.slice(0, p), zero.slice(p + 1)];
  })();
  const headingOf = (k) => headingParts[0] + k + headingParts[1];

  class AnalysisFailure extends Error {}

  // A scan the binding keeps: its arrays are read in place in the memory of
  // the module that made it, through views made again whenever that memory
  // has grown (growing it detaches the views made before). The scan is let
  // go once no record of the page's holds one of its lines.
  const ARRAY_TYPES = [Uint32Array, Uint32Array, Uint8Array, Uint32Array, Uint32Array, Uint32Array, Uint8Array,
    Uint32Array, Uint8Array, Uint32Array, Uint8Array, Uint32Array, Uint32Array];
  const ARRAY_NAMES = ['starts', 'lengths', 'categories', 'lineStarts', 'firstTokens', null, null,
    'noticeStarts', 'notices', 'reportStarts', 'reports', 'unknowns', 'totals'];
  class Scan {
    constructor(module, number) {
      this.module = module;
      this.number = number;
      this.buffer = null;
      this.arrays = null;
      this.records = 0;
    }
    view(which) {
      const { module } = this;
      if (this.buffer !== module.HEAPU8.buffer) {
        this.buffer = module.HEAPU8.buffer;
        this.arrays = ARRAY_TYPES.map((Type, n) => new Type(this.buffer, module._lexerArray(this.number, n) >>> 0,
          module._lexerArrayCount(this.number, n) >>> 0));
      }
      return this.arrays[which];
    }
    // One record fewer holds a line of this scan. A broken module is not
    // called again; its memory goes with it.
    drop() {
      if (--this.records === 0 && this.module === lexer && !lexerBroken) this.module._lexerRelease(this.number);
    }
  }
  ARRAY_NAMES.forEach((name, which) => {
    if (name !== null) Object.defineProperty(Scan.prototype, name, { get() { return this.view(which); } });
  });
  // The records from to to of records are no longer the page's.
  function dropRecords(records, from = 0, to = records.length) {
    for (let j = from; j < to; ++j) records[j].scan.drop();
  }

  // The analysis of some lines of the text area, one record per line: the
  // line, its tokens (start in bytes of the line's UTF-8, length and
  // category, in the scan's arrays from first to end), their texts, its
  // notices and its report block's token lines.
  let recordsMade = 0;
  // For the browser test: the next scan fails as the module fails when
  // it stops ('trap') or when its memory runs out ('memory').
  let failNext = null;
  function scanCall(withReports, size) {
    const how = failNext;
    failNext = null;
    if (how === 'trap') throw new WebAssembly.RuntimeError('unreachable');
    if (how === 'memory') return -2;
    return lexer._lexerScan(withReports ? 1 : 0, size);
  }
  // joined is the lines joined by line feeds, where the caller has it.
  function scanLines(lines, withReports = false, joined = lines.join('\n')) {
    // Each UTF-16 unit is at most three bytes of UTF-8: the text is written
    // straight into the module's input buffer.
    const capacity = joined.length * 3;
    let number;
    try {
      const at = lexer._lexerInput(capacity) >>> 0;
      if (at === 0) throw new AnalysisFailure(`there is no memory for a program of ${joined.length} characters`);
      // Read HEAPU8 only now: the call may have grown the memory.
      const { written } = encoder.encodeInto(joined, lexer.HEAPU8.subarray(at, at + capacity));
      number = scanCall(withReports, written);
    } catch (error) {
      if (error instanceof AnalysisFailure) throw error;
      lexerBroken = true;
      freshLexer();
      throw new AnalysisFailure(`the analysis stopped: ${error.message ?? error}`);
    }
    if (number === -1) throw new AnalysisFailure('the program is 4 GB or more, more than the analysis can address');
    if (number < 0) throw new AnalysisFailure('memory ran out during the analysis');
    const scan = new Scan(lexer, number);
    const { lineStarts, firstTokens, unknowns } = scan;
    const records = new Array(lines.length);
    const tokenCount = scan.starts.length;
    for (let i = 0; i < lines.length; ++i) {
      const first = firstTokens[i];
      const end = i + 1 < lines.length ? firstTokens[i + 1] : tokenCount;
      records[i] = {
        id: ++recordsMade, line: lines[i], scan, index: i, lineStart: lineStarts[i], first, count: end - first, unknown: unknowns[i],
      };
    }
    scan.records = lines.length;
    return records;
  }

  // The texts of tokens from to to of a record, as the report prints them,
  // one after the other, and where each starts (counted from from): asked
  // of the binding when first needed, for the whole line or, in a line of
  // many tokens of which a view shows few, for those around the one asked
  // for. ASCII texts are decoded at once and cut.
  const TEXT_RANGE = 512;
  function textsAround(record, i) {
    let range = record.textRange;
    if (range !== undefined && range.from <= i && i < range.to) return range;
    const { scan, count } = record;
    const from = count > LONG_ROW ? Math.max(0, i - TEXT_RANGE / 2) : 0;
    const to = count > LONG_ROW ? Math.min(count, from + TEXT_RANGE) : count;
    let bytes;
    let starts;
    try {
      if (scan.module !== lexer || lexerBroken) throw new Error('the module that made the scan is gone');
      const at = scan.module._lexerTokenTexts(scan.number, record.first + from, record.first + to) >>> 0;
      const size = scan.module._lexerResultSize() >>> 0;
      const startsAt = scan.module._lexerResultStarts() >>> 0;
      bytes = scan.module.HEAPU8.slice(at, at + size);
      starts = new Uint32Array(scan.module.HEAPU8.buffer, startsAt, to - from + 1).slice();
    } catch {
      // Until the next edit analyses the program in a new module: the
      // bytes each token covers.
      const line = encoder.encode(record.line);
      starts = new Uint32Array(to - from + 1);
      for (let t = from; t < to; ++t) starts[t - from + 1] = starts[t - from] + tokenLength(record, t);
      bytes = new Uint8Array(starts[to - from]);
      for (let t = from; t < to; ++t) {
        bytes.set(line.subarray(tokenStart(record, t), tokenStart(record, t) + tokenLength(record, t)), starts[t - from]);
      }
    }
    let ascii = true;
    for (let b = 0; b < bytes.length && ascii; ++b) ascii = bytes[b] < 0x80;
    range = { from, to, bytes, starts, ascii: ascii ? decoder.decode(bytes) : null };
    record.textRange = range;
    return range;
  }
  function textsOf(record) {
    if (record.textCache === undefined) {
      const texts = new Array(record.count);
      for (let i = 0; i < record.count; ++i) texts[i] = tokenTextOf(record, i);
      record.textCache = texts;
    }
    return record.textCache;
  }
  // The text of one token, without decoding the others.
  function tokenTextOf(record, i) {
    if (record.textCache !== undefined) return record.textCache[i];
    const { from, starts, ascii, bytes } = textsAround(record, i);
    if (ascii !== null) return ascii.slice(starts[i - from], starts[i - from + 1]);
    return decoder.decode(bytes.subarray(starts[i - from], starts[i - from + 1]));
  }

  // The lines of a record's notices ("" and "[TOKEN]" for each) and of its
  // report block's tokens.
  // They are asked for when first shown: the line is scanned again, alone,
  // with its notices and block.
  function reportOf(record) {
    if (record.blockCache === undefined) {
      let scan = record.scan;
      let index = record.index;
      let own = false;
      if (scan.reportStarts.length === 0) {
        try {
          scan = scanLines([record.line], true)[0].scan;
          own = true;
        } catch (error) {
          if (!(error instanceof AnalysisFailure)) throw error;
          failureNote.textContent = `The report of line ${record.line.slice(0, 40)} could not be made: ${error.message}.`;
          failureNote.hidden = false;
          return;
        }
        index = 0;
      }
      const notices = decoder.decode(scan.notices.subarray(scan.noticeStarts[index], scan.noticeStarts[index + 1]));
      const block = decoder.decode(scan.reports.subarray(scan.reportStarts[index], scan.reportStarts[index + 1]));
      record.noticeCache = notices === '' ? [] : notices.slice(0, -1).split('\n');
      record.blockCache = block === '' ? [] : block.slice(0, -1).split('\n');
      if (own) scan.drop();
    }
  }
  function noticeLinesOf(record) {
    reportOf(record);
    return record.noticeCache ?? [];
  }
  function blockLinesOf(record) {
    reportOf(record);
    return record.blockCache ?? [];
  }
  function tokenStart(record, i) { return record.scan.starts[record.first + i] - record.lineStart; }
  function tokenLength(record, i) { return record.scan.lengths[record.first + i]; }
  function tokenCode(record, i) { return record.scan.categories[record.first + i]; }

  // Why an unrecognised token is, from the library.
  const reasons = new Map();
  function reasonOf(text) {
    let reason = reasons.get(text);
    if (reason === undefined) {
      reason = '';
      try {
        const bytes = encoder.encode(text);
        const at = lexer._lexerInput(bytes.length) >>> 0;
        if (at !== 0 || bytes.length === 0) {
          lexer.HEAPU8.set(bytes, at);
          reason = resultText(lexer._lexerReason(bytes.length));
        }
      } catch (error) {
        lexerBroken = true;
        freshLexer();
      }
      if (reasons.size > 10000) reasons.clear();
      reasons.set(text, reason);
    }
    return reason;
  }

  // The program as the page keeps it: its text, its lines (split at line
  // feeds), where each starts in the text, and each line's record; then,
  // from them, the program lines (kept: the lines before the line "." that
  // are not empty, as the console program reads them) and where each
  // program line's notices and report block stand among all of them.
  let doc = null;
  function indexProgram(next) {
    const { records } = next;
    const count = records.length;
    let end = count;
    for (let j = 0; j < count; ++j) {
      if (records[j].line === '.') {
        end = j;
        break;
      }
    }
    const kept = new Int32Array(count);
    const programLineOf = new Int32Array(count).fill(-1);
    let k = 0;
    for (let j = 0; j < end; ++j) {
      if (records[j].line !== '') {
        kept[k] = j;
        programLineOf[j] = k++;
      }
    }
    next.kept = kept.subarray(0, k);
    next.programLineOf = programLineOf;
    const noticesBefore = new Float64Array(k + 1);
    const blockLinesBefore = new Float64Array(k + 1);
    let tokens = 0;
    for (let i = 0; i < k; ++i) {
      const record = records[kept[i]];
      noticesBefore[i + 1] = noticesBefore[i] + record.unknown;
      blockLinesBefore[i + 1] = blockLinesBefore[i] + 2 + record.count;
      tokens += record.count;
    }
    next.end = end;
    next.noticesBefore = noticesBefore;
    next.blockLinesBefore = blockLinesBefore;
    next.tokenCount = tokens;
    next.noticeCount = noticesBefore[k];
    next.reportLineCount = k + HEADING_LINES.length + 2 * noticesBefore[k] + blockLinesBefore[k];
    // The console reads nothing after the line ".": the page says so when
    // anything follows it.
    next.ignoresRest = count - end - 1 >= 2 || (count - end - 1 === 1 && records[end + 1].line !== '');
    return next;
  }
  function lineStartsOf(lines, offset = 0) {
    const starts = new Float64Array(lines.length);
    let at = offset;
    for (let j = 0; j < lines.length; ++j) {
      starts[j] = at;
      at += lines[j].length + 1;
    }
    return starts;
  }
  function wholeDoc(text) {
    const lines = text.split('\n');
    return indexProgram({ text, lines, starts: lineStartsOf(lines), records: scanLines(lines, false, text) });
  }
  // The line that holds offset at of the text (a line feed belongs to the
  // line it ends).
  function lineAt(starts, at) {
    let low = 0;
    let high = starts.length - 1;
    while (low < high) {
      const mid = (low + high + 1) >> 1;
      if (starts[mid] <= at) low = mid;
      else high = mid - 1;
    }
    return low;
  }
  // The length of the common start of a and b, from a guess where it
  // ends, compared a piece at a time.
  function commonStart(a, b, guess) {
    const most = Math.min(a.length, b.length);
    let p = Math.max(0, Math.min(guess, most));
    if (a.slice(0, p) !== b.slice(0, p)) p = 0;
    for (let step = 4096; step >= 1; step >>= 4) {
      while (p + step <= most && a.slice(p, p + step) === b.slice(p, p + step)) p += step;
    }
    while (p < most && a[p] === b[p]) ++p;
    return p;
  }
  function commonEnd(a, b, most, guess) {
    let s = Math.max(0, Math.min(guess, most));
    if (a.slice(a.length - s) !== b.slice(b.length - s)) s = 0;
    for (let step = 4096; step >= 1; step >>= 4) {
      while (s + step <= most && a.slice(a.length - s - step, a.length - s) === b.slice(b.length - s - step, b.length - s)) s += step;
    }
    while (s < most && a[a.length - 1 - s] === b[b.length - 1 - s]) ++s;
    return s;
  }
  // The program after an edit: the lines the edit touched are scanned
  // again, the others keep their records. hint is where the edit was, as
  // the selection before it gave it.
  function editedDoc(old, text, hint) {
    const p = commonStart(old.text, text, hint.start);
    const s = commonEnd(old.text, text, Math.min(old.text.length, text.length) - p, hint.end);
    const a = lineAt(old.starts, p);
    const b = lineAt(old.starts, old.text.length - s);
    const segmentStart = old.starts[a];
    let segmentEnd = text.indexOf('\n', text.length - s);
    if (segmentEnd === -1) segmentEnd = text.length;
    const segment = text.slice(segmentStart, segmentEnd);
    const added = segment.split('\n');
    const records = scanLines(added, false, segment);
    const counts = countsAfter(old, a, b, records);
    // The records replaced, let go once the program after the edit is made.
    const replaced = old.records.slice(a, b + 1);
    const next = programAfter(old, text, a, b, segmentStart, added, records, counts);
    dropRecords(replaced);
    return next;
  }
  function programAfter(old, text, a, b, segmentStart, added, records, counts) {
    const delta = text.length - old.text.length;
    if (added.length === b - a + 1) {
      const next = sameLinesEdited(old, text, a, added, records, delta);
      if (next !== null) {
        if (counts !== undefined && next.end === next.records.length) next.counts = counts;
        return next;
      }
    }
    const lines = old.lines.slice(0, a).concat(added, old.lines.slice(b + 1));
    const kept = old.records.slice(0, a).concat(records, old.records.slice(b + 1));
    const starts = new Float64Array(lines.length);
    starts.set(old.starts.subarray(0, a));
    starts.set(lineStartsOf(added, segmentStart), a);
    const after = old.starts.subarray(b + 1);
    const into = a + added.length;
    for (let i = 0; i < after.length; ++i) starts[into + i] = after[i] + delta;
    const next = indexProgram({ text, lines, starts, records: kept, rescanned: added.length });
    if (counts !== undefined && next.end === next.records.length) next.counts = counts;
    return next;
  }
  // The program lines of next counted again from line a on, the ones
  // before it kept: the arrays are changed in place, grown where a line
  // more is a program line.
  function reindexFrom(next, a) {
    const { records, programLineOf, end } = next;
    let k = 0;
    for (let j = Math.min(a, end) - 1; j >= 0; --j) {
      if (programLineOf[j] >= 0) {
        k = programLineOf[j] + 1;
        break;
      }
    }
    const store = new Int32Array(next.kept.buffer);
    let { noticesBefore, blockLinesBefore } = next;
    if (noticesBefore.length < k + Math.max(0, end - a) + 1) {
      const size = store.length + 1;
      noticesBefore = new Float64Array(size);
      noticesBefore.set(next.noticesBefore.subarray(0, k + 1));
      blockLinesBefore = new Float64Array(size);
      blockLinesBefore.set(next.blockLinesBefore.subarray(0, k + 1));
    }
    for (let j = a; j < end; ++j) {
      const record = records[j];
      if (record.line === '') {
        programLineOf[j] = -1;
        continue;
      }
      store[k] = j;
      programLineOf[j] = k;
      noticesBefore[k + 1] = noticesBefore[k] + record.unknown;
      blockLinesBefore[k + 1] = blockLinesBefore[k] + 2 + record.count;
      ++k;
    }
    const count = records.length;
    next.kept = store.subarray(0, k);
    next.noticesBefore = noticesBefore;
    next.blockLinesBefore = blockLinesBefore;
    next.tokenCount = blockLinesBefore[k] - 2 * k;
    next.noticeCount = noticesBefore[k];
    next.reportLineCount = k + HEADING_LINES.length + 2 * noticesBefore[k] + blockLinesBefore[k];
    next.ignoresRest = count - end - 1 >= 2 || (count - end - 1 === 1 && records[end + 1].line !== '');
    return next;
  }
  // The counts by category after lines a to b are replaced by records,
  // when no line "." cuts the program before the edit (undefined
  // otherwise: they are counted again).
  // The records are those of one scan, all of its lines: they add the
  // scan's counts. Where they replace every line, nothing is taken off.
  function countsAfter(old, a, b, records) {
    if (old.counts === undefined || old.end !== old.records.length) return undefined;
    const counts = a === 0 && b === old.records.length - 1 ? new Float64Array(labels.length) : old.counts.slice();
    if (a !== 0 || b !== old.records.length - 1) {
      for (let j = a; j <= b; ++j) {
        const own = countsOf(old.records[j]);
        for (let c = 0; c < counts.length; ++c) counts[c] -= own[c];
      }
    }
    const totals = records[0].scan.totals;
    for (let c = 0; c < counts.length; ++c) counts[c] += totals[c];
    return counts;
  }
  // An edit that replaced lines a and on by as many lines, none of them
  // or of those replaced the line ".": the old program's arrays are
  // changed in place from line a on (the old one is not shown again).
  // Where each line is empty where the one it replaced was, the program
  // lines stay where they were; otherwise they are counted again from line
  // a on. Null for any other edit.
  function sameLinesEdited(old, text, a, added, records, delta) {
    const { lines, starts, programLineOf, noticesBefore, blockLinesBefore } = old;
    let sameEmpty = true;
    for (let i = 0; i < added.length; ++i) {
      const was = lines[a + i];
      if (was === '.' || added[i] === '.') return null;
      if ((was === '') !== (added[i] === '')) sameEmpty = false;
    }
    if (!sameEmpty) {
      let at = starts[a];
      for (let i = 0; i < added.length; ++i) {
        lines[a + i] = added[i];
        old.records[a + i] = records[i];
        starts[a + i] = at;
        at += added[i].length + 1;
      }
      for (let j = a + added.length; j < starts.length; ++j) starts[j] += delta;
      return reindexFrom({ ...old, text, rescanned: added.length, counts: undefined }, a);
    }
    let tokenCount = old.tokenCount;
    let at = starts[a];
    for (let i = 0; i < added.length; ++i) {
      if (programLineOf[a + i] >= 0) tokenCount += records[i].count - old.records[a + i].count;
      lines[a + i] = added[i];
      old.records[a + i] = records[i];
      starts[a + i] = at;
      at += added[i].length + 1;
    }
    for (let j = a + added.length; j < starts.length; ++j) starts[j] += delta;
    // The sums before each program line, from the first one edited on.
    const k = old.kept.length;
    let first = -1;
    for (let i = 0; i < added.length && first < 0; ++i) first = programLineOf[a + i];
    if (first >= 0) {
      let last = first;
      for (let i = added.length - 1; i >= 0; --i) {
        if (programLineOf[a + i] >= 0) {
          last = programLineOf[a + i];
          break;
        }
      }
      const noticesThen = noticesBefore[last + 1];
      const blockLinesThen = blockLinesBefore[last + 1];
      for (let p = first; p <= last; ++p) {
        const record = old.records[old.kept[p]];
        noticesBefore[p + 1] = noticesBefore[p] + record.unknown;
        blockLinesBefore[p + 1] = blockLinesBefore[p] + 2 + record.count;
      }
      const noticeShift = noticesBefore[last + 1] - noticesThen;
      const blockShift = blockLinesBefore[last + 1] - blockLinesThen;
      if (noticeShift !== 0 || blockShift !== 0) {
        for (let p = last + 2; p <= k; ++p) {
          noticesBefore[p] += noticeShift;
          blockLinesBefore[p] += blockShift;
        }
      }
    }
    const next = { ...old, text, rescanned: added.length, tokenCount, counts: undefined };
    next.noticeCount = noticesBefore[k];
    next.reportLineCount = k + HEADING_LINES.length + 2 * noticesBefore[k] + blockLinesBefore[k];
    return next;
  }

  // Line r of the report, counted from 0: the listing, the heading, the
  // notices and the report blocks, as the console program writes them.
  function reportLine(r) {
    const k = doc.kept.length;
    if (r < k) return LISTING_START + r + LISTING_END + doc.lines[doc.kept[r]];
    r -= k;
    if (r < HEADING_LINES.length) return HEADING_LINES[r];
    r -= HEADING_LINES.length;
    const { noticesBefore, blockLinesBefore } = doc;
    if (r < 2 * noticesBefore[k]) {
      const n = Math.floor(r / 2);
      const i = lineAt(noticesBefore.subarray(0, k), n);
      return noticeLinesOf(doc.records[doc.kept[i]])[r - 2 * noticesBefore[i]] ?? '';
    }
    r -= 2 * noticesBefore[k];
    const i = lineAt(blockLinesBefore.subarray(0, k), r);
    const within = r - blockLinesBefore[i];
    if (within === 0) return '';
    if (within === 1) return headingOf(i);
    return blockLinesOf(doc.records[doc.kept[i]])[within - 2] ?? '';
  }
  // The whole report, each line ended by a line feed.
  function wholeReport() {
    const parts = [];
    for (let r = 0; r < doc.reportLineCount; ++r) parts.push(reportLine(r));
    return parts.length === 0 ? '' : parts.join('\n') + '\n';
  }
  Object.defineProperty(reportArea, 'fullText', { get: () => (doc === null ? '' : wholeReport()) });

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
  function indexesOf(record) {
    if (record.indexCache === undefined) record.indexCache = indexesOfBytes(record.line);
    return record.indexCache;
  }

  // Text as HTML: escaped, and each bidirectional control in an element
  // that isolates it and shows its name.
  const bidiNames = {
    '\u202a': 'LRE', '\u202b': 'RLE', '\u202c': 'PDF', '\u202d': 'LRO', '\u202e': 'RLO',
    '\u2066': 'LRI', '\u2067': 'RLI', '\u2068': 'FSI', '\u2069': 'PDI',
    '\u200e': 'LRM', '\u200f': 'RLM', '\u061c': 'ALM',
  };
  const escapes = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };
  // The HTML parser reads a NUL as U+FFFD: a NUL is an empty element that
  // showRows fills once the HTML is parsed.
  const special = /[&<>"\0\u202a-\u202e\u2066-\u2069\u200e\u200f\u061c]/g;
  function html(text) {
    return text.replace(special, (c) => escapes[c] ?? (c === '\0' ? '<span class="nul"></span>' :
      `<span class="bidi" data-mark="${bidiNames[c]}" title="${bidiNames[c]}, U+${c.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}">${c}</span>`));
  }
  function escapeAttribute(text) {
    return text.replace(/[&<>"]/g, (c) => escapes[c]);
  }
  // A view's rows i from first to last, each an element: a row whose key
  // is the one it was built with stays as it is, the others are built
  // anew. Rows from keepFirst to keepLast that are built already and
  // whose key is the same stay too (the lines around those in sight, when
  // an edit builds the lines in sight alone). Rows are placed by their
  // style, so their order in the view does not matter.
  function showRows(rows, container, [first, last, keepFirst = first, keepLast = last], keyOf, htmlOf) {
    for (const [i, row] of rows) {
      if (i < keepFirst || i >= keepLast || row.key !== keyOf(i)) {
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
  function clearRows(rows) {
    for (const [, row] of rows) row.element.remove();
    rows.clear();
  }

  const groups = ['kw', '', 'op', 'op', 'op', 'op', 'lit', 'lit', 'punct', 'punct', 'punct',
    'punct', 'punct', 'punct', 'punct', 'comment', 'notice'];
  const classes = labels.map((label, code) => `token ${groups[code] ?? ''}`.trim());
  const colours = document.createElement('style');
  colours.textContent = labels
    .map((label, code) => {
      const hue = Math.round((code * 7 * 360) / labels.length) % 360;
      return `.token[data-category="${label}"] { background: hsl(${hue} 80% 88%); }\n` +
        `@media (prefers-color-scheme: dark) { .token[data-category="${label}"] { background: hsl(${hue} 45% 24%); } }`;
    })
    .join('\n');
  document.head.append(colours);
  const labelHtml = labels.map(html);

  // The category filter of the token view: the categories shown, all at
  // first.
  const shownCategories = new Set(labels.map((label, code) => code));
  legendArea.innerHTML = labels.map((label, code) =>
    `<li><label class="${classes[code]}" data-category="${labelHtml[code]}"><input type="checkbox" data-code="${code}" checked> ` +
    `${labelHtml[code]} <span class="count" data-code="${code}">0</span></label></li>`).join('');
  legendArea.addEventListener('change', (event) => {
    const code = Number(event.target.dataset.code);
    if (event.target.checked) shownCategories.add(code);
    else shownCategories.delete(code);
    clearRows(tokenRows);
    showTokens(true);
  });

  // A token of the token view, which names it by its label and text.
  function tokenItem(code, text, reason) {
    const title = reason ? `${labelHtml[code]}: ${escapeAttribute(reason)}` : labelHtml[code];
    return `<li class="${classes[code]}" data-category="${labelHtml[code]}" title="${title}" ` +
      `aria-label="${labelHtml[code]} ${escapeAttribute(text)}">${html(text)}</li>`;
  }

  let caret = { line: -1, token: -1 };

  // The lines in sight of a view scrolled to top, clientHeight high, of
  // count lines of height each: the first and the one after the last to
  // build, and the first and the one after the last to keep where they are
  // built already. Where a line in sight is long (isLong), each line around
  // them costs a window of its own: only LONG_MARGIN lines are built
  // around. The frame that shows an edit builds the lines in sight alone
  // (sightOnly) and keeps those around them: the lines around, there for
  // scrolling, are built once the page is idle (marginsLater), or at once
  // when the view is scrolled first.
  let sightOnly = false;
  function linesInSight(top, height, lineHeight, count, isLong = () => false) {
    if (count <= BUILT_WHOLE && (doc === null || doc.tokenCount <= 20000)) return [0, count];
    const from = Math.max(0, Math.floor(top / lineHeight));
    const to = Math.min(count, Math.ceil((top + height) / lineHeight));
    let margin = MARGIN;
    for (let i = from; i < to && margin === MARGIN; ++i) if (isLong(i)) margin = LONG_MARGIN;
    const first = Math.max(0, from - margin);
    const last = Math.min(count, to + margin);
    return sightOnly ? [from, to, first, last] : [first, last];
  }

  // The width of a character of the program's font, in pixels, and of the
  // token view's.
  function charWidthOf(element) {
    const probe = document.createElement('span');
    probe.textContent = 'x'.repeat(100);
    probe.style.cssText = 'position:absolute;visibility:hidden;white-space:pre';
    element.append(probe);
    const width = probe.getBoundingClientRect().width / 100;
    probe.remove();
    return width || 8;
  }
  const sourceCharWidth = charWidthOf(sourceLayer);
  const tokenCharWidth = charWidthOf(tokenSizer);
  const reportCharWidth = charWidthOf(reportSizer);

  // For a long line: the column of each character (tabs to the next stop of
  // eight), with one more entry for the line's end; null for a line
  // without tabs, whose columns are its indexes.
  function columnsOf(record) {
    if (record.columnCache === undefined) {
      const { line } = record;
      if (!line.includes('\t')) {
        record.columnCache = null;
        return null;
      }
      const columns = new Float64Array(line.length + 1);
      let column = 0;
      for (let i = 0; i < line.length; ++i) {
        columns[i] = column;
        column = line.charCodeAt(i) === 9 ? column + 8 - (column % 8) : column + 1;
      }
      columns[line.length] = column;
      record.columnCache = columns;
    }
    return record.columnCache;
  }
  // The characters of a long line from first to last that are in sight
  // of a view scrolled sideways to left, width wide; a short line whole.
  function charactersInSight(record, left, width) {
    const { line } = record;
    if (line.length <= LONG_LINE) return [0, line.length];
    const columns = columnsOf(record);
    const firstColumn = Math.max(0, Math.floor(left / sourceCharWidth) - SIDE_MARGIN);
    const lastColumn = Math.ceil((left + width) / sourceCharWidth) + SIDE_MARGIN;
    const indexAt = (column) => (columns === null ? Math.min(column, line.length) : lineAt(columns, column));
    let first = indexAt(firstColumn);
    let last = Math.min(line.length, indexAt(lastColumn) + 1);
    // Never between the two halves of a surrogate pair.
    if (first > 0 && /[\udc00-\udfff]/.test(line[first])) --first;
    if (last < line.length && /[\udc00-\udfff]/.test(line[last])) ++last;
    return [first, last];
  }

  // The program coloured in place: the text area's lines in sight, each a
  // row; a long line only across what is in sight.
  let sourceBuilt = null;
  const sourceRows = new Map();
  const numberRows = new Map();
  function sourceLineHtml(j, from, to) {
    const record = doc.records[j];
    const { line } = record;
    const k = doc.programLineOf[j];
    const left = from === 0 ? 0 : (columnsOf(record)?.[from] ?? from) * sourceCharWidth;
    let out = `<div class="src-line${k < 0 ? ' plain' : ''}" data-line="${j}"` +
      `${from > 0 || to < line.length ? ` data-from="${from}"` : ''} style="top:${j * LINE_HEIGHT}px;left:${left}px">`;
    if (k < 0) return out + html(line.slice(from, to)) + '</div>';
    const at = indexesOf(record);
    const indexOf = (byte) => (at === null ? Math.min(byte, line.length) : at[byte] ?? line.length);
    let done = from;
    // The tokens that end after from: found by halving, tokens' starts rise.
    let low = 0;
    let high = record.count;
    while (low < high) {
      const mid = (low + high) >> 1;
      if (indexOf(tokenStart(record, mid) + tokenLength(record, mid)) <= from) low = mid + 1;
      else high = mid;
    }
    for (let i = low; i < record.count; ++i) {
      const length = tokenLength(record, i);
      if (length === 0) continue;
      const column = tokenStart(record, i);
      const start = Math.max(done, indexOf(column));
      if (start >= to) break;
      const end = Math.min(to, indexOf(column + length));
      if (end <= start) continue;
      const code = tokenCode(record, i);
      const label = labelHtml[code];
      out += html(line.slice(done, start)) +
        `<span class="${classes[code]}${caret.line === j && caret.token === i ? ' current' : ''}" ` +
        `data-category="${label}" data-column="${column}" data-token="${i}" title="${label}" ` +
        `aria-label="${label} ${escapeAttribute(tokenTextOf(record, i))}">${html(line.slice(start, end))}</span>`;
      done = end;
    }
    return out + html(line.slice(done, to)) + '</div>';
  }
  // Where each view is scrolled to, and its size: read at once, before
  // the page changes anything, so that the browser lays the page out once.
  function sightOf(element) {
    return { top: element.scrollTop, left: element.scrollLeft, height: element.clientHeight, width: element.clientWidth };
  }
  function showSource(rebuild, sight = sightOf(programArea)) {
    if (doc === null) return;
    sourceLayer.style.transform = `translate(${-sight.left}px, ${-sight.top}px)`;
    numberLayer.style.transform = `translateY(${-sight.top}px)`;
    const range = linesInSight(sight.top, sight.height, LINE_HEIGHT, doc.lines.length,
      (j) => doc.lines[j].length > LONG_LINE);
    const [first, last] = range;
    // The line numbers of the same lines, as wide as six digits or the
    // last one's: a column that widened as lines were added would narrow
    // the text area, which then lays all its lines out again.
    const width = `${Math.max(NUMBER_DIGITS, String(doc.lines.length).length)}ch`;
    if (numberColumn.style.width !== width) numberColumn.style.width = width;
    showRows(numberRows, numberLayer, range, (j) => j,
      (j) => `<div class="line-number" data-number="${j + 1}" style="top:${j * LINE_HEIGHT}px"></div>`);
    const windows = new Map();
    for (let j = first; j < last; ++j) {
      if (doc.lines[j].length > LONG_LINE) windows.set(j, charactersInSight(doc.records[j], sight.left, sight.width));
    }
    const key = `${first} ${last} ${[...windows.values()].join(' ')}`;
    if (!rebuild && sourceBuilt === key) return;
    sourceBuilt = key;
    const windowOf = (j) => windows.get(j) ?? [0, doc.lines[j].length];
    showRows(sourceRows, sourceLayer, range,
      (j) => `${doc.records[j].id} ${windowOf(j)} ${doc.programLineOf[j]} ${caret.line === j ? caret.token : -1}`,
      (j) => sourceLineHtml(j, ...windowOf(j)));
  }

  // The token view: one row per program line, "Line k" and its tokens of
  // the categories shown, built for the rows in sight and, in a row of
  // many tokens, for the tokens in sight.
  let tokensBuilt = null;
  const tokenRows = new Map();
  // For a row of many tokens: where each token starts, in pixels from the
  // row's first token, the tokens of hidden categories left out.
  // Worked out as far as asked for (a row is shown from its start more
  // often than from its end); the rest of the row's width is estimated from
  // its texts' sizes until then.
  const rem = parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;
  function tokenPlaces(record, until) {
    const filterKey = [...shownCategories].join(',');
    const { lengths, categories } = record.scan;
    const { first, count } = record;
    let cache = record.placeCache;
    if (cache === undefined || cache.filterKey !== filterKey) {
      // The bytes of the tokens shown, and of those placed so far.
      let total = 0;
      if (shownCategories.size === labels.length) {
        for (let i = 0; i < count; ++i) total += lengths[first + i];
      } else {
        for (let i = 0; i < count; ++i) if (shownCategories.has(categories[first + i])) total += lengths[first + i];
      }
      cache = record.placeCache = { filterKey, order: [], places: [0], next: 0, total, placed: 0 };
    }
    // Each token: its characters (those it covers: a string literal's text
    // may have a quote more), its padding (.3rem a side) and the gap
    // (.3rem) after it; brackets around a notice.
    const { order, places } = cache;
    let x = places[places.length - 1];
    while (cache.next < count && x <= until) {
      const i = cache.next++;
      const code = categories[first + i];
      if (!shownCategories.has(code)) continue;
      order.push(i);
      cache.placed += lengths[first + i];
      x += (lengths[first + i] + (code === UNKNOWN ? 2 : 0)) * tokenCharWidth + 0.9 * rem;
      places.push(x);
    }
    let width = x;
    if (cache.next < count) width += (cache.total - cache.placed) * tokenCharWidth + (count - cache.next) * 0.9 * rem;
    return { order, places, width };
  }

  function tokenRowHtml(k, sight) {
    const record = doc.records[doc.kept[k]];
    let items = '';
    let before = 0;
    let after = 0;
    const shownCount = (i) => shownCategories.has(tokenCode(record, i));
    if (record.count > LONG_ROW) {
      const { order, places, width } = tokenPlaces(record, sight.left + sight.width + SIDE_MARGIN * 40);
      const first = Math.max(0, lineAt(places, Math.max(0, sight.left - 80)) - TOKEN_SIDE_MARGIN);
      const last = Math.min(order.length, lineAt(places, sight.left + sight.width) + TOKEN_SIDE_MARGIN);
      before = places[first];
      after = Math.max(0, width - places[last]);
      for (let n = first; n < last; ++n) {
        const i = order[n];
        const code = tokenCode(record, i);
        const text = tokenTextOf(record, i);
        items += tokenItem(code, text, code === UNKNOWN ? reasonOf(text) : '');
      }
    } else {
      for (let i = 0; i < record.count; ++i) {
        if (!shownCount(i)) continue;
        const code = tokenCode(record, i);
        const text = tokenTextOf(record, i);
        items += tokenItem(code, text, code === UNKNOWN ? reasonOf(text) : '');
      }
    }
    return `<div class="row" style="top:${k * ROW_HEIGHT}px"><span class="line">Line ${k}</span>` +
      `<ul class="tokens" data-line="${k}">` +
      (before > 0 ? `<li class="spacer" aria-hidden="true" style="width:${before}px"></li>` : '') +
      (record.count === 0 ? '<li class="none">no tokens</li>' : items) +
      (after > 0 ? `<li class="spacer" aria-hidden="true" style="width:${after}px"></li>` : '') +
      '</ul></div>';
  }
  function showTokens(rebuild, sight = sightOf(tokenArea)) {
    const count = doc === null ? 0 : doc.kept.length;
    const range = linesInSight(sight.top, sight.height, ROW_HEIGHT, count,
      (k) => doc.records[doc.kept[k]].count > LONG_ROW);
    const [first, last] = range;
    const windowKey = (k) => (doc.records[doc.kept[k]].count > LONG_ROW ? Math.floor(sight.left / 400) : 0);
    let key = `${first} ${last}`;
    for (let k = first; k < last; ++k) key += ` ${windowKey(k)}`;
    if (!rebuild && tokensBuilt === key) return;
    tokensBuilt = key;
    tokenSizer.style.height = `${count * ROW_HEIGHT}px`;
    showRows(tokenRows, tokenSizer, range, (k) => `${doc.records[doc.kept[k]].id} ${windowKey(k)}`,
      (k) => tokenRowHtml(k, sight));
  }

  // The report, one element per line, built for the lines in sight; its
  // whole text is the property fullText of #report.
  let reportBuilt = null;
  const reportRows = new Map();
  let reportVersion = 0;
  function showReport(rebuild, sight = sightOf(reportArea)) {
    const count = doc === null ? 0 : doc.reportLineCount;
    if (rebuild) {
      ++reportVersion;
      reportSizer.style.height = `${count * REPORT_LINE_HEIGHT}px`;
    }
    const range = linesInSight(sight.top, sight.height, REPORT_LINE_HEIGHT, count);
    const [first, last] = range;
    const lines = new Map();
    const lineOf = (i) => {
      if (!lines.has(i)) lines.set(i, reportLine(i));
      return lines.get(i);
    };
    // A long line (the listing of a long program line) is built only
    // across what is in sight, as the in-place view builds it.
    const windows = new Map();
    if (doc !== null && doc.text.length > LONG_LINE) {
      for (let i = first; i < last; ++i) {
        if (lineOf(i).length > LONG_LINE) windows.set(i, reportWindow(lineOf(i), sight.left, sight.width));
      }
    }
    const key = `${first} ${last} ${[...windows.values()].map((w) => w.from).join(' ')}`;
    if (!rebuild && reportBuilt === key) return;
    reportBuilt = key;
    showRows(reportRows, reportSizer, range, (i) => `${windows.get(i)?.from ?? 0} ${lineOf(i)}`,
      (i) => reportLineHtml(i, lineOf(i), windows.get(i)));
  }
  // The characters from to to of a long report line that are in sight of
  // the report scrolled sideways to left, width wide, and the columns
  // (tabs to the next stop of eight) where they start and where the line
  // ends. The columns are counted from the line's tabs alone: between two
  // tabs each character is a column.
  function reportWindow(line, left, width) {
    // Where each run of characters after a tab starts: its index and column.
    const runs = [[0, 0]];
    let column = 0;
    let last = 0;
    for (let t = line.indexOf('\t'); t !== -1; t = line.indexOf('\t', t + 1)) {
      column += t - last;
      column += 8 - (column % 8);
      last = t + 1;
      runs.push([last, column]);
    }
    const end = column + line.length - last;
    const runOf = (key, value) => {
      let low = 0;
      let high = runs.length - 1;
      while (low < high) {
        const mid = (low + high + 1) >> 1;
        if (runs[mid][key] <= value) low = mid;
        else high = mid - 1;
      }
      return runs[low];
    };
    const indexAt = (c) => {
      const [index, at] = runOf(1, c);
      return Math.min(line.length, index + c - at);
    };
    const firstColumn = Math.max(0, Math.floor(left / reportCharWidth) - SIDE_MARGIN);
    const lastColumn = Math.ceil((left + width) / reportCharWidth) + SIDE_MARGIN;
    let from = indexAt(firstColumn);
    let to = Math.min(line.length, indexAt(lastColumn) + 1);
    // Never between the two halves of a surrogate pair.
    if (from > 0 && /[\udc00-\udfff]/.test(line[from])) --from;
    if (to < line.length && /[\udc00-\udfff]/.test(line[to])) ++to;
    const [index, at] = runOf(0, from);
    return { from, to, column: at + from - index, end };
  }
  // A line of the report; a long one from its window's first character,
  // placed at its column: the row starts at the tab stop before it, and an
  // empty spacer takes the columns up to it, so that the tabs in sight
  // reach the stops they reach in the whole line. The row is as wide as the
  // rest of the line, so that the report scrolls as far sideways as the
  // whole line needs.
  function reportLineHtml(i, line, window) {
    const top = `top:${i * REPORT_LINE_HEIGHT}px`;
    if (window === undefined) return `<div class="report-line" data-line="${i}" style="${top}">${html(line)}</div>`;
    const stop = window.column - (window.column % 8);
    return `<div class="report-line" data-line="${i}" data-from="${window.from}" ` +
      `style="${top};left:${stop * reportCharWidth}px;width:${(window.end - stop) * reportCharWidth}px">` +
      `<span class="spacer" style="width:${(window.column - stop) * reportCharWidth}px"></span>` +
      `${html(line.slice(window.from, window.to))}</div>`;
  }

  // The problems: each unrecognised token with why, a button that moves the
  // caret to it. Up to PROBLEMS_SHOWN of them are listed.
  const PROBLEMS_SHOWN = 200;
  // The lines and records the list was built from: the same ones give the
  // same list, which is then left as it is.
  let problemsBuilt = null;
  function problemsKey() {
    let key = `${doc.noticeCount}`;
    let listed = 0;
    for (let k = 0; k < doc.kept.length && listed < PROBLEMS_SHOWN; ++k) {
      const j = doc.kept[k];
      const record = doc.records[j];
      if (record.unknown === 0) continue;
      key += ` ${j}:${record.id}`;
      listed += record.unknown;
    }
    return key;
  }
  function showProblems() {
    const total = doc.noticeCount;
    const key = problemsKey();
    if (key === problemsBuilt) return;
    problemsBuilt = key;
    const items = [];
    for (let k = 0; k < doc.kept.length && items.length < PROBLEMS_SHOWN; ++k) {
      const j = doc.kept[k];
      const record = doc.records[j];
      if (record.unknown === 0) continue;
      const texts = textsOf(record);
      for (let i = 0; i < record.count && items.length < PROBLEMS_SHOWN; ++i) {
        if (tokenCode(record, i) !== UNKNOWN) continue;
        items.push(`<li><button type="button" tabindex="-1" data-line="${j}" data-token="${i}">Line ${j + 1}: ` +
          `<code>${html(texts[i])}</code></button> ${html(reasonOf(texts[i]))}</li>`);
      }
    }
    problemSummary.textContent = total === 0 ? 'No problems: every token has a category.'
      : `${total} unrecognised ${total === 1 ? 'token' : 'tokens'}${total > items.length ? `, the first ${items.length} listed` : ''}:`;
    const focused = problemList.contains(document.activeElement);
    problemList.innerHTML = items.join('');
    problemStop = Math.min(problemStop, Math.max(0, items.length - 1));
    const buttons = problemList.querySelectorAll('button');
    if (buttons.length > 0) {
      buttons[problemStop].tabIndex = 0;
      if (focused) buttons[problemStop].focus();
    }
  }
  // The list is one stop of the tab order: the problem last moved to (the
  // first at the start), and the arrow keys, Home and End move within it.
  let problemStop = 0;
  function moveToProblem(n) {
    const buttons = problemList.querySelectorAll('button');
    if (buttons.length === 0) return;
    const next = Math.max(0, Math.min(buttons.length - 1, n));
    buttons[problemStop]?.setAttribute('tabindex', '-1');
    problemStop = next;
    buttons[next].tabIndex = 0;
    buttons[next].focus();
  }
  problemList.addEventListener('keydown', (event) => {
    if (event.target.closest('button') === null || event.altKey || event.ctrlKey || event.metaKey) return;
    const moves = { ArrowDown: problemStop + 1, ArrowRight: problemStop + 1, ArrowUp: problemStop - 1, ArrowLeft: problemStop - 1,
      Home: 0, End: Infinity };
    if (!(event.key in moves)) return;
    event.preventDefault();
    moveToProblem(moves[event.key] === Infinity ? problemList.querySelectorAll('button').length - 1 : moves[event.key]);
  });
  problemList.addEventListener('focusin', (event) => {
    const button = event.target.closest('button');
    if (button === null) return;
    const n = [...problemList.querySelectorAll('button')].indexOf(button);
    if (n >= 0 && n !== problemStop) moveToProblem(n);
  });
  problemList.addEventListener('click', (event) => {
    const button = event.target.closest('button');
    if (button === null) return;
    const j = Number(button.dataset.line);
    const i = Number(button.dataset.token);
    const record = doc.records[j];
    // A list made for an earlier program, about to be made again.
    if (record === undefined || i >= record.count || tokenCode(record, i) !== UNKNOWN) return;
    const at = indexesOf(record);
    const byte = tokenStart(record, i);
    const index = at === null ? byte : at[byte];
    const offset = doc.starts[j] + index;
    programArea.focus();
    programArea.setSelectionRange(offset, offset + (at === null ? tokenLength(record, i) : at[byte + tokenLength(record, i)] - index));
    knownSelection = null;
    programArea.scrollTop = Math.max(0, j * LINE_HEIGHT - programArea.clientHeight / 2);
  });

  // Where the caret is: its line and column, and the token it is in or
  // just after, whose category is said and which is outlined in place; the
  // report's block and the token view's row of its line are scrolled into
  // sight.
  // The text area's selection. Asking the text area for it costs time that
  // grows with the caret's offset, so it is kept until the selection
  // changes (or an edit whose caret is known from its text replaces it).
  let knownSelection = null;
  function selection() {
    knownSelection ??= {
      start: programArea.selectionStart,
      end: programArea.selectionEnd,
      direction: programArea.selectionDirection,
    };
    return knownSelection;
  }
  function showCaret() {
    let next = { line: -1, token: -1 };
    let text = '';
    // Reading the text area's value copies the whole program: whether the
    // analysis is the text area's is known from the edits instead.
    if (doc !== null && current()) {
      const { start, end, direction } = selection();
      const offset = direction === 'backward' ? start : end;
      const j = lineAt(doc.starts, offset);
      const record = doc.records[j];
      const line = record.line;
      const column = byteOffsetOf(line, offset - doc.starts[j]);
      const k = doc.programLineOf[j];
      text = `Line ${j + 1}, byte ${column}`;
      if (k < 0) {
        text += line === '' ? ': an empty line, not part of the program' : ': not part of the program';
      } else {
        let i = -1;
        for (let t = 0; t < record.count; ++t) {
          const start = tokenStart(record, t);
          const length = tokenLength(record, t);
          if (length > 0 && start <= column && column < start + length) { i = t; break; }
          if (length > 0 && start + length === column) i = t;
          if (start > column) break;
        }
        text += ` (program line ${k})`;
        if (i !== -1) {
          next = { line: j, token: i };
          const code = tokenCode(record, i);
          const tokenText = textsOf(record)[i];
          text += `: ${labels[code]} ${tokenText}`;
          if (code === UNKNOWN) text += ` (${reasonOf(tokenText)})`;
        }
      }
    }
    if (caretLine.textContent !== text) caretLine.textContent = text;
    if (next.line === caret.line && next.token === caret.token) return false;
    caret = next;
    return true;
  }
  // The panes follow the caret's program line: the report to its block,
  // the token view to its row.
  function followCaret() {
    if (doc === null || !current()) return;
    const j = lineAt(doc.starts, selection().end);
    const k = doc.programLineOf[j];
    if (k < 0) return;
    const blockLine = doc.kept.length + HEADING_LINES.length + 2 * doc.noticeCount + doc.blockLinesBefore[k];
    const reportTop = blockLine * REPORT_LINE_HEIGHT;
    if (reportTop < reportArea.scrollTop || reportTop + REPORT_LINE_HEIGHT > reportArea.scrollTop + reportArea.clientHeight) {
      reportArea.scrollTop = reportTop;
    }
    const rowTop = k * ROW_HEIGHT;
    if (rowTop < tokenArea.scrollTop || rowTop + ROW_HEIGHT > tokenArea.scrollTop + tokenArea.clientHeight) {
      tokenArea.scrollTop = rowTop;
    }
  }
  programArea.addEventListener('selectionchange', () => { knownSelection = null; });
  programArea.addEventListener('select', () => { knownSelection = null; });
  let caretPending = false;
  let lastCaretLine = -1;
  document.addEventListener('selectionchange', () => {
    knownSelection = null;
    if (document.activeElement !== programArea || caretPending) return;
    caretPending = true;
    requestAnimationFrame(() => {
      caretPending = false;
      if (showCaret()) showSource(true);
      const j = doc === null ? -1 : lineAt(doc.starts, selection().end);
      if (j !== lastCaretLine) {
        lastCaretLine = j;
        followCaret();
      }
    });
  });
  // The caret's place is read out on request only (Alt+Shift+C or the
  // button), not on every keystroke.
  function announceCaret() {
    announcer.textContent = '';
    requestAnimationFrame(() => { announcer.textContent = caretLine.textContent || 'No program line.'; });
  }
  document.getElementById('say-caret').addEventListener('click', announceCaret);
  programArea.addEventListener('keydown', (event) => {
    if (event.altKey && event.shiftKey && event.code === 'KeyC') {
      event.preventDefault();
      announceCaret();
    } else if (event.key === 'Tab' && !event.ctrlKey && !event.altKey && !event.metaKey &&
        document.getElementById('tab-inserts').checked && !event.shiftKey) {
      event.preventDefault();
      document.execCommand('insertText', false, '\t');
    }
  });

  // Pointing at a token of the program shows its category, and for an
  // unrecognised token why: the text area lies over the view, so the token
  // is found under the pointer.
  programArea.addEventListener('mousemove', (event) => {
    const token = document.elementsFromPoint(event.clientX, event.clientY)
      .find((element) => element.classList.contains('token') && sourceView.contains(element));
    if (token === undefined) {
      tip.hidden = true;
      return;
    }
    const j = Number(token.closest('[data-line]').dataset.line);
    const record = doc.records[j];
    const i = Number(token.dataset.token);
    const text = record && i < record.count ? textsOf(record)[i] : token.textContent;
    const code = record && i < record.count ? tokenCode(record, i) : -1;
    tip.textContent = `${token.dataset.category}: ${text}` + (code === UNKNOWN ? `\n${reasonOf(text)}` : '');
    tip.style.left = `${Math.min(event.clientX + 12, innerWidth - tip.offsetWidth - 4)}px`;
    tip.style.top = `${event.clientY + 18}px`;
    tip.hidden = false;
  });
  programArea.addEventListener('mouseleave', () => { tip.hidden = true; });

  // The report and the token table, copied or downloaded.
  function tokenTable() {
    const rows = ['line\ttoken\tcategory\ttext'];
    for (let k = 0; k < doc.kept.length; ++k) {
      const record = doc.records[doc.kept[k]];
      const texts = textsOf(record);
      for (let i = 0; i < record.count; ++i) rows.push(`${k}\t${i}\t${labels[tokenCode(record, i)]}\t${texts[i]}`);
    }
    return rows.join('\n') + '\n';
  }
  async function copyText(text, button) {
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      const holder = document.createElement('textarea');
      holder.value = text;
      document.body.append(holder);
      holder.select();
      document.execCommand('copy');
      holder.remove();
    }
    button.dataset.done = 'copied';
    const note = document.getElementById('copy-note');
    note.textContent = `Copied ${text.length} characters.`;
  }
  function download(text, name) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([text], { type: 'text/plain;charset=utf-8' }));
    a.download = name;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 60000);
  }
  // For the browser test: the report and the token table as copied, and
  // whether the analysis shown is that of the text area's program.
  window.lexerPage = {
    report: () => reportArea.fullText,
    tokenTable: () => tokenTable(),
    settled: () => doc !== null && !analysisFailed && drawing === null && later === null && marginsLater === null &&
      doc.text === programArea.value && pendingSince === null,
    failNextScan: (how) => { failNext = how; },
  };
  document.getElementById('copy-report').addEventListener('click', (event) => copyText(reportArea.fullText, event.currentTarget));
  document.getElementById('copy-tokens').addEventListener('click', (event) => copyText(tokenTable(), event.currentTarget));
  document.getElementById('save-report').addEventListener('click', () => download(reportArea.fullText, 'lexical-analysis.txt'));
  document.getElementById('save-tokens').addEventListener('click', () => download(tokenTable(), 'tokens.tsv'));
  // The report as plain text, for find in page and screen readers: built
  // when opened, and again after each analysis while open.
  function showPlainReport() {
    if (plainDetails.hidden || doc === null) return;
    const size = doc.reportLineCount;
    const note = document.getElementById('report-plain-note');
    if (doc.text.length * 12 > PLAIN_REPORT_LIMIT && size > 200000) {
      plainReport.textContent = '';
      note.textContent = `The report has ${size} lines, too many to show here; copy or download it instead.`;
    } else {
      const text = reportArea.fullText;
      if (text.length > PLAIN_REPORT_LIMIT) {
        plainReport.textContent = '';
        note.textContent = `The report is ${text.length} characters long, more than the ${PLAIN_REPORT_LIMIT} shown here; copy or download it instead.`;
      } else {
        plainReport.textContent = text;
        note.textContent = `The whole report, ${size} lines.`;
      }
    }
  }
  const plainButton = document.getElementById('report-plain-button');
  plainButton.addEventListener('click', () => {
    plainDetails.hidden = !plainDetails.hidden;
    plainButton.setAttribute('aria-expanded', String(!plainDetails.hidden));
    plainButton.textContent = plainDetails.hidden ? 'Show the whole report as plain text (for find in page and screen readers)'
      : 'Hide the plain-text report';
    if (plainDetails.hidden) plainReport.textContent = '';
    showPlainReport();
  });

  // Examples to start from.
  const examples = {
    sample: 'X1=if(x  <=y) X1=X1-2;\nif(a<=b) x==x\nwhile (X1== (X2-4) )X2 = X1 % a; //test\n',
    loop: 'total = 0;\nwhile (i <= 10) {\n  total = total + i * 2.5;\n  display("total:", total);\n}\n',
    problems: '_tmp = x_1 + 1.2.3;\nprice = 10 @ 2;\nif (a & b) x = "open\n',
    function: 'function f(a, b) { display("sum:", a + b); return a != b; }\n',
  };
  document.getElementById('examples').addEventListener('click', (event) => {
    const text = examples[event.target.closest('button')?.dataset.example];
    if (text !== undefined) replaceProgram(text);
  });
  // Puts a program in the text area as an edit of its own, which undo
  // takes back.
  function replaceProgram(text) {
    programArea.focus();
    programArea.select();
    knownSelection = null;
    if (text === '') document.execCommand('delete');
    else if (!document.execCommand('insertText', false, text)) {
      programArea.value = text;
      programArea.dispatchEvent(new InputEvent('input', { inputType: 'insertReplacementText' }));
    }
  }

  // The address: "#1:" and the program's UTF-8, compressed (raw deflate)
  // and in base64url. Links of the earlier form, "#" and the
  // percent-encoded UTF-8, still open. A link is read up to
  // LONGEST_LINKED_PROGRAM bytes of program.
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
  class LinkError extends Error {}
  async function textOf(fragment) {
    if (fragment.startsWith(LINK_MARK)) {
      let binary;
      try {
        binary = atob(fragment.slice(LINK_MARK.length).replace(/-/g, '+').replace(/_/g, '/'));
      } catch {
        throw new LinkError('it is not base64url');
      }
      const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
      const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
      const pieces = [];
      let size = 0;
      try {
        for (;;) {
          const { done, value } = await reader.read();
          if (done) break;
          size += value.length;
          if (size > LONGEST_LINKED_PROGRAM) {
            reader.cancel().catch(() => {});
            throw new LinkError(`its program is longer than ${LONGEST_LINKED_PROGRAM / 1024 / 1024} MB, the most a link may hold`);
          }
          pieces.push(value);
        }
      } catch (error) {
        if (error instanceof LinkError) throw error;
        throw new LinkError('its compressed program is cut short or damaged');
      }
      const all = new Uint8Array(size);
      let at = 0;
      for (const piece of pieces) {
        all.set(piece, at);
        at += piece.length;
      }
      return decoder.decode(all);
    }
    // The earlier form, however it was written: percent-encoded bytes and
    // characters as they are.
    if (fragment.length > LONGEST_LINKED_PROGRAM * 3) throw new LinkError('it is longer than a link may be');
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
  // The program opened from an unreadable link: the address is left as it
  // is, and the note stays, until the program is changed.
  let unreadLink = null;
  // Puts the program of analysis generation g in the address, unless a
  // later one is shown by then or the address would be too long to open.
  async function link(text, g) {
    if (unreadLink !== null && text === unreadLink) return;
    if (unreadLink !== null) {
      unreadLink = null;
      readNote.hidden = true;
    }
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
    linkedText = text;
    document.body.dataset.linked = String(g);
  }
  let linkedText = null;

  let generation = 0;
  let linkTimer;
  // Whether the last analysis failed: the one shown is then an earlier
  // program's.
  let analysisFailed = false;
  // Shows the analysis of the text area's program; editedAt is when the
  // edit that asked for it was made. The program is analysed at once and
  // drawn in the next frame, where the text area has taken the edit and
  // scrolled to it: the views are built once, for what is in sight then.
  let drawing = null;
  function show(editedAt, hint) {
    const started = performance.now();
    try {
      const text = programArea.value;
      const previous = doc;
      const whole = doc === null || hint === null || analysisFailed;
      doc = whole ? wholeDoc(text) : editedDoc(doc, text, hint);
      if (whole && previous !== null) dropRecords(previous.records);
      analysisFailed = false;
      failureNote.hidden = true;
    } catch (error) {
      if (!(error instanceof AnalysisFailure)) throw error;
      failureNote.textContent = `The analysis of this program failed: ${error.message}. The page shows the last analysis it made.`;
      failureNote.hidden = false;
      // The views keep the last analysis; the next edit analyses the
      // whole program again, in a new module if this one is broken.
      analysisFailed = true;
      freshLexer();
      document.body.dataset.failed = String(Number(document.body.dataset.failed ?? 0) + 1);
      return;
    }
    const analysed = performance.now() - started;
    document.body.dataset.rescanned = String(doc.rescanned ?? doc.lines.length);
    if (drawing !== null) {
      drawing.analysed += analysed;
      return;
    }
    drawing = { editedAt, analysed };
    requestAnimationFrame(draw);
  }
  function draw() {
    const { editedAt, analysed } = drawing;
    drawing = null;
    const started = performance.now();
    const phases = [analysed.toFixed(1)];
    const phase = (work) => {
      const before = performance.now();
      work();
      phases.push((performance.now() - before).toFixed(1));
    };
    // Where each view is, read before the page changes anything, so that
    // the browser lays the page out once.
    const sights = [programArea, reportArea, tokenArea].map(sightOf);
    // In a large program, the token view below the window's bottom and the
    // problems list are left to when the page is idle.
    const large = doc.text.length > DEFERRED_FROM;
    const tokensLater = large && tokenArea.getBoundingClientRect().top >= innerHeight;
    phase(showCaret);
    sightOnly = true;
    try {
      phase(() => showReport(true, sights[1]));
      phase(() => showSource(true, sights[0]));
      phase(() => (tokensLater ? null : showTokens(true, sights[2])));
    } finally {
      sightOnly = false;
    }
    buildMarginsLater();
    ignoredNote.hidden = !doc.ignoresRest;
    const lines = doc.kept.length;
    const { tokenCount, noticeCount } = doc;
    const status =
      `${lines} ${lines === 1 ? 'line' : 'lines'}, ` +
      `${tokenCount} ${tokenCount === 1 ? 'token' : 'tokens'}, ` +
      `${noticeCount} unrecognised`;
    if (statusLine.textContent !== status) statusLine.textContent = status;
    phase(() => {
      showSize();
      showCounts();
      if (large) showLater(tokensLater);
      else {
        cancelLater();
        showProblems();
      }
      showPlainReport();
    });
    // Counted as shown once the browser has laid the page out: it is then
    // about to paint it.
    phase(() => void document.body.offsetHeight);
    const now = performance.now();
    document.body.dataset.phases = phases.join(' ');
    document.body.dataset.shownAt = now.toFixed(1);
    document.body.dataset.analysedIn = (now - editedAt).toFixed(1);
    document.body.dataset.workedFor = (analysed + now - started).toFixed(1);
    document.body.dataset.generation = String(++generation);
    // The address follows the program, once the analysis is shown; a
    // long program's once the typing pauses, since compressing it takes
    // time the next keystroke would wait for.
    clearTimeout(linkTimer);
    const text = doc.text;
    const g = generation;
    linkTimer = setTimeout(() => link(text, g).catch((error) => {
      linkNote.textContent = `The program could not be put in the address: ${error}`;
      linkNote.hidden = false;
    }), text.length > 200000 ? 1000 : 0);
  }
  // The work left to when the page is idle, after an analysis of a large
  // program is shown: the token view, when it was out of sight, and the
  // problems list. The token view is marked busy meanwhile, and the list
  // says that it is being made.
  const DEFERRED_FROM = 100000;
  let later = null;
  function showLater(tokens) {
    const work = { tokens: tokens || (later?.tokens ?? false) };
    cancelLater();
    if (work.tokens) {
      tokensBuilt = null;
      tokenArea.setAttribute('aria-busy', 'true');
    }
    if (problemsKey() !== problemsBuilt) problemSummary.textContent = 'Listing the unrecognised tokens…';
    work.id = requestIdleCallback(() => {
      later = null;
      if (work.tokens) {
        showTokens(true);
        tokenArea.removeAttribute('aria-busy');
      }
      showProblems();
    }, { timeout: 200 });
    later = work;
  }
  // The lines around those in sight, which the frame that showed an edit
  // left out: built when the page is idle, in the views as they are
  // scrolled then (the token view when it is not left to later itself).
  let marginsLater = null;
  function buildMarginsLater() {
    if (marginsLater !== null) cancelIdleCallback(marginsLater);
    marginsLater = requestIdleCallback(() => {
      marginsLater = null;
      if (doc === null || drawing !== null) return;
      showReport(false);
      showSource(false);
      if (later === null || !later.tokens) showTokens(false);
    }, { timeout: 100 });
  }
  function cancelLater() {
    if (later === null) return;
    cancelIdleCallback(later.id);
    if (later.tokens) {
      showTokens(true);
      tokenArea.removeAttribute('aria-busy');
    }
    later = null;
  }
  // A large program's line: what the page does to stay usable at its size.
  function showSize() {
    const size = doc.text.length;
    sizeNote.hidden = size <= LARGE_PROGRAM;
    if (sizeNote.hidden) return;
    sizeNote.textContent = `This program is ${(size / 1e6).toFixed(1)} million characters: the views build only what is ` +
      `in sight, the problems list gives the first ${PROBLEMS_SHOWN}, the plain-text report holds up to ` +
      `${PLAIN_REPORT_LIMIT.toLocaleString('en')} characters (copy and download give it whole), and the address follows ` +
      'the program once the typing pauses for a second.';
  }
  // The number of tokens of each category, in the legend: a record's
  // counts are kept with it, the program's with the program.
  function countsOf(record) {
    if (record.countCache === undefined) {
      const own = new Float64Array(labels.length);
      for (let i = 0; i < record.count; ++i) ++own[tokenCode(record, i)];
      record.countCache = own;
    }
    return record.countCache;
  }
  const countElements = [...legendArea.querySelectorAll('.count')];
  function showCounts() {
    if (doc.counts === undefined) {
      const counts = new Float64Array(labels.length);
      for (let k = 0; k < doc.kept.length; ++k) {
        const own = countsOf(doc.records[doc.kept[k]]);
        for (let c = 0; c < labels.length; ++c) counts[c] += own[c];
      }
      doc.counts = counts;
    }
    for (const element of countElements) {
      const text = String(doc.counts[Number(element.dataset.code)]);
      if (element.textContent !== text) element.textContent = text;
    }
  }

  // Each edit is analysed as it comes. Where it was is guessed from the
  // selection before it (a character either side, for a deletion): the
  // guess of the text's common start and end that editedDoc checks before
  // it uses it. An edit with no
  // selection before it (one the page makes) guesses nothing.
  let pendingSince = null;
  let pendingHint = null;
  // Whether the analysis shown is that of the text area's program: no edit
  // has come since it was made.
  function current() { return pendingSince === null && !analysisFailed; }
  let before = null;
  let typed = null;
  programArea.addEventListener('beforeinput', (event) => {
    const { start, end } = selection();
    const length = programArea.textLength;
    before = {
      start: Math.max(0, start - 1),
      end: Math.max(0, length - end - 1),
    };
    // Text typed over the selection leaves the caret after it: known
    // without asking the text area, when the text area's length agrees.
    const data = event.inputType === 'insertText' ? event.data
      : event.inputType === 'insertLineBreak' ? '\n' : null;
    typed = typeof data === 'string' && !data.includes('\r')
      ? { caret: start + data.length, length: length - (end - start) + data.length } : null;
  });
  function analyseEdits() {
    if (pendingSince === null || lexerBroken) return;
    const since = pendingSince;
    const hint = pendingHint;
    pendingSince = null;
    pendingHint = null;
    show(since, hint);
  }
  function edited() {
    const hint = before ?? { start: 0, end: 0 };
    before = null;
    knownSelection = typed !== null && programArea.textLength === typed.length
      ? { start: typed.caret, end: typed.caret, direction: 'none' } : null;
    typed = null;
    pendingHint = pendingHint === null ? hint
      : { start: Math.min(pendingHint.start, hint.start), end: Math.min(pendingHint.end, hint.end) };
    // Analysed at once: an edit costs its lines, and waiting for the next
    // frame would show it a frame later.
    pendingSince ??= performance.now();
    analyseEdits();
  }

  // A link with a fragment opens its program, the empty one included; the
  // page opened without one shows an example.
  async function programFromAddress() {
    if (!location.href.includes('#')) return examples.sample;
    try {
      return await textOf(location.hash.slice(1));
    } catch (error) {
      readNote.textContent = `The program in this link could not be read: ${error instanceof LinkError ? error.message : error}. ` +
        'The page starts with an empty program, and the address is left as it is until the program is changed.';
      readNote.hidden = false;
      unreadLink = '';
      return '';
    }
  }

  programArea.addEventListener('input', edited);
  // A scroll that comes with an edit (a paste scrolls to its end) is left
  // to the frame that shows the edit's analysis, which builds the view where
  // the text area is scrolled to then.
  programArea.addEventListener('scroll', () => { if (drawing === null) showSource(false); });
  tokenArea.addEventListener('scroll', () => showTokens(false));
  reportArea.addEventListener('scroll', () => showReport(false));
  new ResizeObserver(() => {
    showSource(false);
    showTokens(false);
    showReport(false);
  }).observe(document.body);
  window.addEventListener('hashchange', async () => {
    if (location.hash.slice(1) === '' && linkedText !== null) return;
    const text = await programFromAddress();
    if (text !== programArea.value) replaceProgram(text);
  });
  programArea.value = await programFromAddress();
  show(performance.now(), null);
})().catch((error) => {
  document.getElementById('status').textContent = `The lexer could not be started: ${error}`;
  throw error;
});
