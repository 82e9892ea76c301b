"""The documents as data: the source tree's files, and the READMEs parsed
by markdown-it (Debian's python3-markdown-it) into their tables, code
blocks and prose. (The manual pages' roff: roff.py.)"""

import os
import re

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))


def read(path):
    """A file of the source tree, by its path there."""
    with open(os.path.join(SOURCE_DIR, path), encoding="utf-8") as file:
        return file.read()


class Cell:
    """A table cell: its text as a reader sees it, code spans included, and
    the code spans alone, in their order."""

    def __init__(self, inline):
        self.text = "".join(child.content for child in inline.children
                            if child.type in ("text", "code_inline", "softbreak")) \
            if inline.children else inline.content
        self.code = [child.content for child in inline.children or ()
                     if child.type == "code_inline"]

    def __repr__(self):
        return repr(self.text)


def _tokens(path):
    from markdown_it import MarkdownIt
    return MarkdownIt("commonmark").enable("table").parse(read(path))


def markdown_tables(path):
    """Each table of a Markdown file: a list of rows, the header row first,
    each a list of Cells."""
    tables, rows = [], None
    for token in _tokens(path):
        if token.type == "table_open":
            rows = []
        elif token.type == "table_close":
            tables.append(rows)
            rows = None
        elif rows is not None and token.type == "tr_open":
            rows.append([])
        elif rows is not None and token.type == "inline":
            rows[-1].append(Cell(token))
    return tables


def markdown_table(path, *header):
    """The rows, without the header row, of the one table whose header row
    begins with the cells header."""
    found = [table[1:] for table in markdown_tables(path)
             if [cell.text for cell in table[0][:len(header)]] == list(header)]
    if len(found) != 1:
        raise AssertionError(f"{path}: {len(found)} tables with the header {header}, not one")
    return found[0]


def code_blocks(path):
    """The contents of a Markdown file's fenced code blocks."""
    return [token.content for token in _tokens(path) if token.type == "fence"]


def markdown_prose(path):
    """The prose of a Markdown file, headings and tables included: no code
    blocks, code spans or link targets."""
    return "\n".join(child.content for token in _tokens(path) if token.type == "inline"
                     for child in token.children if child.type == "text")


# The READMEs that hold the table of float inputs, by library.
FLOAT_TABLES = ("README.md", "README.fi.md")


def float_table_rows(path, stdlib, version):
    """The rows of a README's table of float inputs, for one library and
    version: (the input, the float and the character that the sentence
    then shows), the first two code spans of the library's cell. Its
    columns are "libstdc++", "libc++ A to B" (or "A–B") and "libc++ A",
    which holds from A on."""
    tables = [table for table in markdown_tables(path)
              if "libstdc++" in [cell.text for cell in table[0]]]
    if len(tables) != 1:
        raise AssertionError(f"{path}: no one table of float inputs")
    headers = [cell.text for cell in tables[0][0]]
    column = None
    for index, name in enumerate(headers[1:], 1):
        match = re.fullmatch(r"(\S+) (\d+)(?:(?: to |–)(\d+))?", name)
        if name == stdlib or (match and match.group(1) == stdlib and
                              int(match.group(2)) <= version <= int(match.group(3) or version)):
            column = index
    if column is None:
        raise AssertionError(f"{path}: no column of the float table for {stdlib} {version}")
    rows = []
    for cells in tables[0][1:]:
        value, spans = cells[0].code[0], cells[column].code
        if len(spans) < 2:
            raise AssertionError(f"{path}: the float table's cell for {value!r} and {stdlib} "
                                 f"does not begin with the float and the character")
        rows.append((value, spans[0], spans[1]))
    return rows
