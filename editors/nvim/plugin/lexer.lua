-- SPDX-License-Identifier: MIT
-- lexer.lua - lexer-lsp for every buffer of filetype `lexer` (*.lx, which
-- ftdetect/lexer.vim sets), on Neovim 0.7 and newer: warnings on
-- unrecognised tokens, and the hover on K. Neovim 0.9 and newer also
-- colour each token by the server's semantic tokens; 0.7 and 0.8 have no
-- semantic highlighting of their own.
--
-- The server is vim.g.lexer_lsp_cmd (a list: the program and its
-- arguments), or else `lexer-lsp` found on PATH.
if vim.g.loaded_lexer_lsp then
  return
end
vim.g.loaded_lexer_lsp = true

-- Neovim 0.7, which has no vim.lsp.start: one client for every buffer.
local client_id

local function start(bufnr)
  local cmd = vim.g.lexer_lsp_cmd or { 'lexer-lsp' }
  if vim.fn.executable(cmd[1]) == 0 then
    vim.notify('lexer: ' .. cmd[1] .. ' is not found; build it with `cmake --build build --target lexer_lsp`'
      .. ' and put build/bin/lexer-lsp on PATH, or set vim.g.lexer_lsp_cmd', vim.log.levels.WARN)
    return
  end
  local config = { name = 'lexer-lsp', cmd = cmd, root_dir = vim.fn.getcwd() }
  if vim.lsp.start then
    -- 0.8 and newer: starts the client, or attaches the one already running.
    vim.lsp.start(config)
  else
    if client_id == nil or vim.lsp.client_is_stopped(client_id) then
      client_id = vim.lsp.start_client(config)
    end
    vim.lsp.buf_attach_client(bufnr, client_id)
  end
  -- Before 0.10, K runs 'keywordprg' (man) unless a buffer maps it.
  vim.keymap.set('n', 'K', vim.lsp.buf.hover, { buffer = bufnr, desc = 'lexer-lsp: hover' })
end

vim.api.nvim_create_autocmd('FileType', {
  pattern = 'lexer',
  callback = function(args) start(args.buf) end,
})
