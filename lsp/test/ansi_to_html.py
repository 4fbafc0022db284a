# SPDX-License-Identifier: MIT
# ansi_to_html.py - a terminal capture (tmux capture-pane -e) as an HTML
# page of one <pre>, with its colours, bold, italic and underlines.
import html
import re
import sys

DEFAULT_FG, DEFAULT_BG = "#24292f", "#ffffff"
PALETTE = ["#24292f", "#cf222e", "#116329", "#9a6700", "#0550ae", "#8250df", "#1b7c83", "#6e7781",
           "#57606a", "#a40e26", "#1a7f37", "#633c01", "#218bff", "#a475f9", "#3192aa", "#8c959f"]


def colour256(n):
    if n < 16:
        return PALETTE[n]
    if n < 232:
        n -= 16
        steps = [0, 95, 135, 175, 215, 255]
        return "#%02x%02x%02x" % (steps[n // 36], steps[n // 6 % 6], steps[n % 6])
    g = 8 + (n - 232) * 10
    return "#%02x%02x%02x" % (g, g, g)


def main():
    state = {}
    out = []
    for line in sys.stdin.read().rstrip("\n").split("\n"):
        pos = 0
        for match in re.finditer(r"\x1b\[([0-9;:]*)m", line):
            out.append(span(line[pos:match.start()], state))
            apply(match.group(1), state)
            pos = match.end()
        out.append(span(line[pos:], state))
        out.append("\n")
    sys.stdout.write(
        "<!doctype html><meta charset=utf-8><style>body{margin:0;background:%s}"
        "pre{margin:0;padding:8px;font:15px/1.35 'DejaVu Sans Mono',monospace;color:%s}</style>"
        "<pre>%s</pre>\n" % (DEFAULT_BG, DEFAULT_FG, "".join(out)))


def apply(codes, state):
    parts = [int(p) if p.isdigit() else 0 for p in re.split("[;:]", codes)] if codes else [0]
    i = 0
    while i < len(parts):
        p = parts[i]
        if p == 0:
            state.clear()
        elif p == 1:
            state["bold"] = True
        elif p == 3:
            state["italic"] = True
        elif p in (4, 21):
            state["underline"] = True
        elif p == 7:
            state["reverse"] = True
        elif 30 <= p <= 37 or 90 <= p <= 97:
            state["fg"] = PALETTE[p - 30 if p < 90 else p - 82]
        elif 40 <= p <= 47 or 100 <= p <= 107:
            state["bg"] = PALETTE[p - 40 if p < 100 else p - 92]
        elif p in (38, 48, 58) and i + 1 < len(parts):
            key = {38: "fg", 48: "bg", 58: "ul"}[p]
            if parts[i + 1] == 5 and i + 2 < len(parts):
                state[key] = colour256(parts[i + 2])
                i += 2
            elif parts[i + 1] == 2 and i + 4 < len(parts):
                state[key] = "#%02x%02x%02x" % tuple(parts[i + 2:i + 5])
                i += 4
        elif p == 39:
            state.pop("fg", None)
        elif p == 49:
            state.pop("bg", None)
        i += 1


def span(text, state):
    if not text:
        return ""
    style = []
    fg, bg = state.get("fg"), state.get("bg")
    if state.get("reverse"):
        fg, bg = bg or DEFAULT_BG, fg or DEFAULT_FG
    if fg:
        style.append("color:" + fg)
    if bg:
        style.append("background:" + bg)
    if state.get("bold"):
        style.append("font-weight:bold")
    if state.get("italic"):
        style.append("font-style:italic")
    if state.get("underline"):
        style.append("text-decoration:underline wavy " + state.get("ul", "#bf8700"))
    body = html.escape(text)
    return '<span style="%s">%s</span>' % (";".join(style), body) if style else body


main()
