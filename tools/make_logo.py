#!/usr/bin/env python3
"""Draws the editor's three-row logo and prints it as a crunched stream for
editor/logo.cpp: TVX in block letters on the left, a banded ornament on the
right, columns 30 to 51 blank on black for the title and the menu."""

FULL, LOWER, UPPER, BLANK = 219, 220, 223, 32
GLYPH = {"█": FULL, "▄": LOWER, "▀": UPPER, " ": BLANK}

LETTERS = [
    ["▀▀███▀▀", "  ███  ", "  ███  "],  # T
    ["███ ███", "▀██▄██▀", "  ▀█▀  "],  # V
    ["▀██▄██▀", "  ███  ", "▄██▀██▄"],  # X
]
ROW_COLOURS = [0x0F, 0x0B, 0x03]  # white, light cyan, cyan: lit from above


def left(row):
    cells = [(BLANK, 0x03)] * 2
    for n, letter in enumerate(LETTERS):
        if n:
            cells += [(BLANK, 0x03)] * 2
        cells += [(GLYPH[c], ROW_COLOURS[row]) for c in letter[row]]
    cells += [(BLANK, 0x03)] * (29 - len(cells))
    return cells


def right(row):
    if row == 0:
        return [(LOWER, 0x08)] * 2 + [(LOWER, 0x03)] * 22 + [(LOWER, 0x08)] * 2
    if row == 2:
        return [(UPPER, 0x08)] * 2 + [(UPPER, 0x03)] * 22 + [(UPPER, 0x08)] * 2
    band = []
    for i in range(11):
        band += [(UPPER, 0x3B), (LOWER, 0x38)]
    return [(FULL, 0x08)] * 2 + band + [(FULL, 0x08)] * 2


def image():
    rows = []
    for r in range(3):
        cells = left(r) + [(BLANK, 0x08)] * 22 + right(r)
        assert len(cells) == 77
        rows.append(cells)
    return rows


def crunch(rows):
    out = []
    attr = 0
    for cells in rows:
        i = 0
        while i < len(cells):
            ch, a = cells[i]
            n = 1
            while i + n < len(cells) and cells[i + n] == (ch, a) and n < 256:
                n += 1
            if a & 0x0F != attr & 0x0F or not out:
                out.append(a & 0x0F)
            if a & 0x70 != attr & 0x70:
                out.append(16 + ((a >> 4) & 7))
            attr = a
            if ch == BLANK and n >= 2:
                out += [25, n - 1]
            elif n >= 4:
                out += [26, n - 1, ch]
            else:
                out += [ch] * n
            i += n
        out.append(24)
    return out


stream = crunch(image())
print(f"// {len(stream)} bytes")
for i in range(0, len(stream), 16):
    print("    " + ", ".join(f"0x{b:02X}" for b in stream[i:i + 16]) + ",")
