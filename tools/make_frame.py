#!/usr/bin/env python3
"""Draws examples/TVXFRAME.ANS, the sample template: an ANSI screen in code
page 437 that shows all five codes, ended by Ctrl-Z and a SAUCE record.

Each row is drawn whole first; the values are then written into it at an
absolute position (ESC[row;colH), which BBS terminals and ansilove place
alike, so the frame stays square whatever width the numbers have. No bare
CR (ansilove ignores one), no cursor-forward, and nothing in column 80
(a BBS terminal wraps there)."""
import struct
import sys

CSI = "\x1b["
INSIDE = 77  # 79 columns in all: a full 80th column would wrap on a BBS terminal


def sgr(*codes):
    return CSI + ";".join(str(c) for c in codes) + "m"


def framed(body="", colour=(0, 37)):
    body = body.ljust(INSIDE)
    return sgr(0, 1, 34) + "║" + sgr(*colour) + body + sgr(0, 1, 34) + "║" + sgr(0)


def at(row, column, text):
    """Writes text from column of row, the screen's rows counted from 1."""
    return CSI + str(row) + ";" + str(column) + "H" + text


rows = [
    sgr(0) + CSI + "2J" + CSI + "H" + sgr(0, 1, 34) + "╔" + "═" * INSIDE + "╗",
    framed("▄▀▄ CALLER STATISTICS ▄▀▄".center(INSIDE), (0, 1, 36)),
    framed("where the board's callers dial from".center(INSIDE), (0, 36)),
    sgr(0, 34) + "╟" + "─" * INSIDE + "╢",
    framed(),
    framed("    █▓▒░ Local callers .............", (0, 1, 32))
    + at(6, 40, sgr(0, 1, 33) + "|LC" + sgr(0, 37) + " users") + at(6, 58, sgr(0, 1, 37) + "|LP%"),
    framed(),
    framed("    █▓▒░ Long distance .............", (0, 1, 31))
    + at(8, 40, sgr(0, 1, 33) + "|LD" + sgr(0, 37) + " users") + at(8, 58, sgr(0, 1, 37) + "|DP%"),
    framed(),
    sgr(0, 34) + "╟" + "─" * INSIDE + "╢",
    framed("    Total users counted:", (0, 37)) + at(11, 30, sgr(0, 1, 36) + "|TU"),
    sgr(0, 1, 34) + "╚" + "═" * INSIDE + "╝" + sgr(0),
]

data = ("\r\n".join(rows) + "\r\n").encode("cp437")

sauce = b"SAUCE00"
sauce += b"TVX caller statistics".ljust(35)
sauce += b"TVX".ljust(20)
sauce += b"".ljust(20)
sauce += b"20261221"
sauce += struct.pack("<I", len(data))
sauce += bytes([1, 1])  # character data, ANSi
sauce += struct.pack("<HHHH", 80, len(rows), 0, 0)
sauce += bytes([0, 0])
sauce += b"IBM VGA".ljust(22, b"\0")
assert len(sauce) == 128

sys.stdout.buffer.write(data + b"\x1a" + sauce)
