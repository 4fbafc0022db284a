-- SPDX-License-Identifier: MIT
-- lexer.lua - lexer-lsp for every buffer of filetype `lexer` (*.lx, which
-- ftdetect/lexer.vim sets), on Neovim 0.7 and newer: warnings on
-- unrecognised tokens, the hover on K, and each token coloured by the
-- server's semantic tokens. Neovim 0.9 and newer colour them themselves;
-- on 0.7 and 0.8, which have no semantic highlighting, this file asks for
-- the tokens and colours the buffer with the usual groups, again after
-- each change.
--
-- The server is vim.g.lexer_lsp_cmd (a list: the program and its
-- arguments), or else `lexer-lsp` found on PATH.
if vim.g.loaded_lexer_lsp then
  return
end
vim.g.loaded_lexer_lsp = true

-- Neovim 0.7, which has no vim.lsp.start: one client for every buffer.
local client_id

-- The semantic tokens as highlights, where Neovim has no semantic
-- highlighting of its own (before 0.9).
local namespace = vim.api.nvim_create_namespace('lexer-lsp-colours')
local groups = {
  keyword = 'Keyword', variable = 'Identifier', number = 'Number',
  string = 'String', comment = 'Comment', operator = 'Operator',
}

local function colour(client, bufnr)
  local params = { textDocument = vim.lsp.util.make_text_document_params(bufnr) }
  client.request('textDocument/semanticTokens/full', params, function(err, result)
    if err or not result or not vim.api.nvim_buf_is_valid(bufnr) then return end
    local legend = client.server_capabilities.semanticTokensProvider.legend.tokenTypes
    local utf16 = client.offset_encoding ~= 'utf-8'
    local data = result.data
    vim.api.nvim_buf_clear_namespace(bufnr, namespace, 0, -1)
    local line, start = 0, 0
    for i = 1, #data, 5 do
      line = line + data[i]
      start = (data[i] == 0 and start or 0) + data[i + 1]
      local text = vim.api.nvim_buf_get_lines(bufnr, line, line + 1, false)[1] or ''
      local from, to = start, start + data[i + 2]
      if utf16 then
        local ok_from, byte_from = pcall(vim.str_byteindex, text, from, true)
        local ok_to, byte_to = pcall(vim.str_byteindex, text, to, true)
        if not (ok_from and ok_to) then goto next end
        from, to = byte_from, byte_to
      end
      vim.api.nvim_buf_add_highlight(bufnr, namespace, groups[legend[data[i + 3] + 1]] or 'Normal', line, from, to)
      ::next::
    end
  end, bufnr)
end

local function on_attach(client, bufnr)
  if vim.lsp.semantic_tokens or not client.server_capabilities.semanticTokensProvider then return end
  colour(client, bufnr)
  local pending = false
  vim.api.nvim_create_autocmd({ 'TextChanged', 'TextChangedI' }, {
    buffer = bufnr,
    callback = function()
      if pending then return end
      pending = true
      vim.defer_fn(function()
        pending = false
        if not client.is_stopped() then colour(client, bufnr) end
      end, 150)
    end,
  })
end

local function start(bufnr)
  local cmd = vim.g.lexer_lsp_cmd or { 'lexer-lsp' }
  if vim.fn.executable(cmd[1]) == 0 then
    vim.notify('lexer: ' .. cmd[1] .. ' is not found; build it with `cmake --build build --target lexer_lsp`'
      .. ' and put build/bin/lexer-lsp on PATH, or set vim.g.lexer_lsp_cmd', vim.log.levels.WARN)
    return
  end
  local config = { name = 'lexer-lsp', cmd = cmd, root_dir = vim.fn.getcwd(), on_attach = on_attach }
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
