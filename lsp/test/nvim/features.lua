-- SPDX-License-Identifier: MIT
-- features.lua - the server's editor features as Neovim receives them, on
-- nvim/features.lx. init.lua runs it with LEXER_LSP_CHECK set to this file
-- and LEXER_LSP_CHECK_NAME to one of the checks below, once the client has
-- started; it returns the check's failures and how many answers it compared.
--
-- What the server should answer is worked out here from the buffer's text
-- by a small reading of the language (enough for the fixture, which holds
-- no unrecognised token), never from another of the server's answers. The
-- answers' positions are the server's (UTF-16 by default) and are turned
-- into the buffer's bytes, as Neovim does, before they are compared.
local M = {}

local keywords = {
  'display', 'read', 'return', 'if', 'else', 'while', 'function',
}
local is_keyword = {}
for _, k in ipairs(keywords) do is_keyword[k] = true end

local operators = {
  ['='] = true, ['=='] = true, ['<'] = true, ['<='] = true, ['>'] = true, ['>='] = true,
  ['+'] = true, ['-'] = true, ['*'] = true, ['/'] = true, ['%'] = true,
  ['&&'] = true, ['||'] = true, ['!'] = true,
}

-- The tokens of a line: { from, to (bytes, 0-based, end excluded), text,
-- kind }, kind one of the legend's types or 'punctuation'. Words after the
-- comment marker are tokens too, as the lexer reads them.
local function read_line(text, row)
  local out, at = {}, 1
  while at <= #text do
    local c = text:sub(at, at)
    local s, e, kind
    if c:match('%s') then
      at = at + 1
    else
      if c:match('[%w.]') then
        s, e = text:find('^[%w.]+', at)
        local word = text:sub(s, e)
        if is_keyword[word] then
          kind = 'keyword'
        elseif word:match('^%a%w*$') then
          kind = 'variable'
        elseif word ~= '.' and (word:match('^%d+%.?%d*$') or word:match('^%.%d+$')) then
          kind = 'number'
        end
      elseif c == '"' then
        s, e = text:find('^"[^"]*"', at)
        kind = 'string'
      elseif text:find('^//', at) then
        s, e, kind = at, at + 1, 'comment'
      else
        for _, n in ipairs({ 2, 1 }) do
          local op = text:sub(at, at + n - 1)
          if operators[op] then
            s, e, kind = at, at + n - 1, 'operator'
            break
          end
        end
        if not s and c:match('[(){};,:]') then s, e, kind = at, at, 'punctuation' end
      end
      if not kind then
        error(string.format('line %d, byte %d: a token this reading does not know', row, at - 1))
      end
      table.insert(out, { line = row, from = s - 1, to = e, text = text:sub(s, e), kind = kind })
      at = e + 1
    end
  end
  return out
end

-- One check's state: the buffer, the client, the failures so far.
local function context(client, bufnr)
  local ctx = { client = client, bufnr = bufnr, failures = {}, compared = 0 }
  ctx.lines = vim.api.nvim_buf_get_lines(bufnr, 0, -1, false)
  ctx.tokens = {}
  for row, text in ipairs(ctx.lines) do
    for _, t in ipairs(read_line(text, row - 1)) do table.insert(ctx.tokens, t) end
  end
  local utf16 = client.offset_encoding ~= 'utf-8'
  -- The server's column on a line as a byte of the buffer, and back.
  function ctx.byte(row, character)
    if not utf16 then return character end
    local ok, byte = pcall(vim.str_byteindex, ctx.lines[row + 1] or '', character, true)
    return ok and byte or -1
  end
  function ctx.character(row, byte)
    if not utf16 then return byte end
    local _, units = vim.str_utfindex(ctx.lines[row + 1], byte)
    return units
  end
  function ctx.request(method, params)
    params.textDocument = vim.lsp.util.make_text_document_params(bufnr)
    local answer, why = client.request_sync(method, params, 5000, bufnr)
    if not answer then error(method .. ': no answer (' .. tostring(why) .. ')') end
    if answer.err then error(method .. ': ' .. vim.inspect(answer.err)) end
    return answer.result
  end
  -- Compares two lists of strings, in order.
  function ctx.same(what, seen, expected)
    ctx.compared = ctx.compared + 1
    local a, b = table.concat(seen, ', '), table.concat(expected, ', ')
    if a ~= b then
      table.insert(ctx.failures, what .. ':\n  seen     ' .. a .. '\n  expected ' .. b)
    end
  end
  function ctx.sorted(list)
    table.sort(list)
    return list
  end
  return ctx
end

-- A range of the server's on one line, in bytes: "line:from-to".
local function range_text(ctx, range)
  local row = range.start.line
  local text = string.format('%d:%d-%d', row, ctx.byte(row, range.start.character),
    ctx.byte(range['end'].line, range['end'].character))
  if range['end'].line ~= row then text = text .. ' (ends on line ' .. range['end'].line .. ')' end
  return text
end

local function token_text(t) return string.format('%d:%d-%d', t.line, t.from, t.to) end

-- The n-th token (1-based) of a text and kind.
local function nth(ctx, text, kind, n)
  local seen = 0
  for _, t in ipairs(ctx.tokens) do
    if t.text == text and t.kind == kind then
      seen = seen + 1
      if seen == n then return t end
    end
  end
  error('the fixture has no ' .. kind .. ' ' .. text .. ' #' .. n)
end

-- The cursor on an identifier, at its first byte or just after it, and
-- vim.lsp.buf.document_highlight(): the highlights Neovim puts in the
-- buffer are every token of the same identifier, LspReferenceText. On
-- anything else the server answers nothing.
function M.highlight(ctx)
  local namespace = vim.api.nvim_create_namespace('vim_lsp_references')
  local cases = {
    { 'area', 'variable', 1, 'start' },  -- in the first line's comment too
    { 'w', 'variable', 3, 'after' },
    { 'side', 'variable', 2, 'start' },  -- after the string of é and 😀; never `sides`
    { 'sides', 'variable', 1, 'after' },
    { 'done', 'variable', 1, 'start' },  -- once only
    { 'label', 'variable', 2, 'after' },
  }
  for _, case in ipairs(cases) do
    local t = nth(ctx, case[1], case[2], case[3])
    local expected = {}
    for _, other in ipairs(ctx.tokens) do
      if other.kind == 'variable' and other.text == t.text then
        table.insert(expected, token_text(other) .. ' LspReferenceText')
      end
    end
    vim.lsp.util.buf_clear_references(ctx.bufnr)
    vim.api.nvim_win_set_cursor(0, { t.line + 1, case[4] == 'start' and t.from or t.to })
    vim.lsp.buf.document_highlight()
    vim.wait(5000, function()
      return #vim.api.nvim_buf_get_extmarks(ctx.bufnr, namespace, 0, -1, {}) > 0
    end, 5)
    local seen = {}
    for _, m in ipairs(vim.api.nvim_buf_get_extmarks(ctx.bufnr, namespace, 0, -1, { details = true })) do
      table.insert(seen, string.format('%d:%d-%d %s', m[2], m[3], m[4].end_col, m[4].hl_group))
    end
    ctx.same(string.format('highlights with the cursor %s %s on line %d', case[4], t.text, t.line),
      ctx.sorted(seen), ctx.sorted(expected))
  end
  local nothing = {
    nth(ctx, 'function', 'keyword', 2), nth(ctx, '2.5', 'number', 1), nth(ctx, '"é😀 box"', 'string', 1),
    nth(ctx, '//', 'comment', 1), nth(ctx, '{', 'punctuation', 1),
  }
  for _, t in ipairs(nothing) do
    local result = ctx.request('textDocument/documentHighlight',
      { position = { line = t.line, character = ctx.character(t.line, t.from + 1) } })
    local seen = {}
    for _, item in ipairs(result ~= vim.NIL and result or {}) do table.insert(seen, range_text(ctx, item.range)) end
    ctx.same('highlights on ' .. t.kind .. ' ' .. t.text, seen, {})
  end
end

-- The completion list at a point of the buffer: the seven keywords (kind
-- Keyword) and each identifier of the document once (kind Variable), and
-- what Neovim's omnifunc makes of it for a typed prefix.
function M.completion(ctx)
  local row = #ctx.lines - 1
  local result = ctx.request('textDocument/completion',
    { position = { line = row, character = ctx.character(row, #ctx.lines[row + 1]) } })
  local kinds = vim.lsp.protocol.CompletionItemKind
  local expected, names = {}, {}
  for _, k in ipairs(keywords) do table.insert(expected, k .. ' ' .. kinds[14]) end
  for _, t in ipairs(ctx.tokens) do
    if t.kind == 'variable' and not names[t.text] then
      names[t.text] = true
      table.insert(expected, t.text .. ' ' .. kinds[6])
    end
  end
  local seen = {}
  for _, item in ipairs(result.items or {}) do
    table.insert(seen, item.label .. ' ' .. (kinds[item.kind] or tostring(item.kind)))
  end
  ctx.same('completion items (isIncomplete ' .. tostring(result.isIncomplete) .. ')',
    ctx.sorted(seen), ctx.sorted(expected))
  ctx.same('isIncomplete', { tostring(result.isIncomplete) }, { 'false' })
  -- The popup's entries for what was typed so far, as Neovim 0.7's
  -- omnifunc makes them (later Neovims moved the function; then this part
  -- is left out).
  local to_entries = vim.lsp.util.text_document_completion_list_to_complete_items
  for _, prefix in ipairs(to_entries and { 'si', 'wh', 're', 'vol', 'q' } or {}) do
    local words = {}
    for _, entry in ipairs(to_entries(result, prefix)) do
      table.insert(words, entry.word .. ' ' .. entry.kind)
    end
    local wanted = {}
    for _, e in ipairs(expected) do
      if vim.startswith(e, prefix) then table.insert(wanted, e) end
    end
    ctx.same('the popup after `' .. prefix .. '`', ctx.sorted(words), ctx.sorted(wanted))
  end
end

-- Each `function NAME` before any comment marker on its line: a Function
-- symbol over both words, NAME selected; and vim.lsp.buf.document_symbol()'s
-- list.
function M.symbols(ctx)
  local result = ctx.request('textDocument/documentSymbol', { })
  local expected, listed = {}, {}
  local commented = {}  -- the lines whose comment marker has been passed
  for i = 1, #ctx.tokens - 1 do
    local a, b = ctx.tokens[i], ctx.tokens[i + 1]
    if a.kind == 'comment' then commented[a.line] = true end
    if a.text == 'function' and a.kind == 'keyword' and b.kind == 'variable' and b.line == a.line
        and not commented[a.line] then
      table.insert(expected, string.format('%s %s %d:%d-%d %s', b.text, 'Function', a.line, a.from, b.to, token_text(b)))
      table.insert(listed, string.format('%d [Function] %s', a.line + 1, b.text))
    end
  end
  local seen = {}
  for _, s in ipairs(result ~= vim.NIL and result or {}) do
    table.insert(seen, string.format('%s %s %s %s', s.name, vim.lsp.protocol.SymbolKind[s.kind] or s.kind,
      range_text(ctx, s.range), range_text(ctx, s.selectionRange)))
  end
  ctx.same('document symbols', seen, expected)
  -- The quickfix list on 0.7; newer Neovims fill the window's location list.
  local function list()
    local items = vim.fn.getqflist()
    if #items == 0 then items = vim.fn.getloclist(0) end
    return items
  end
  vim.fn.setqflist({}, 'r')
  vim.lsp.buf.document_symbol()
  vim.wait(5000, function() return #list() > 0 end, 5)
  local items = {}
  for _, item in ipairs(list()) do table.insert(items, item.lnum .. ' ' .. item.text) end
  ctx.same("vim.lsp.buf.document_symbol()'s list", items, listed)
end

-- Each `{ … }` over more than one line, outside comments, and each run of
-- two or more lines that begin with the comment marker (kind comment).
function M.folding(ctx)
  local result = ctx.request('textDocument/foldingRange', {})
  local expected, open = {}, {}
  local run_start
  local by_line = {}
  for _, t in ipairs(ctx.tokens) do
    by_line[t.line] = by_line[t.line] or {}
    table.insert(by_line[t.line], t)
  end
  for row = 0, #ctx.lines do
    local toks = by_line[row] or {}
    local comment_line = toks[1] ~= nil and toks[1].kind == 'comment'
    if comment_line and not run_start then run_start = row end
    if not comment_line and run_start then
      if row - 1 > run_start then table.insert(expected, string.format('%d-%d comment', run_start, row - 1)) end
      run_start = nil
    end
    for _, t in ipairs(toks) do
      if t.kind == 'comment' then break end
      if t.text == '{' then table.insert(open, row) end
      if t.text == '}' and #open > 0 then
        local from = table.remove(open)
        if row > from then table.insert(expected, string.format('%d-%d', from, row)) end
      end
    end
  end
  local seen = {}
  for _, r in ipairs(result ~= vim.NIL and result or {}) do
    table.insert(seen, string.format('%d-%d', r.startLine, r.endLine) .. (r.kind and (' ' .. r.kind) or ''))
  end
  ctx.same('folding ranges', ctx.sorted(seen), ctx.sorted(expected))
end

-- semanticTokens/range: every token of the lines the range touches, whole
-- lines, decoded from the relative numbers as a client does, with the
-- legend's types.
function M.semantic_range(ctx)
  local legend = ctx.client.server_capabilities.semanticTokensProvider.legend.tokenTypes
  local last = #ctx.lines - 1
  local ranges = {
    { 6, 3, 15, 5 },  -- ends on the line of the string of é and 😀
    { 15, 20, 15, 21 },  -- within that line
    { 19, 0, last, 0 },  -- the last lines
    { 0, 0, last + 5, 0 },  -- the whole document and past its end
  }
  for _, r in ipairs(ranges) do
    local result = ctx.request('textDocument/semanticTokens/range', {
      range = { start = { line = r[1], character = ctx.character(r[1], r[2]) },
        ['end'] = { line = r[3], character = r[3] <= last and ctx.character(r[3], r[4]) or 0 } },
    })
    local seen, line, start = {}, 0, 0
    local data = result.data or {}
    for i = 1, #data, 5 do
      line = line + data[i]
      start = (data[i] == 0 and start or 0) + data[i + 1]
      local from, to = ctx.byte(line, start), ctx.byte(line, start + data[i + 2])
      local text = (ctx.lines[line + 1] or ''):sub(from + 1, to)
      table.insert(seen, string.format('%d:%d-%d %s %s', line, from, to, legend[data[i + 3] + 1], text))
    end
    local expected = {}
    for _, t in ipairs(ctx.tokens) do
      if t.kind ~= 'punctuation' and t.line >= r[1] and t.line <= r[3] then
        table.insert(expected, string.format('%s %s %s', token_text(t), t.kind, t.text))
      end
    end
    ctx.same(string.format('semantic tokens of %d:%d-%d:%d', r[1], r[2], r[3], r[4]), seen, expected)
  end
end

-- editors/nvim's colours on Neovim 0.7 and 0.8 (newer ones colour the
-- tokens themselves), in a buffer of many copies of the fixture: after it
-- is filled, after jumps to its middle, its end and back to its top, and
-- after edits in sight and above it (lines added, one changed, one with é
-- and 😀 in a string, one taken away). Each time, once the colours have
-- come: every token of the lines in the window has its group and nothing
-- else is coloured there; every colour elsewhere is a token's own; and
-- none stands far from the window (those that went out of sight are
-- cleared). An answer that comes after a change is not used. The scroll's
-- WinScrolled is fired here, as the editor fires it after a redraw.
function M.colours(ctx)
  local namespace = vim.api.nvim_create_namespace('lexer-lsp-colours')
  if vim.lsp.semantic_tokens then
    ctx.same('colours of editors/nvim where Neovim colours the tokens',
      { tostring(#vim.api.nvim_buf_get_extmarks(ctx.bufnr, namespace, 0, -1, {})) }, { '0' })
    return
  end
  local group = {
    keyword = 'Keyword', variable = 'Identifier', number = 'Number',
    string = 'String', comment = 'Comment', operator = 'Operator',
  }
  local bufnr, win = ctx.bufnr, vim.api.nvim_get_current_win()
  -- How far from the window a colour may stand: more than the plugin keeps,
  -- far less than the jumps below.
  local reach = 200
  -- Every token's colour in the buffer now, as "row:from-to Group": a set
  -- of them, and those of the rows top..bottom in a list.
  local function expected(top, bottom)
    local all, in_sight = {}, {}
    for row, text in ipairs(vim.api.nvim_buf_get_lines(bufnr, 0, -1, false)) do
      for _, t in ipairs(read_line(text, row - 1)) do
        if group[t.kind] then
          local key = token_text(t) .. ' ' .. group[t.kind]
          all[key] = true
          if t.line >= top and t.line <= bottom then table.insert(in_sight, key) end
        end
      end
    end
    return all, in_sight
  end
  local function compare(what)
    local top, bottom = vim.fn.line('w0', win) - 1, vim.fn.line('w$', win) - 1
    local all, in_sight = expected(top, bottom)
    local results
    local function look()
      local seen, stray, far = {}, {}, {}
      for _, m in ipairs(vim.api.nvim_buf_get_extmarks(bufnr, namespace, 0, -1, { details = true })) do
        local key = string.format('%d:%d-%d %s', m[2], m[3], m[4].end_col, m[4].hl_group)
        if m[2] >= top and m[2] <= bottom then table.insert(seen, key) end
        if not all[key] then table.insert(stray, key) end
        if m[2] < top - reach or m[2] > bottom + reach then table.insert(far, key) end
      end
      results = { seen = ctx.sorted(seen), stray = stray, far = far }
      return table.concat(results.seen, ',') == table.concat(ctx.sorted(vim.deepcopy(in_sight)), ',')
        and #stray == 0 and #far == 0
    end
    vim.wait(5000, look, 10)
    local where = string.format('%s (lines %d-%d in the window)', what, top, bottom)
    ctx.same('colours in sight ' .. where, results.seen, ctx.sorted(in_sight))
    ctx.same("colours that are no token's " .. where, { unpack(results.stray, 1, 5) }, {})
    ctx.same('colours far from the window ' .. where, { unpack(results.far, 1, 5) }, {})
  end
  local big = {}
  for _ = 1, 40 do vim.list_extend(big, ctx.lines) end
  vim.api.nvim_buf_set_lines(bufnr, 0, -1, false, big)
  vim.api.nvim_win_set_cursor(win, { 1, 0 })
  compare('the buffer filled')
  local function jump(row)
    vim.api.nvim_win_set_cursor(win, { row, 0 })
    vim.cmd('normal! zz')
    vim.cmd('doautocmd <nomodeline> WinScrolled ' .. win)
  end
  jump(math.floor(#big / 2))
  compare('after a jump to the middle')
  local row = vim.api.nvim_win_get_cursor(win)[1] - 1
  vim.api.nvim_buf_set_lines(bufnr, row - 40, row - 40, false, { 'moved = 1;', 'moved = moved + 2;' })
  vim.api.nvim_buf_set_lines(bufnr, row + 2, row + 3, false, { 'while (x < 3) { x = x + 1; } // one more' })
  vim.api.nvim_buf_set_lines(bufnr, row + 4, row + 4, false, { 'label = "😀 é" + 12; sides = label;' })
  compare('after edits above and in the window')
  vim.api.nvim_buf_set_lines(bufnr, row, row + 1, false, {})
  compare('after a line taken away in the window')
  jump(vim.api.nvim_buf_line_count(bufnr))
  compare('after a jump to the end')
  jump(1)
  compare('after a jump back to the top')
  -- An answer that comes after a change is dropped (the change asks
  -- again): a line goes in at the window's top just before the plugin's
  -- handler gets the answer to the next jump's request.
  local request, late = ctx.client.request, nil
  ctx.client.request = function(method, params, handler, b)
    if method ~= 'textDocument/semanticTokens/range' or late then return request(method, params, handler, b) end
    late = {}
    return request(method, params, function(...)
      local top = vim.fn.line('w0', win) - 1
      vim.api.nvim_buf_set_lines(bufnr, top, top, false, { 'late = 0;' })
      handler(...)
      local all = expected(0, -1)
      for _, m in ipairs(vim.api.nvim_buf_get_extmarks(bufnr, namespace, 0, -1, { details = true })) do
        local key = string.format('%d:%d-%d %s', m[2], m[3], m[4].end_col, m[4].hl_group)
        if not all[key] and #late < 5 then table.insert(late, key) end
      end
      late.done = true
    end, b)
  end
  jump(300)
  local answered = vim.wait(5000, function() return late and late.done end, 10)
  ctx.client.request = request
  ctx.same('an answer that came after a change: answered', { tostring(answered) }, { 'true' })
  ctx.same("an answer that came after a change: colours that are no token's", late or {}, {})
  compare('after the colours asked for again')
end

-- Runs the check `name`; returns its failures and the number of answers
-- compared (an error is a failure too).
function M.run(name, client, bufnr)
  local ok, ctx = pcall(context, client, bufnr)
  if not ok then return { ctx }, 0 end
  if not M[name] or name == 'run' then return { 'no check ' .. tostring(name) }, 0 end
  local done, why = pcall(M[name], ctx)
  if not done then table.insert(ctx.failures, tostring(why)) end
  return ctx.failures, ctx.compared
end

return M
