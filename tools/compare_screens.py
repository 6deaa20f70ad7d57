#!/usr/bin/env python3
"""Compares the screens that tools/terminal_bytes.sh kept of two runs, cell for cell.

    tools/compare_screens.py DIR_A DIR_B

Each NN.screen is a pane as `tmux capture-pane -p -e` gives it. A cell is its
character, foreground, background and other attributes; the foreground (and
bold) of a blank does not show, so it counts only under the cursor (NN.cursor,
when both runs have it, must be the same) and in reverse video. Prints each
screen that differs with its first differing cell; exits 1 when any does.
"""
import pathlib
import re
import sys

ROWS, COLUMNS = 25, 80


def cells(text):
    """The rows x columns cells of a capture; attributes carry on from row to row."""
    fg, bg, others = "", "", frozenset()
    grid = []
    lines = text.split("\n")
    for row in range(ROWS):
        line = lines[row] if row < len(lines) else ""
        row_cells = []
        for match in re.finditer(r"\x1b\[([0-9;]*)m|(.)", line):
            if match.group(2) is not None:
                row_cells.append((match.group(2), fg, bg, others))
                continue
            parts = (match.group(1) or "0").split(";")
            i = 0
            while i < len(parts):
                n = int(parts[i] or 0)
                if n in (38, 48):
                    width = 3 if i + 1 < len(parts) and parts[i + 1] == "5" else 5
                    colour = ";".join(parts[i:i + width])
                    i += width
                    if n == 38:
                        fg = colour
                    else:
                        bg = colour
                    continue
                if n == 0:
                    fg, bg, others = "", "", frozenset()
                elif 30 <= n <= 39 or 90 <= n <= 97:
                    # 39 and 49 are the terminal's own colours, as after a reset.
                    fg = "" if n == 39 else str(n)
                elif 40 <= n <= 49 or 100 <= n <= 107:
                    bg = "" if n == 49 else str(n)
                elif 21 <= n <= 29:
                    others = others - {1 if n == 22 else n - 20, 2}
                else:
                    others = others | {n}
                i += 1
        row_cells += [(" ", fg, bg, others)] * (COLUMNS - len(row_cells))
        grid.append(row_cells)
    return grid


def shown(cell, under_cursor):
    glyph, fg, bg, others = cell
    if glyph == " " and not under_cursor and 7 not in others:
        return (glyph, "", bg, others - {1})
    return cell


def main():
    first, second = (pathlib.Path(argument) for argument in sys.argv[1:3])
    differ = False
    for screen in sorted(first.glob("*.screen")):
        other = second / screen.name
        if not other.exists():
            print(f"{screen.name}: only in {first}")
            differ = True
            continue
        cursors = [d / (screen.stem + ".cursor") for d in (first, second)]
        cursor = None
        if all(c.exists() for c in cursors):
            a, b = (c.read_text().split() for c in cursors)
            if a != b:
                print(f"{screen.name}: the cursor is at {a} and at {b}")
                differ = True
            cursor = tuple(int(n) for n in a)
        a, b = cells(screen.read_text()), cells(other.read_text())
        for row in range(ROWS):
            for column in range(COLUMNS):
                at_cursor = cursor == (row, column)
                if shown(a[row][column], at_cursor) != shown(b[row][column], at_cursor):
                    print(f"{screen.name}: row {row}, column {column}: "
                          f"{a[row][column]} and {b[row][column]}")
                    differ = True
                    break
            else:
                continue
            break
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
