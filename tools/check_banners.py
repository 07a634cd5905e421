#!/usr/bin/env python3
"""Lists the firmware's global routines whose banner does not say what they take, give
and keep (firmware/README.md, "Registers"). Exits 1 when it lists any.

    python3 tools/check_banners.py FILE.asm ...

A global routine is a label without a leading dot whose first statement is an
instruction (not db, dw, ds or equ); its banner is the comment lines right above it.
A banner passes when it names its registers the README's way (In:, Out:, Keeps,
Destroys) or says where the routine goes instead (Falls through, Ends in, Never
returns). The README lets a banner leave a register to the default rule; this check
asks each banner to name something, so that a forgotten banner cannot pass for one
that meant the default. A file with global routines also opens with what it offers
the others ("Offers:" in the comment before its first statement).
"""
import re
import sys

LABEL = re.compile(r'^([A-Za-z_][A-Za-z0-9_]*):\s*(.*)$')
MARKS = ('In:', 'Out:', 'Keeps', 'Destroys', 'Falls through', 'Ends in', 'Never returns')
DATA = ('db', 'dw', 'ds', 'defb', 'defw', 'defs', 'defm', 'equ')


def statement(text):
    """The code of a line without its comment, or ''."""
    return text.split(';', 1)[0].strip()


def is_data(code):
    word = code.split(None, 1)[0].lower() if code else ''
    return word in DATA


def first_statement(lines, index, rest):
    """The first statement from the label's own line on, skipping comments and other
    labels that share it (a routine entered under two names)."""
    code = statement(rest)
    i = index + 1
    while not code and i < len(lines):
        line = lines[i]
        i += 1
        m = LABEL.match(line)
        code = statement(m.group(2) if m else line)
        if code.startswith('.'):  # a local label first: its instruction counts
            code = code.split(':', 1)[1].strip() if ':' in code else ''
    return code


def banner(lines, index):
    """The comment lines right above lines[index], top to bottom."""
    text = []
    i = index - 1
    while i >= 0 and lines[i].lstrip().startswith(';'):
        text.insert(0, lines[i].lstrip()[1:].strip())
        i -= 1
    return ' '.join(text)


def opening(lines):
    """The comment lines before the file's first statement."""
    text = []
    for line in lines:
        if line.lstrip().startswith(';'):
            text.append(line)
        elif line.strip():
            break
    return ' '.join(text)


def routines(lines):
    """(index, name) of each global routine."""
    for index, line in enumerate(lines):
        m = LABEL.match(line)
        if not m:
            continue
        name, rest = m.groups()
        if rest.split(None, 1)[:1] == ['equ']:
            continue
        above = LABEL.match(lines[index - 1]) if index else None
        if above and not statement(above.group(2)):
            continue  # a second name of the routine above, under its banner
        code = first_statement(lines, index, rest)
        if code and not is_data(code):
            yield index, name


def unmarked(path):
    with open(path, encoding='utf-8') as f:
        lines = f.read().splitlines()
    found = []
    for index, name in routines(lines):
        text = banner(lines, index)
        if not text:
            found.append((index + 1, name, 'no banner'))
        elif not any(mark in text for mark in MARKS):
            found.append((index + 1, name, 'says no registers'))
    if found or next(routines(lines), None):
        if 'Offers' not in opening(lines):
            found.insert(0, (1, '(file)', 'opens without what it offers'))
    return found


def main(paths):
    if not paths:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    bad = 0
    for path in paths:
        for line, name, why in unmarked(path):
            print(f'{path}:{line}: {name}: {why}')
            bad += 1
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
