-- SPDX-License-Identifier: MIT
-- bench_1m.lua - Neovim with lexer-lsp on a large program, as a user has
-- it (editors/nvim on the runtime path): how long from an edit to the
-- changed diagnostics handled in the editor. bench_1m.sh makes the program
-- and runs this file:
--
--   LEXER_LSP=path/to/lexer-lsp [LEXER_BENCH_EDITS=N] nvim --headless -u bench_1m.lua FILE.lx
--
-- Each round is typed with nvim_feedkeys, as keys: a letter after a number
-- in the middle of the program (it becomes an unrecognised token), its
-- undo, an Enter between two tokens of a line near the top (every
-- diagnostic after it moves down a line), and its undo. An edit's time
-- runs from just before its keys to the end of Neovim's own handler of the
-- publishDiagnostics that follows (vim.diagnostic.set, with the signs,
-- underlines and virtual text it shows). On the way: when the didChange
-- went out (after Neovim's change tracking), when Neovim was done with the
-- keys, and when the message, decoded, reached the handler. A first edit,
-- not timed, comes before the rounds: Neovim holds a buffer's first change
-- back 150 ms, the later ones only when they come within 150 ms of the
-- one before.
-- Each edit's diagnostics are checked against those before it, moved as
-- the edit moves them; a wrong one ends the run with status 1. The rounds
-- are spaced so that the plugin's re-colouring after each change (it asks
-- for the tokens of the lines in sight) has ended; its time is printed too.
--
-- With LEXER_BENCH_COLOURS=off the plugin does not colour the buffer (it
-- is made to think that Neovim colours it, as 0.9 and newer do): the cost
-- of its highlights to the rest of the editor shows as the difference.
--
-- Output: one line a kind of edit, median and range in ms, on stdout.
vim.opt.swapfile = false
vim.opt.shadafile = 'NONE'
vim.opt.undolevels = 100
vim.opt.showmode = false  -- nothing but the figures on standard output

local server = os.getenv('LEXER_LSP') or 'lexer-lsp'
if os.getenv('LEXER_BENCH_COLOURS') == 'off' then vim.lsp.semantic_tokens = vim.lsp.semantic_tokens or {} end
local rounds = tonumber(os.getenv('LEXER_BENCH_EDITS') or '') or 9
-- How long an edit's diagnostics may take before the run fails.
local patience = tonumber(os.getenv('LEXER_BENCH_WAIT') or '') or 30000
local clock = vim.loop.hrtime
local function ms(from, to) return (to - from) / 1e6 end

local here = vim.fn.fnamemodify(debug.getinfo(1, 'S').source:sub(2), ':p:h')
vim.opt.runtimepath:prepend(vim.fn.fnamemodify(here .. '/../../../editors/nvim', ':p'))
vim.g.lexer_lsp_cmd = { server }

local function say(text) io.stdout:write(text .. '\n') io.stdout:flush() end
local function fail(text)
  say('bench_1m: ' .. text)
  vim.cmd('cquit 1')
end

-- Each publishDiagnostics handled: when it came, when the handler ended
-- (the client's own, editors/nvim's on Neovim 0.7 and 0.8, else Neovim's),
-- its version and size.
local published = {}
local method = 'textDocument/publishDiagnostics'
local function watch_diagnostics(handlers)
  local own = handlers[method]
  handlers[method] = function(err, result, ctx, config)
    local came = clock()
    ;(own or vim.lsp.handlers[method])(err, result, ctx, config)
    table.insert(published, { came = came, done = clock(), version = result.version, count = #result.diagnostics })
  end
  return handlers
end

-- The plugin's semantic-tokens requests (those of the lines in sight): when
-- each was sent and when its handler (their colouring) ended.
local colourings = {}
local function watch_colouring(client)
  local request = client.request
  client.request = function(method, params, handler, bufnr)
    if not method:find('^textDocument/semanticTokens/') then return request(method, params, handler, bufnr) end
    local entry = { sent = clock() }
    table.insert(colourings, entry)
    return request(method, params, function(...)
      entry.came = clock()
      handler(...)
      entry.done = clock()
    end, bufnr)
  end
end

-- When the last didChange was sent.
local last_change = 0

-- The plugin's client, watched from its start (its on_attach asks for the
-- first colouring at once).
local start_client = vim.lsp.start_client
vim.lsp.start_client = function(config)
  config.handlers = watch_diagnostics(config.handlers or {})
  local on_init = config.on_init
  config.on_init = function(client, result)
    watch_colouring(client)
    local notify = client.notify
    client.notify = function(method, params)
      local sent = notify(method, params)
      if method == 'textDocument/didChange' then last_change = clock() end
      return sent
    end
    if on_init then return on_init(client, result) end
  end
  return start_client(config)
end

-- The buffer's diagnostics, in order, as "line:col-end_line:end_col severity message".
local function diagnostics(bufnr)
  local out = {}
  for _, d in ipairs(vim.diagnostic.get(bufnr)) do
    table.insert(out, { d.lnum, d.col, d.end_lnum, d.end_col, d.severity, d.message })
  end
  table.sort(out, function(a, b) return a[1] < b[1] or (a[1] == b[1] and a[2] < b[2]) end)
  return out
end
local function text_of(list)
  local lines = {}
  for _, d in ipairs(list) do table.insert(lines, string.format('%d:%d-%d:%d %d %s', unpack(d))) end
  return table.concat(lines, '\n')
end

-- The unrecognised tokens the diagnostics stand for: those listed, and
-- those the Information one at the end says are left out.
local function unrecognised(list)
  local count = 0
  for _, d in ipairs(list) do
    local more = d[6]:match('^(%d+) more unrecognised token')
    count = count + (more and tonumber(more) or 1)
  end
  return count
end

local function median(values)
  local sorted = vim.deepcopy(values)
  table.sort(sorted)
  local n = #sorted
  if n == 0 then return 0 end
  return n % 2 == 1 and sorted[(n + 1) / 2] or (sorted[n / 2] + sorted[n / 2 + 1]) / 2
end
local function figures(values)
  local sorted = vim.deepcopy(values)
  table.sort(sorted)
  return string.format('median %8.1f, range %8.1f - %8.1f', median(values), sorted[1] or 0, sorted[#sorted] or 0)
end

-- A line from `from` on (1-based) with a number followed by a blank or a
-- semicolon: the byte after the number's end, 0-based.
local function number_line(bufnr, from)
  local count = vim.api.nvim_buf_line_count(bufnr)
  for row = from, count do
    local text = vim.api.nvim_buf_get_lines(bufnr, row - 1, row, true)[1]
    local s, e = text:find('%f[%w.]%d+%.?%d*[ ;)]')
    if s and not text:find('//', 1, true) and not text:find('"', 1, true) then return row, e - 2 end
  end
end

-- A line from `from` on with a blank between two tokens and no string
-- or comment: the blank's byte, 0-based.
local function blank_line(bufnr, from)
  local count = vim.api.nvim_buf_line_count(bufnr)
  for row = from, count do
    local text = vim.api.nvim_buf_get_lines(bufnr, row - 1, row, true)[1]
    local s = text:find('[%w;)] [%w(]')
    if s and not text:find('//', 1, true) and not text:find('"', 1, true) then return row, s end
  end
end

-- Types keys (or calls a function) and waits for the publishDiagnostics that follows; returns
-- the times, or nil when none came.
local edit_colourings = 0
local function timed(bufnr, keys)
  local first = #published + 1
  edit_colourings = #colourings
  local tick = vim.api.nvim_buf_get_changedtick(bufnr)
  local start = clock()
  if type(keys) == 'function' then
    keys()
  else
    vim.api.nvim_feedkeys(vim.api.nvim_replace_termcodes(keys, true, false, true), 'ntx', false)
  end
  local typed = clock()
  if not vim.wait(patience, function() return #published >= first end, 1) then return nil end
  local p = published[first]
  return {
    total = ms(start, p.done), tracking = ms(start, last_change), keys = ms(start, typed), came = ms(start, p.came),
    version = p.version, before = tick, tick = vim.api.nvim_buf_get_changedtick(bufnr), count = p.count,
  }
end

-- Waits until the plugin's colouring after the first n has ended (n: those
-- asked for before the last edit's keys, unless told), then 200 ms more, so
-- that the next edit meets an idle editor and a didChange that Neovim
-- sends at once. Where the plugin does not colour, only the 200 ms.
local function settle(n)
  n = n or edit_colourings
  if n > 0 or #colourings > 0 then vim.wait(1000, function() return #colourings > n end, 5) end
  vim.wait(120000, function()
    local last = colourings[#colourings]
    return last == nil or last.done ~= nil
  end, 5)
  vim.wait(200, function() return false end, 5)
end

local function undo() vim.cmd('silent undo') end

local function run(client, bufnr)
  local lines = vim.api.nvim_buf_line_count(bufnr)
  local before = diagnostics(bufnr)
  local tokens = unrecognised(before)
  local kinds = { 'letter typed', 'letter undone', 'Enter', 'Enter undone' }
  local times = {}
  for _, k in ipairs(kinds) do times[k] = { total = {}, tracking = {}, keys = {}, came = {} } end
  local function record(kind, t)
    if not t then fail(kind .. ': no diagnostics came in time') end
    if type(t.version) ~= 'number' or t.version <= t.before or t.version > t.tick then
      fail(string.format('%s: diagnostics of version %s, the buffer went from %d to %d', kind, tostring(t.version), t.before, t.tick))
    end
    for _, part in ipairs({ 'total', 'tracking', 'keys', 'came' }) do table.insert(times[kind][part], t[part]) end
  end
  -- The Enter goes above the last diagnostic listed, so that the list
  -- moves; the letter goes in the middle.
  local last_listed = before[#before] and before[#before][1] + 1 or lines
  local enter_from = math.max(1, math.floor(math.min(last_listed, lines) / 4))
  local letter_from = math.max(1, math.floor(lines / 2))
  do
    local row, col = number_line(bufnr, letter_from)
    vim.api.nvim_win_set_cursor(0, { row, col })
    if not timed(bufnr, 'ax<Esc>') then fail('the first edit: no diagnostics came in time') end
    settle()
    if not timed(bufnr, undo) then fail('the first undo: no diagnostics came in time') end
    settle()
  end
  for round = 1, rounds do
    local row, col = number_line(bufnr, letter_from + round * 7)
    if not row then fail('no line with a number after line ' .. letter_from) end
    vim.api.nvim_win_set_cursor(0, { row, col })
    record('letter typed', timed(bufnr, 'ax<Esc>'))
    -- Back in Normal mode an editor fires TextChanged (the plugin colours
    -- again on the change itself).
    vim.cmd('doautocmd <nomodeline> TextChanged')
    local now = diagnostics(bufnr)
    if unrecognised(now) ~= tokens + 1 then
      fail(string.format('a letter after a number on line %d: %d unrecognised tokens, expected %d', row, unrecognised(now), tokens + 1))
    end
    settle()
    record('letter undone', timed(bufnr, undo))
    if text_of(diagnostics(bufnr)) ~= text_of(before) then fail('the undone letter left other diagnostics') end
    settle()

    row, col = blank_line(bufnr, enter_from + round * 3)
    if not row then fail('no line to split after line ' .. enter_from) end
    -- Enter typed before the token after a blank: no token changes, those
    -- from it on go to the next line (indented as this one, 'autoindent').
    local split = col + 1
    local old = vim.api.nvim_buf_get_lines(bufnr, row - 1, row, true)[1]
    vim.api.nvim_win_set_cursor(0, { row, split })
    record('Enter', timed(bufnr, 'i<CR><Esc>'))
    local new = vim.api.nvim_buf_get_lines(bufnr, row, row + 1, true)[1]
    local shift = #new - #old
    local moved = {}
    for _, d in ipairs(before) do
      local m = { unpack(d) }
      if m[1] == row - 1 and m[2] >= split then
        m[1], m[3], m[2], m[4] = row, row, m[2] + shift, m[4] + shift
      elseif m[1] >= row then
        m[1], m[3] = m[1] + 1, m[3] + 1
      end
      table.insert(moved, m)
    end
    if text_of(diagnostics(bufnr)) ~= text_of(moved) then
      fail(string.format('after an Enter on line %d the diagnostics are not those before, moved', row))
    end
    settle()
    record('Enter undone', timed(bufnr, undo))
    if text_of(diagnostics(bufnr)) ~= text_of(before) then fail('the undone Enter left other diagnostics') end
    settle()
  end
  say(string.format('%d lines, %d diagnostics shown (%d unrecognised tokens), %d rounds; times in ms',
    lines, #before, tokens, rounds))
  for _, k in ipairs(kinds) do
    local t = times[k]
    say(string.format('%-14s edit to diagnostics handled: %s', k, figures(t.total)))
    say(string.format('%-14s   medians from the keys: didChange sent %.1f, keys done %.1f, message in the handler %.1f',
      '', median(t.tracking), median(t.keys), median(t.came)))
  end
  local colour = {}
  for i = 2, #colourings do
    if colourings[i].done then table.insert(colour, ms(colourings[i].sent, colourings[i].done)) end
  end
  if #colour > 0 then
    local answer = {}
    for i = 2, #colourings do
      if colourings[i].came then table.insert(answer, ms(colourings[i].sent, colourings[i].came)) end
    end
    say(string.format("editors/nvim's re-colouring after a change (the lines in sight): %s; of which to the answer decoded %.1f",
      figures(colour), median(answer)))
  end
  -- What Neovim spends without the server: all the lines fetched, as its
  -- publishDiagnostics handler does; a letter typed and undone with the
  -- client stopped (the plugin's highlights and vim.diagnostic's own
  -- buffer hook stay).
  local at = clock()
  local all = vim.api.nvim_buf_get_lines(bufnr, 0, -1, false)
  say(string.format('Neovim alone: nvim_buf_get_lines of all %d lines %.1f ms', #all, ms(at, clock())))
  all = nil
  client.stop()
  vim.wait(5000, function() return client.is_stopped() end, 20)
  local alone = {}
  for round = 1, rounds do
    local row, col = number_line(bufnr, letter_from + round * 7)
    vim.api.nvim_win_set_cursor(0, { row, col })
    at = clock()
    vim.api.nvim_feedkeys(vim.api.nvim_replace_termcodes('ax<Esc>', true, false, true), 'ntx', false)
    table.insert(alone, ms(at, clock()))
    undo()
  end
  say(string.format('Neovim alone: a letter typed with the client stopped: %s', figures(alone)))
  vim.cmd('qall!')
end

local started = clock()
vim.api.nvim_create_autocmd('FileType', {
  pattern = 'lexer',
  callback = function(args)
    local bufnr = args.buf
    local read = clock()
    vim.defer_fn(function()
      local client
      vim.wait(10000, function()
        for _, c in pairs(vim.lsp.get_active_clients()) do
          if c.name == 'lexer-lsp' and vim.lsp.buf_is_attached(bufnr, c.id) then client = c end
        end
        return client ~= nil
      end, 5)
      if not client then fail('the server did not start') end
      if not vim.wait(120000, function() return #published > 0 end, 5) then fail('no diagnostics came on open') end
      local opened = clock()
      settle(0)
      say(string.format('open: the file read %.0f ms, then to the first diagnostics handled %.0f ms,'
        .. ' to the first colouring ended %.0f ms', ms(started, read), ms(read, opened),
        colourings[1] and colourings[1].done and ms(read, colourings[1].done) or -1))
      run(client, bufnr)
    end, 0)
  end,
})
