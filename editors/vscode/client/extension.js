// SPDX-License-Identifier: MIT
// extension.js - starts lexer-lsp for the documents of the language `lexer`
// (*.lx): warnings on unrecognised tokens, hover, and semantic colours that
// refine the grammar's. The server is the setting `lexer.server.path`, or
// `lexer-lsp` found on PATH; when there is none, one notification says how
// to get it, and the grammar's colours stay.
'use strict';

const fs = require('fs');
const path = require('path');
const vscode = require('vscode');
const { LanguageClient, TransportKind } = require('vscode-languageclient/node');

let client;

// The program named by the setting, or lexer-lsp on PATH; undefined if
// neither is there.
function findServer() {
  const configured = vscode.workspace.getConfiguration('lexer').get('server.path', '').trim();
  if (configured !== '') return fs.existsSync(configured) ? configured : undefined;
  const names = process.platform === 'win32' ? ['lexer-lsp.exe', 'lexer-lsp'] : ['lexer-lsp'];
  for (const folder of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of names) {
      const candidate = path.join(folder, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        if (fs.statSync(candidate).isFile()) return candidate;
      } catch {
        // not here
      }
    }
  }
  return undefined;
}

async function activate(context) {
  const server = findServer();
  if (!server) {
    const configured = vscode.workspace.getConfiguration('lexer').get('server.path', '').trim();
    vscode.window.showWarningMessage(
      (configured ? `lexer: the server "${configured}" (setting lexer.server.path) does not exist. `
                  : 'lexer: lexer-lsp is not on PATH, so there are no warnings or hover, only the grammar\'s colours. ') +
      'Build it with `cmake -S . -B build && cmake --build build --target lexer_lsp` in the lexer sources ' +
      '(it needs nlohmann/json), then put build/bin/lexer-lsp on PATH or set lexer.server.path.');
    return;
  }
  const run = { command: server, args: [], transport: TransportKind.stdio };
  client = new LanguageClient('lexer', 'lexer-lsp', { run, debug: run }, {
    documentSelector: [{ language: 'lexer' }],
  });
  context.subscriptions.push(client);
  await client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
