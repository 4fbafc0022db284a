-- SPDX-License-Identifier: MIT
-- lexer.lua - lexer-lsp for every buffer of filetype `lexer` (*.lx, which
-- ftdetect/lexer.vim sets), on Neovim 0.7 and newer: warnings on
-- unrecognised tokens, the hover on K, and each token coloured by the
-- server's semantic tokens.
--
-- Neovim 0.9 and newer colour the tokens and take the diagnostics
-- themselves. On 0.7 and 0.8 this file does both, in a way that keeps a
-- keystroke's cost independent of the document's length:
-- - the pushed diagnostics go through a handler of its own, which reads
--   only the lines the diagnostics stand on (Neovim's own reads every line
--   of the buffer for each message) and gives vim.diagnostic the same
--   diagnostics as Neovim's would, in the same namespace;
-- - the colours cover only the lines in sight in the buffer's windows,
--   with a margin: they are asked for with semanticTokens/range after each
--   change, scroll or resize, and those that go out of sight are cleared.
--
-- The server is vim.g.lexer_lsp_cmd (a list: the program and its
-- arguments), or else `lexer-lsp` found on PATH.
if vim.g.loaded_lexer_lsp then
  return
end
vim.g.loaded_lexer_lsp = true

-- Neovim 0.7, which has no vim.lsp.start: one client for every buffer.
local client_id

-- Diagnostics ------------------------------------------------------------

-- The texts of the rows (0-based, the keys of `rows`) of a buffer, by row,
-- read in runs of consecutive rows; from the file when the buffer is not
-- loaded, as Neovim does. nil when there is nothing to read.
local function lines_at(bufnr, rows)
  local out = {}
  if vim.api.nvim_buf_is_loaded(bufnr) then
    local wanted = vim.tbl_keys(rows)
    table.sort(wanted)
    local i = 1
    while i <= #wanted do
      local j = i
      while j < #wanted and wanted[j + 1] == wanted[j] + 1 do j = j + 1 end
      for k, text in ipairs(vim.api.nvim_buf_get_lines(bufnr, wanted[i], wanted[j] + 1, false)) do
        out[wanted[i] + k - 1] = text
      end
      i = j + 1
    end
    return out
  end
  local file = io.open(vim.api.nvim_buf_get_name(bufnr))
  if not file then return nil end
  local content = file:read('*a')
  file:close()
  if not content then return nil end
  local row = 0
  for text in vim.gsplit(content, '\n', true) do
    if rows[row] then out[row] = text end
    row = row + 1
  end
  return out
end

-- A server's column on a row as a byte of the line; the column itself
-- where the line is missing or the column does not fall in it.
local function byte_of(lines, row, character, encoding)
  if not lines or encoding == 'utf-8' then return character end
  local ok, byte = pcall(vim.str_byteindex, lines[row], character, encoding == 'utf-16')
  return ok and byte or character
end

local function severity_of(severity)
  if type(severity) == 'string' then return vim.lsp.protocol.DiagnosticSeverity[severity] end
  return severity
end

-- textDocument/publishDiagnostics for Neovim 0.7 and 0.8: the diagnostics
-- as vim.diagnostic holds them, with the fields Neovim's handler fills,
-- its namespace for the client, and a configuration given by vim.lsp.with
-- kept for that namespace as Neovim keeps it.
local function on_publish_diagnostics(_, result, ctx, config)
  local fname = vim.uri_to_fname(result.uri)
  local diagnostics = result.diagnostics
  if #diagnostics == 0 and vim.fn.bufexists(fname) == 0 then return end
  local bufnr = vim.fn.bufadd(fname)
  if not bufnr then return end
  local id = ctx.client_id or -1
  local namespace = vim.lsp.diagnostic.get_namespace(id)
  if config then
    for _, opt in pairs(config) do
      if type(opt) == 'table' and not opt.severity and opt.severity_limit then
        opt.severity = { min = severity_of(opt.severity_limit) }
      end
    end
    vim.diagnostic.config(config, namespace)
  end
  local client = vim.lsp.get_client_by_id(id)
  local encoding = client and client.offset_encoding or 'utf-16'
  local lines
  if encoding ~= 'utf-8' then
    local rows = {}
    for _, d in ipairs(diagnostics) do
      for _, at in ipairs({ d.range.start.line, d.range['end'].line }) do
        if type(at) == 'number' and at >= 0 then rows[at] = true end
      end
    end
    lines = lines_at(bufnr, rows)
  end
  local out = {}
  for i, d in ipairs(diagnostics) do
    local from, to = d.range.start, d.range['end']
    out[i] = {
      lnum = from.line,
      col = byte_of(lines, from.line, from.character, encoding),
      end_lnum = to.line,
      end_col = byte_of(lines, to.line, to.character, encoding),
      severity = severity_of(d.severity),
      message = d.message,
      source = d.source,
      code = d.code,
      user_data = {
        lsp = {
          code = d.code,
          codeDescription = d.codeDescription,
          tags = d.tags,
          relatedInformation = d.relatedInformation,
          data = d.data,
        },
      },
    }
  end
  vim.diagnostic.set(namespace, bufnr, out)
end

-- Colours ----------------------------------------------------------------

local namespace = vim.api.nvim_create_namespace('lexer-lsp-colours')
local groups = {
  keyword = 'Keyword', variable = 'Identifier', number = 'Number',
  string = 'String', comment = 'Comment', operator = 'Operator',
}
-- Lines coloured beyond a window's top and bottom, at least: a window's
-- height is taken when it is more, so that a page's scroll stays coloured
-- until the colours of the new view come.
local margin = 50
-- How long after a change, scroll or resize the colours are asked for,
-- the timer starting again on each: typing and scrolling send nothing.
local delay = 60

-- The coloured buffers: bufnr -> { client, timer, generation (of the last
-- colouring asked for; older answers are dropped) }.
local coloured = {}

-- The rows (0-based, inclusive) in sight in the buffer's windows, with
-- the margin, as sorted ranges that neither overlap nor touch.
local function in_sight(bufnr)
  local count = vim.api.nvim_buf_line_count(bufnr)
  local ranges = {}
  for _, win in ipairs(vim.fn.win_findbuf(bufnr)) do
    local top, bottom = vim.fn.line('w0', win) - 1, vim.fn.line('w$', win) - 1
    local extra = math.max(margin, vim.api.nvim_win_get_height(win))
    table.insert(ranges, { math.max(0, top - extra), math.min(count - 1, math.max(top, bottom) + extra) })
  end
  table.sort(ranges, function(a, b) return a[1] < b[1] end)
  local merged = {}
  for _, r in ipairs(ranges) do
    local last = merged[#merged]
    if last and r[1] <= last[2] + 1 then
      last[2] = math.max(last[2], r[2])
    else
      table.insert(merged, { r[1], r[2] })
    end
  end
  return merged
end

-- Colours rows first..last from a semanticTokens/range answer: the
-- highlights there before are replaced.
local function paint(client, bufnr, first, last, data)
  local legend = client.server_capabilities.semanticTokensProvider.legend.tokenTypes
  local utf16 = client.offset_encoding ~= 'utf-8'
  local lines = vim.api.nvim_buf_get_lines(bufnr, first, last + 1, false)
  vim.api.nvim_buf_clear_namespace(bufnr, namespace, first, last + 1)
  local line, start = 0, 0
  for i = 1, #data, 5 do
    line = line + data[i]
    start = (data[i] == 0 and start or 0) + data[i + 1]
    if line > last then break end
    local text = lines[line - first + 1]
    if text then
      local from, to = start, start + data[i + 2]
      local ok = true
      if utf16 then
        local ok_from, byte_from = pcall(vim.str_byteindex, text, from, true)
        local ok_to, byte_to = pcall(vim.str_byteindex, text, to, true)
        ok, from, to = ok_from and ok_to, byte_from, byte_to
      end
      if ok then
        vim.api.nvim_buf_add_highlight(bufnr, namespace, groups[legend[data[i + 3] + 1]] or 'Normal', line, from, to)
      end
    end
  end
end

-- Asks for the colours of what is in sight now, and clears those out of
-- sight. An answer is used only when no colouring was asked for after it
-- and the buffer has not changed since (a change asks again).
local function colour(bufnr)
  local state = coloured[bufnr]
  if not state or not vim.api.nvim_buf_is_loaded(bufnr) or state.client.is_stopped() then return end
  local client = state.client
  state.generation = state.generation + 1
  local generation = state.generation
  local ranges = in_sight(bufnr)
  if #ranges == 0 then return end  -- in no window: the colours stay as they are
  local from = 0
  for _, r in ipairs(ranges) do
    if r[1] > from then vim.api.nvim_buf_clear_namespace(bufnr, namespace, from, r[1]) end
    from = r[2] + 1
  end
  vim.api.nvim_buf_clear_namespace(bufnr, namespace, from, -1)
  local tick = vim.api.nvim_buf_get_changedtick(bufnr)
  for _, r in ipairs(ranges) do
    local first, last = r[1], r[2]
    local params = {
      textDocument = vim.lsp.util.make_text_document_params(bufnr),
      -- To the start of the row after the last: all of the last row.
      range = { start = { line = first, character = 0 }, ['end'] = { line = last + 1, character = 0 } },
    }
    client.request('textDocument/semanticTokens/range', params, function(err, result)
      if err or not result or state.generation ~= generation or coloured[bufnr] ~= state
          or not vim.api.nvim_buf_is_loaded(bufnr) or vim.api.nvim_buf_get_changedtick(bufnr) ~= tick then
        return
      end
      paint(client, bufnr, first, last, result.data or {})
    end, bufnr)
  end
end

-- Colours the buffer again `delay` ms after the last of a run of calls.
local function later(bufnr)
  local state = coloured[bufnr]
  if not state then return end
  state.timer:stop()
  state.timer:start(delay, 0, vim.schedule_wrap(function() colour(bufnr) end))
end

local function forget(bufnr)
  local state = coloured[bufnr]
  if not state then return end
  coloured[bufnr] = nil
  state.timer:stop()
  state.timer:close()
end

local function colour_buffer(client, bufnr)
  if coloured[bufnr] then return end
  coloured[bufnr] = { client = client, timer = vim.loop.new_timer(), generation = 0 }
  -- Every change, typed or not (TextChanged comes only from what is typed).
  vim.api.nvim_buf_attach(bufnr, false, {
    on_lines = function(_, buf)
      if not coloured[buf] then return true end
      later(buf)
    end,
    on_reload = function(_, buf) later(buf) end,
    on_detach = function(_, buf) forget(buf) end,
  })
  vim.api.nvim_create_autocmd({ 'BufWinEnter', 'CursorMoved', 'CursorMovedI' }, {
    buffer = bufnr,
    callback = function(args)
      -- CursorMoved: only when the view moved without a WinScrolled (the
      -- cursor can pull the view along before the screen is drawn).
      local state = coloured[args.buf]
      if not state then return true end
      local view = vim.fn.line('w0') .. ':' .. vim.fn.line('w$')
      if args.event ~= 'BufWinEnter' and view == state.view then return end
      state.view = view
      later(args.buf)
    end,
  })
  colour(bufnr)
end

-- Scrolls and resizes of any window, for the buffer it shows.
vim.api.nvim_create_autocmd({ 'WinScrolled', 'VimResized' }, {
  callback = function(args)
    if args.event == 'VimResized' then
      for bufnr in pairs(coloured) do later(bufnr) end
      return
    end
    local win = tonumber(args.match)
    if win and vim.api.nvim_win_is_valid(win) then later(vim.api.nvim_win_get_buf(win)) end
  end,
})

-- Start -------------------------------------------------------------------

local function on_attach(client, bufnr)
  if vim.lsp.semantic_tokens or not client.server_capabilities.semanticTokensProvider then return end
  colour_buffer(client, bufnr)
end

local function start(bufnr)
  local cmd = vim.g.lexer_lsp_cmd or { 'lexer-lsp' }
  if vim.fn.executable(cmd[1]) == 0 then
    vim.notify('lexer: ' .. cmd[1] .. ' is not found; build it with `cmake --build build --target lexer_lsp`'
      .. ' and put build/bin/lexer-lsp on PATH, or set vim.g.lexer_lsp_cmd', vim.log.levels.WARN)
    return
  end
  local config = { name = 'lexer-lsp', cmd = cmd, root_dir = vim.fn.getcwd(), on_attach = on_attach }
  if vim.fn.has('nvim-0.9') == 0 then
    -- This client's own handler, in place of vim.lsp.handlers' entry.
    config.handlers = { ['textDocument/publishDiagnostics'] = on_publish_diagnostics }
  end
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
