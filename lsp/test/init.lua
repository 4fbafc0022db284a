-- SPDX-License-Identifier: MIT
-- init.lua - Neovim with lexer-lsp on *.lx files, for the tests and the
-- README's picture:
--
--   LEXER_LSP=path/to/lexer-lsp nvim --headless -u lsp/test/init.lua FILE.lx
--
-- It starts the server on the file through editors/nvim (the filetype and
-- the start-up a user installs) and, once the diagnostics have come,
-- colours the file by the server's semantic tokens (this Neovim has no
-- semantic highlighting of its own). With LEXER_LSP_REPORT set it then
-- writes what the editor holds to that file, as JSON, and quits: the
-- diagnostics as vim.diagnostic.get() gives them, the hover text at each
-- position listed in LEXER_LSP_HOVER ("line:col,line:col", 0-based), the
-- number of semantic tokens, whether editors/nvim coloured the buffer as
-- the tokens say and mapped K to the hover, and how the server ended.
--
-- With LEXER_LSP_CHECK set to nvim/features.lua it runs that file's check
-- LEXER_LSP_CHECK_NAME once the client has started, in place of the
-- above, and writes its failures and the number of answers it compared to
-- LEXER_LSP_REPORT.
vim.opt.swapfile = false
vim.opt.shadafile = 'NONE'
vim.opt.termguicolors = true
vim.cmd('syntax off')
vim.cmd('highlight Normal guifg=#24292f guibg=#ffffff')
vim.cmd('highlight SignColumn guibg=NONE')
vim.cmd('highlight LineNr guifg=#8c959f')

local server = os.getenv('LEXER_LSP') or 'lexer-lsp'
local report = os.getenv('LEXER_LSP_REPORT')
local check = os.getenv('LEXER_LSP_CHECK')

-- The legend's types, coloured with the editor's usual groups.
local groups = {
  keyword = 'Keyword', variable = 'Identifier', number = 'Number',
  string = 'String', comment = 'Comment', operator = 'Operator',
}
vim.cmd([[
  highlight Keyword guifg=#cf222e gui=bold
  highlight Identifier guifg=#0550ae
  highlight Number guifg=#116329
  highlight String guifg=#0a3069
  highlight Comment guifg=#6e7781 gui=italic
  highlight Operator guifg=#8250df
  highlight DiagnosticUnderlineWarn gui=undercurl guisp=#bf8700
  highlight DiagnosticVirtualTextWarn guifg=#9a6700
]])

local namespace = vim.api.nvim_create_namespace('lexer-lsp-tokens')

-- Asks for the semantic tokens and colours the buffer with them; returns
-- how many there were.
local function colour(client, bufnr)
  local answer = client.request_sync('textDocument/semanticTokens/full',
    { textDocument = vim.lsp.util.make_text_document_params(bufnr) }, 5000, bufnr)
  if not answer or not answer.result then return -1 end
  local legend = client.server_capabilities.semanticTokensProvider.legend.tokenTypes
  local data = answer.result.data
  vim.api.nvim_buf_clear_namespace(bufnr, namespace, 0, -1)
  local line, start = 0, 0
  for i = 1, #data, 5 do
    if data[i] == 0 then start = start + data[i + 1] else start = data[i + 1] end
    line = line + data[i]
    local text = vim.api.nvim_buf_get_lines(bufnr, line, line + 1, false)[1] or ''
    -- The server counts in UTF-16 units; the buffer in bytes.
    local ok, from = pcall(vim.str_byteindex, text, start, true)
    local ok_end, to = pcall(vim.str_byteindex, text, start + data[i + 2], true)
    if ok and ok_end then
      vim.api.nvim_buf_add_highlight(bufnr, namespace, groups[legend[data[i + 3] + 1]] or 'Normal', line, from, to)
    end
  end
  return #data / 5
end

local function write_report(result)
  local file = assert(io.open(report, 'w'))
  file:write(vim.fn.json_encode(result))
  file:close()
end

local function finish(client, bufnr)
  local result = { diagnostics = {}, hovers = {} }
  for _, d in ipairs(vim.diagnostic.get(bufnr)) do
    table.insert(result.diagnostics, {
      lnum = d.lnum, col = d.col, end_lnum = d.end_lnum, end_col = d.end_col,
      severity = d.severity, message = d.message, source = d.source,
    })
  end
  for spot in string.gmatch(os.getenv('LEXER_LSP_HOVER') or '', '[^,]+') do
    local line, col = spot:match('(%d+):(%d+)')
    local answer = client.request_sync('textDocument/hover', {
      textDocument = vim.lsp.util.make_text_document_params(bufnr),
      position = { line = tonumber(line), character = tonumber(col) },
    }, 5000, bufnr)
    local value = vim.NIL
    if answer and answer.result and answer.result ~= vim.NIL then value = answer.result.contents.value end
    table.insert(result.hovers, { position = spot, value = value })
  end
  result.semantic_tokens = colour(client, bufnr)
  -- editors/nvim colours the buffer itself where Neovim has no semantic
  -- highlighting, and maps K to the hover in the buffer.
  local function marks(name)
    local out = {}
    for _, m in ipairs(vim.api.nvim_buf_get_extmarks(bufnr, vim.api.nvim_create_namespace(name), 0, -1,
        { details = true })) do
      table.insert(out, table.concat({ m[2], m[3], m[4].end_col, m[4].hl_group }, ' '))
    end
    return table.concat(out, ',')
  end
  vim.wait(2000, function() return marks('lexer-lsp-colours') ~= '' end, 20)
  result.plugin_colours = vim.lsp.semantic_tokens ~= nil or
    (marks('lexer-lsp-colours') ~= '' and marks('lexer-lsp-colours') == marks('lexer-lsp-tokens'))
  result.hover_key = vim.fn.maparg('K', 'n', false, true).buffer == 1
  -- Stopping the client sends shutdown and exit; the server must end.
  local ended = false
  client.stop()
  ended = vim.wait(5000, function() return client.is_stopped() end, 20)
  result.server_stopped = ended
  write_report(result)
  vim.cmd('qall!')
end

-- One check of nvim/features.lua, on a client that has answered
-- initialize (the buffer's didOpen goes out then, before any request).
local function run_check(client, bufnr)
  local failures, compared = { 'the client did not start' }, 0
  if client and vim.wait(10000, function() return client.initialized end, 5) then
    failures, compared = dofile(check).run(os.getenv('LEXER_LSP_CHECK_NAME'), client, bufnr)
  end
  if client then
    client.stop()
    if not vim.wait(5000, function() return client.is_stopped() end, 20) then
      table.insert(failures, 'the server did not end when Neovim stopped it')
    end
  end
  write_report({ failures = failures, compared = compared })
  vim.cmd('qall!')
end

-- The filetype and the server's start as a user installs them: the
-- repository's editors/nvim on the runtime path.
local here = vim.fn.fnamemodify(debug.getinfo(1, 'S').source:sub(2), ':p:h')
vim.opt.runtimepath:prepend(vim.fn.fnamemodify(here .. '/../../editors/nvim', ':p'))
vim.g.lexer_lsp_cmd = { server }

-- The lexer-lsp client attached to a buffer, if any.
local function attached(bufnr)
  for _, client in pairs((vim.lsp.get_clients or vim.lsp.get_active_clients)()) do
    if client.name == 'lexer-lsp' and vim.lsp.buf_is_attached(bufnr, client.id) then return client end
  end
end

vim.api.nvim_create_autocmd('FileType', {
  pattern = 'lexer',
  callback = function(args)
    local bufnr = args.buf
    -- After editors/nvim's own FileType handler, which starts the server.
    vim.defer_fn(function()
      local client
      vim.wait(10000, function() client = attached(bufnr); return client ~= nil end, 20)
      if check and report then return run_check(client, bufnr) end
      vim.wait(10000, function() return #vim.diagnostic.get(bufnr) > 0 end, 20)
      if client then colour(client, bufnr) end
      if report then finish(client, bufnr) end
    end, 0)
  end,
})
