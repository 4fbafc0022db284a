// SPDX-License-Identifier: MIT
// package_test.js - the extension as packaged: its manifest, its language
// configuration, and its bundled client, loaded alone (no node_modules
// beside it) under a stand-in for VS Code's API.
//
//   node package_test.js VSIX BUNDLE
'use strict';

const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const Module = require('module');

const [vsix, bundle] = process.argv.slice(2);
const here = path.join(__dirname, '..');
const read = (file) => JSON.parse(fs.readFileSync(path.join(here, file), 'utf8'));
const checks = [];
function check(name, body) {
  try {
    body();
    checks.push(`ok   ${name}`);
  } catch (error) {
    checks.push(`FAIL ${name}: ${error.message}`);
  }
}

const manifest = read('package.json');
check('the manifest names the language, its files, its grammar and its setting', () => {
  const language = manifest.contributes.languages.find((l) => l.id === 'lexer');
  assert.deepStrictEqual(language.extensions, ['.lx']);
  assert.strictEqual(language.configuration, './language-configuration.json');
  const grammar = manifest.contributes.grammars.find((g) => g.language === 'lexer');
  assert.strictEqual(grammar.path, './syntaxes/lexer.tmLanguage.json');
  assert.strictEqual(grammar.scopeName, read(grammar.path).scopeName);
  assert.strictEqual(manifest.main, './dist/extension.js');
  assert.strictEqual(manifest.contributes.configuration.properties['lexer.server.path'].type, 'string');
  assert.ok(fs.statSync(vsix).size > 0);
});
check('engines.vscode is the oldest VS Code the client library supports', () => {
  const client = require(path.join(here, 'node_modules/vscode-languageclient/package.json'));
  assert.strictEqual(manifest.engines.vscode, client.engines.vscode);
  assert.strictEqual(manifest.dependencies['vscode-languageclient'], client.version);
});
check('the language configuration: comments, brackets, pairs, words', () => {
  const configuration = read('language-configuration.json');
  assert.strictEqual(configuration.comments.lineComment, '//');
  assert.deepStrictEqual(configuration.brackets, [['(', ')'], ['{', '}']]);
  const opens = configuration.autoClosingPairs.map((p) => p.open + p.close);
  assert.deepStrictEqual(opens, ['()', '{}', '""']);
  assert.deepStrictEqual(configuration.surroundingPairs.map((p) => p.join('')), ['()', '{}', '""']);
  // A word is an identifier: a letter, then letters and digits.
  const words = 'X1=a2b3+_x; 1x "ok"'.match(new RegExp(configuration.wordPattern, 'g'));
  assert.deepStrictEqual(words, ['X1', 'a2b3', 'x', 'x', 'ok']);
});

// The bundle, alone in a folder of its own, with VS Code's API stood in
// for: the warnings it shows, and every module it asks for.
function activate(settingPath, searchPath) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'lexer-vsix-'));
  const copy = path.join(folder, 'extension.js');
  fs.copyFileSync(bundle, copy);
  const warnings = [];
  const requested = new Set();
  const anything = new Proxy(function () {}, {
    get: (target, key) => (key === 'then' ? undefined : key === Symbol.toPrimitive ? () => '' : anything),
    apply: () => anything,
    construct: () => anything,
  });
  const vscode = new Proxy({}, {
    get: (target, key) => {
      if (key === 'workspace') {
        return { getConfiguration: (section) => ({
          get: (name, fallback) => (section === 'lexer' && name === 'server.path' ? settingPath : fallback),
        }) };
      }
      if (key === 'window') return { showWarningMessage: (message) => { warnings.push(message); } };
      return anything;
    },
  });
  const load = Module._load;
  const savedPath = process.env.PATH;
  Module._load = function (request, parent, isMain) {
    if (parent && parent.filename === copy) requested.add(request);
    return request === 'vscode' ? vscode : load.call(this, request, parent, isMain);
  };
  process.env.PATH = searchPath;
  try {
    const extension = require(copy);
    return extension.activate({ subscriptions: [] }).then(() => ({ warnings, requested }));
  } finally {
    Module._load = load;
    process.env.PATH = savedPath;
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

(async () => {
  const missing = await activate('', path.join(os.tmpdir(), 'no-such-folder'));
  check('without a server on PATH, one warning says how to build it', () => {
    assert.strictEqual(missing.warnings.length, 1);
    assert.match(missing.warnings[0], /lexer-lsp is not on PATH/);
    assert.match(missing.warnings[0], /--target lexer_lsp/);
    assert.match(missing.warnings[0], /lexer\.server\.path/);
  });
  check('the bundle needs no module but VS Code\'s and node\'s own', () => {
    const others = [...missing.requested].filter((r) => r !== 'vscode' && !Module.isBuiltin(r));
    assert.deepStrictEqual(others, []);
  });
  const wrong = await activate('/no/such/lexer-lsp', '');
  check('a setting that names no program is said so', () => {
    assert.strictEqual(wrong.warnings.length, 1);
    assert.match(wrong.warnings[0], /"\/no\/such\/lexer-lsp" \(setting lexer\.server\.path\) does not exist/);
  });
  for (const line of checks) console.log(line);
  process.exit(checks.some((line) => line.startsWith('FAIL')) ? 1 : 0);
})().catch((error) => {
  console.log(error.stack || String(error));
  process.exit(1);
});
