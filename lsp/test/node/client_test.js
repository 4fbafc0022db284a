// SPDX-License-Identifier: MIT
// client_test.js - lexer-lsp driven by a client written on
// vscode-languageserver-protocol / vscode-jsonrpc.
//
//   node client_test.js SERVER REFERENCE_TOKENS FIXTURE...
//
// For each position encoding (utf-8 with diagnostics pushed, utf-16 with
// diagnostics pulled) it starts the server,
// initializes it offering that encoding, opens every fixture, and checks
// the semantic tokens (decoded) and the diagnostics against the reference
// lexer's spans and categories, which REFERENCE_TOKENS prints for a file.
// Then it applies random incremental edits to each document, checking the
// tokens again after each one, by full answers and by deltas in turn.
'use strict';
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const rpc = require('vscode-jsonrpc/node');
const lsp = require('vscode-languageserver-protocol');

const [server, referenceTokens, ...fixtures] = process.argv.slice(2);
if (!server || !referenceTokens || fixtures.length === 0) {
  console.error('usage: node client_test.js SERVER REFERENCE_TOKENS FIXTURE...');
  process.exit(2);
}

// The categories' codes, as the library numbers them, and the semantic
// token type each one gets (none for punctuation and unrecognised tokens).
const typeOfCategory = {
  0: 'keyword', 1: 'variable', 2: 'operator', 3: 'operator', 4: 'operator', 5: 'operator',
  6: 'number', 7: 'string', 15: 'comment',
};
const UNKNOWN = 16;

let failures = 0;
function check(condition, what) {
  if (!condition) {
    failures++;
    console.error('FAIL: ' + what);
  }
  return condition;
}

// Lines as the protocol splits them: LF, CRLF and a lone CR end a line.
function splitLines(text) {
  return text.split(/\r\n|\r|\n/);
}

// A byte offset of a line's UTF-8 as a client's character offset.
function toClient(lineText, byte, encoding) {
  if (encoding === 'utf-8') return byte;
  return Buffer.from(lineText, 'utf8').subarray(0, byte).toString('utf8').length;
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'lexer-lsp-client-'));
let scratchCount = 0;

// The reference lexer's tokens of a text: per line, [column, length,
// category, text] of each token, in bytes.
function reference(text) {
  const file = path.join(scratch, `t${scratchCount++}.lx`);
  fs.writeFileSync(file, Buffer.from(text, 'utf8'));
  return JSON.parse(execFileSync(referenceTokens, [file], { encoding: 'utf8', maxBuffer: 1 << 28 }));
}

function expectedTokens(text, encoding) {
  const lines = splitLines(text);
  const table = reference(text);
  check(table.length === lines.length, `the reference has ${table.length} lines, the text ${lines.length}`);
  const tokens = [];
  const diagnostics = [];
  table.forEach((line, index) => {
    for (const [column, length, category, tokenText] of line) {
      const start = toClient(lines[index], column, encoding);
      const end = toClient(lines[index], column + length, encoding);
      if (category === UNKNOWN) diagnostics.push(`${index}:${start}-${end} unrecognised token \`${tokenText}\``);
      const type = typeOfCategory[category];
      if (type !== undefined && length > 0) tokens.push(`${index}:${start}+${end - start} ${type}`);
    }
  });
  return { tokens, diagnostics };
}

function decode(data, legend) {
  const tokens = [];
  let line = 0;
  let start = 0;
  for (let i = 0; i + 4 < data.length; i += 5) {
    start = data[i] === 0 ? start + data[i + 1] : data[i + 1];
    line += data[i];
    tokens.push(`${line}:${start}+${data[i + 2]} ${legend[data[i + 3]]}`);
  }
  return tokens;
}

function sameList(got, want, what) {
  if (got.length === want.length && got.every((x, i) => x === want[i])) return true;
  const at = got.findIndex((x, i) => x !== want[i]);
  return check(false, `${what}: ${got.length} items, ${want.length} expected; first difference at ${at}: got ${got[at]}, want ${want[at]}`);
}

// A seeded random number generator, so that a failure repeats.
function randomGenerator(seed) {
  let state = seed >>> 0;
  return (n) => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state % n;
  };
}
const pieces = ['x', '=', '3', ' ', '\t', '"', '_', 'if', '<=', '//', '\n', '\r', '\r\n',
  'é', '中', '😀', '.', '1a', '!', 'while', '&&'];

// A random position in text, at a character boundary (never inside a
// surrogate pair), as a line and an offset in the encoding.
function randomPosition(text, random, encoding) {
  const lines = splitLines(text);
  const line = random(lines.length);
  const chars = Array.from(lines[line]);
  const prefix = chars.slice(0, random(chars.length + 1)).join('');
  const character = encoding === 'utf-8' ? Buffer.byteLength(prefix, 'utf8') : prefix.length;
  return { line, character, offset: offsetOf(text, line) + prefix.length };
}
function offsetOf(text, line) {
  const ends = /\r\n|\r|\n/g;
  let offset = 0;
  for (let i = 0; i < line; i++) {
    ends.exec(text);
    offset = ends.lastIndex;
  }
  return offset;
}

async function session(encoding, pull) {
  const child = spawn(server, [], { stdio: ['pipe', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  const connection = rpc.createMessageConnection(
    new rpc.StreamMessageReader(child.stdout), new rpc.StreamMessageWriter(child.stdin));
  // Pushed diagnostics come only when a document's set changed, before
  // the answer to the request that follows the change: the last set pushed
  // is the document's when that answer has come. With pull, the client
  // asks, and an unchanged set is answered as such.
  const published = new Map();
  connection.onNotification(lsp.PublishDiagnosticsNotification.type, (params) => {
    published.set(params.uri, params);
  });
  const pulled = new Map();
  const diagnosticsOf = async (uri) => {
    if (!pull) return published.get(uri);
    const last = pulled.get(uri);
    const report = await connection.sendRequest(lsp.DocumentDiagnosticRequest.type, {
      textDocument: { uri }, previousResultId: last ? last.resultId : undefined,
    });
    if (report.kind === 'unchanged') {
      check(last && report.resultId === last.resultId, `${encoding}: "unchanged" for a set never sent`);
      return { diagnostics: last ? last.items : [] };
    }
    pulled.set(uri, report);
    return { diagnostics: report.items };
  };
  connection.listen();

  const init = await connection.sendRequest(lsp.InitializeRequest.type, {
    processId: process.pid, rootUri: null,
    capabilities: pull ? { general: { positionEncodings: [encoding] }, textDocument: { diagnostic: {} } }
      : { general: { positionEncodings: [encoding] } },
  });
  check(!pull || init.capabilities.diagnosticProvider, `${encoding}: no diagnosticProvider for a pulling client`);
  const caps = init.capabilities;
  check(caps.positionEncoding === encoding, `${encoding}: the server chose ${caps.positionEncoding}`);
  check(caps.textDocumentSync.change === lsp.TextDocumentSyncKind.Incremental, 'incremental sync');
  const legend = caps.semanticTokensProvider.legend.tokenTypes;
  await connection.sendNotification(lsp.InitializedNotification.type, {});

  // A message is "unrecognised token `TEXT`: why"; the reason is checked
  // in-process, here only that there is one.
  const withoutReason = (message) => {
    const at = message.lastIndexOf('`: ');
    check(at >= 0 && at + 3 < message.length, `a diagnostic gives no reason: ${message}`);
    return at >= 0 ? message.slice(0, at + 1) : message;
  };
  const diagnosticList = (params) => params.diagnostics.map((d) =>
    `${d.range.start.line}:${d.range.start.character}-${d.range.end.character} ${withoutReason(d.message)}`);
  let checks = 0;
  const compare = async (uri, text, version, tokens, what) => {
    const want = expectedTokens(text, encoding);
    sameList(decode(tokens, legend), want.tokens, `${encoding} ${what}: semantic tokens`);
    const diagnostics = await diagnosticsOf(uri);
    sameList(diagnosticList(diagnostics), want.diagnostics, `${encoding} ${what}: diagnostics`);
    checks++;
  };

  for (const [n, fixture] of fixtures.entries()) {
    const uri = 'file://' + path.resolve(fixture);
    let text = fs.readFileSync(fixture, 'utf8');
    let version = 1;
    await connection.sendNotification(lsp.DidOpenTextDocumentNotification.type, {
      textDocument: { uri, languageId: 'lexer', version, text },
    });
    let result = await connection.sendRequest(lsp.SemanticTokensRequest.type, { textDocument: { uri } });
    let data = result.data;
    await compare(uri, text, version, data, path.basename(fixture));

    const random = randomGenerator(n * 7919 + (encoding === 'utf-8' ? 1 : 2));
    for (let step = 0; step < 60; step++) {
      const changes = [];
      for (let c = 1 + random(2); c > 0; c--) {
        let a = randomPosition(text, random, encoding);
        let b = random(3) === 0 ? randomPosition(text, random, encoding) : a;
        if (b.offset < a.offset) [a, b] = [b, a];
        let insert = '';
        for (let k = random(3); k > 0; k--) insert += pieces[random(pieces.length)];
        changes.push({ range: { start: { line: a.line, character: a.character }, end: { line: b.line, character: b.character } }, text: insert });
        text = text.slice(0, a.offset) + insert + text.slice(b.offset);
      }
      version++;
      await connection.sendNotification(lsp.DidChangeTextDocumentNotification.type, {
        textDocument: { uri, version }, contentChanges: changes,
      });
      if (step % 2 === 0) {
        result = await connection.sendRequest(lsp.SemanticTokensDeltaRequest.type, {
          textDocument: { uri }, previousResultId: result.resultId,
        });
        if (result.edits) {
          for (const e of result.edits) data.splice(e.start, e.deleteCount, ...(e.data || []));
        } else {
          data = result.data;
        }
      } else {
        result = await connection.sendRequest(lsp.SemanticTokensRequest.type, { textDocument: { uri } });
        data = result.data;
      }
      await compare(uri, text, version, data, `${path.basename(fixture)} after edit ${step}`);
      if (failures > 20) break;
    }
    await connection.sendNotification(lsp.DidCloseTextDocumentNotification.type, { textDocument: { uri } });
  }

  await connection.sendRequest(lsp.ShutdownRequest.type);
  await connection.sendNotification(lsp.ExitNotification.type);
  const code = await exited;
  connection.dispose();
  check(code === 0, `${encoding}: the server ended with status ${code}`);
  check(stderr === '', `${encoding}: the server wrote on standard error: ${stderr}`);
  console.log(`${encoding}: ${checks} checks of ${fixtures.length} fixtures`);
}

(async () => {
  try {
    await session('utf-8', false);
    await session('utf-16', true);
  } catch (error) {
    check(false, String(error && error.stack || error));
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  if (failures > 0) {
    console.error(`${failures} failure(s)`);
    process.exit(1);
  }
  console.log('all passed');
})();
