// SPDX-License-Identifier: MIT
// grammar_test.js - the TextMate grammar, run by VS Code's own tokenizer
// (vscode-textmate on vscode-oniguruma), against the library: on every line
// of the given fixtures and on seeded random lines, each token the grammar
// colours must stand where the library puts a token, with the scope of its
// category, and every token of the library must be coloured so.
//
//   node grammar_test.js LEXER_SPANS GRAMMAR FIXTURE... [--random N] [--seed S]
//
// LEXER_SPANS prints the library's tokens of each line of a file (columns
// in bytes); here they are turned into the editor's UTF-16 columns. The
// lines of a file are tokenized one after the other, each from the state
// the line before left, as the editor does, and no state may carry over.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const vsctm = require('vscode-textmate');
const oniguruma = require('vscode-oniguruma');

// The scope the grammar must give each category.
const scopes = {
  KEYWORD: 'keyword.control.lexer',
  ID_NAME: 'variable.other.lexer',
  ASSIGNEMT_OP: 'keyword.operator.assignment.lexer',
  NUMERICAL_OP: 'keyword.operator.arithmetic.lexer',
  LOGICAL_OP: 'keyword.operator.logical.lexer',
  RELATIONAL_OP: 'keyword.operator.comparison.lexer',
  NUMERICAL_LITERAL: 'constant.numeric.lexer',
  STRING_LITERAL: 'string.quoted.double.lexer',
  COLON: 'punctuation.separator.colon.lexer',
  SEMICOLON: 'punctuation.terminator.statement.lexer',
  COMMA: 'punctuation.separator.comma.lexer',
  LEFT_PARENTHESIS: 'punctuation.section.parens.begin.lexer',
  RIGHT_PARENTHESIS: 'punctuation.section.parens.end.lexer',
  LEFT_CURLYBRACE: 'punctuation.section.braces.begin.lexer',
  RIGHT_CURLYBRACE: 'punctuation.section.braces.end.lexer',
  COMMENT: 'comment.line.double-slash.lexer',
  UNKNOWN: 'invalid.illegal.unrecognised.lexer',
};
const categoryOfScope = new Map(Object.entries(scopes).map(([c, s]) => [s, c]));
// Two string literals may touch («"a""b"»); each begins with this scope.
const stringBegin = 'punctuation.definition.string.begin.lexer';

function parseArguments(argv) {
  const options = { fixtures: [], random: 2000, seed: 33 };
  const rest = argv.slice(2);
  [options.spans, options.grammar] = rest.splice(0, 2);
  for (let k = 0; k < rest.length; ++k) {
    if (rest[k] === '--random') options.random = Number(rest[++k]);
    else if (rest[k] === '--seed') options.seed = Number(rest[++k]);
    else options.fixtures.push(rest[k]);
  }
  if (!options.spans || !options.grammar) {
    console.log('usage: node grammar_test.js LEXER_SPANS GRAMMAR FIXTURE... [--random N] [--seed S]');
    process.exit(2);
  }
  return options;
}

// A small seeded generator (mulberry32), so that a failure comes back.
function generator(seed) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return { next, pick: (list) => list[Math.floor(next() * list.length)] };
}

// Pieces of every kind of token and of the bytes around them, joined at
// random with and without blanks between them.
const pieces = {
  keywords: ['display', 'read', 'return', 'if', 'else', 'while', 'function'],
  neighbours: ['iff', 'If', 'WHILE', 'displays', 'Function', 'returnx', 'xread', 'if1', '1if', 'else.',
               '.if', 'elsewhile', 'whil', 'functio'],
  identifiers: ['x', 'X1', 'a2b3', 'abc', 'Z', 'n'],
  numbers: ['0', '007', '3.14', '1.', '.5', '.', '..', '1.2.3', '1x', '123abc', 'a.b', 'x.3', '1..2'],
  strings: ['"a b"', '""', '"', '"abc', '"x\ty"', '"if"', '"a"b"', '"é"', '"  "', '"_"', '"a  b c"',
            '"= x"', '"if 3.14 ( ;"', '" display "'],
  operators: ['=', '==', '===', '<', '>', '<=', '>=', '<==', '=>', '=<', '<>', '>>', '!', '!=', '&&', '||',
              '&', '|', '&&&', '|||', '+', '-', '*', '/', '%', '//', '///', '++', '--', '/=', '!!'],
  punctuation: ['(', ')', '{', '}', ':', ';', ','],
  joiners: ['_', '#', '@', '[', ']', "'", '$', '\\', '^', '`', '~', '?', '\x01', '\x7f', '_x', 'x_1',
            'a[1]', '_"', '#"', '_" ', '"_'],
  unicode: ['é', '中', '😀', '\u00a0', '\u3000', 'café', '😀smile', 'éx', 'ü"'],
};
const kinds = Object.keys(pieces);
const blanks = ['', '', '', ' ', ' ', '  ', '\t', ' \t ', '\v', '\f'];

function randomLines(count, seed) {
  const random = generator(seed);
  const lines = [];
  for (let k = 0; k < count; ++k) {
    let line = random.next() < 0.2 ? random.pick(blanks) : '';
    const length = 1 + Math.floor(random.next() * 12);
    for (let p = 0; p < length; ++p) {
      line += random.pick(pieces[random.pick(kinds)]) + random.pick(blanks);
    }
    if (random.next() < 0.02) line += '\0' + random.pick(pieces.strings) + ' x';
    lines.push(line);
  }
  return lines;
}

// The lines of a fixture as the editor holds them: decoded from UTF-8 with
// U+FFFD for what is not UTF-8, and cut at each line end.
function fixtureLines(file) {
  const text = new TextDecoder('utf-8').decode(fs.readFileSync(file));
  return text.split(/\r\n|\r|\n/);
}

// The fixtures of the folders: their *.lx and *.in files, and every file
// of their subfolders but a README (the inputs the fuzz targets keep).
function fixtureFiles(names) {
  const files = [];
  const walk = (folder, deeper) => {
    for (const entry of fs.readdirSync(folder).sort()) {
      const full = path.join(folder, entry);
      if (fs.statSync(full).isDirectory()) walk(full, true);
      else if (/\.(lx|in)$/.test(entry) || (deeper && !/^README/.test(entry))) files.push(full);
    }
  };
  for (const name of names) {
    if (fs.statSync(name).isDirectory()) walk(name, false);
    else files.push(name);
  }
  return files;
}

// The library's tokens of each line, in UTF-16 columns.
function libraryTokens(spansProgram, lines) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'lexer-grammar-'));
  const file = path.join(folder, 'lines.lx');
  try {
    fs.writeFileSync(file, lines.join('\n'));
    const output = execFileSync(spansProgram, [file], { encoding: 'utf8', maxBuffer: 1 << 28 });
    const perLine = output.split('\n').filter((l) => l !== '').map((l) => JSON.parse(l));
    if (perLine.length !== lines.length) {
      throw new Error(`the library gives ${perLine.length} lines for ${lines.length}`);
    }
    return perLine.map((tokens, k) => {
      // UTF-16 column of each byte offset of the line.
      const line = lines[k];
      const column = [];
      let unit = 0;
      for (const character of line) {
        const bytes = Buffer.byteLength(character, 'utf8');
        for (let b = 0; b < bytes; ++b) column.push(unit);
        unit += character.length;
      }
      column.push(unit);
      return tokens.map(([start, length, category]) => ({
        start: column[start], end: column[start + length], category,
      }));
    });
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// The grammar's tokens of a line: a token of the tokenizer each, but for a
// string literal, whose quotes are tokens of their own: its parts are put
// together up to the next string's beginning.
function grammarTokens(tokens, lineLength) {
  const out = [];
  for (const token of tokens) {
    const end = Math.min(token.endIndex, lineLength);
    if (token.startIndex >= end) continue;
    let category = null;
    for (let s = token.scopes.length - 1; s >= 0 && category === null; --s) {
      category = categoryOfScope.get(token.scopes[s]) ?? null;
    }
    if (category === null) continue;
    const last = out[out.length - 1];
    if (last && last.end === token.startIndex && category === 'STRING_LITERAL' &&
        last.category === category && !token.scopes.includes(stringBegin)) {
      last.end = end;
    } else {
      out.push({ start: token.startIndex, end, category });
    }
  }
  return out;
}

const show = (t) => `${t.start}-${t.end} ${t.category}`;

async function main() {
  const options = parseArguments(process.argv);
  const wasm = fs.readFileSync(path.join(path.dirname(require.resolve('vscode-oniguruma')), 'onig.wasm'));
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
  const registry = new vsctm.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (sources) => new oniguruma.OnigScanner(sources),
      createOnigString: (text) => new oniguruma.OnigString(text),
    }),
    loadGrammar: async () => vsctm.parseRawGrammar(fs.readFileSync(options.grammar, 'utf8'), options.grammar),
  });
  const grammar = await registry.loadGrammar('source.lexer');

  const groups = fixtureFiles(options.fixtures).map((file) => ({ name: file, lines: fixtureLines(file) }));
  groups.push({ name: `${options.random} random lines (seed ${options.seed})`,
                lines: randomLines(options.random, options.seed) });

  // The state between two lines outside every region.
  const between = grammar.tokenizeLine('', vsctm.INITIAL).ruleStack;
  let lines = 0, tokens = 0, mismatches = 0, unseen = 0, leaks = 0;
  const report = [];
  for (const group of groups) {
    const expected = libraryTokens(options.spans, group.lines);
    let state = vsctm.INITIAL;
    group.lines.forEach((line, k) => {
      const result = grammar.tokenizeLine(line, state);
      state = result.ruleStack;
      if (!state.equals(between)) {
        ++leaks;
        report.push(`${group.name}:${k + 1}: the grammar carries a state into the next line: ${JSON.stringify(line)}`);
        state = between;
      }
      ++lines;
      // A token of no bytes, the closing quote an unterminated literal is
      // given when it stands alone after a blank, has nothing to colour:
      // the one difference the grammar is allowed.
      const library = [];
      for (const token of expected[k]) {
        ++tokens;
        const nulAt = line.indexOf('\0');
        const lineEnd = nulAt < 0 ? line.length : nulAt;
        if (token.start === token.end && token.start === lineEnd && token.category === 'UNKNOWN') {
          ++unseen;
        } else {
          library.push(token);
        }
      }
      const seen = grammarTokens(result.tokens, line.length);
      const a = library.map(show).join(', ');
      const b = seen.map(show).join(', ');
      if (a !== b) {
        ++mismatches;
        if (report.length < 30) {
          report.push(`${group.name}:${k + 1}: ${JSON.stringify(line)}\n  library ${a}\n  grammar ${b}`);
        }
      }
    });
  }
  for (const line of report) console.log(line);
  console.log(`${groups.length} groups, ${lines} lines, ${tokens} tokens of the library: ` +
              `${mismatches} lines that differ, ${leaks} states carried over; ` +
              `${unseen} tokens of no bytes not coloured (the known difference)`);
  process.exit(mismatches === 0 && leaks === 0 ? 0 : 1);
}

main().catch((error) => {
  console.log(error.stack || String(error));
  process.exit(1);
});
