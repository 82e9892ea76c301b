"""The manual pages' roff, read as the tests need it: the lines with po4a's
spaces after requests dropped, the text of a line with its escapes
written out, the bold text, the example blocks (.EX to .EE), the tagged
paragraphs (.TP) and the prose. Only the requests and escapes that the
pages use."""

import re

# The escapes that the manual pages use, as the characters they stand for.
ESCAPES = (("\\-", "-"), ("\\(hy", "-"), ("\\(aq", "'"), ("\\(dq", '"'),
           ("\\&", ""), ("\\|", ""), ("\\e", "\\"))
# Bold text inside a line: \fB ... \fP (or \fR), as po4a writes a font
# macro of the English page.
BOLD_SPAN = r"\\fB(.*?)\\f[PR]"
BOLD_MACROS = ("B", "BR", "RB", "BI", "IB")


def unescape(roff):
    """Text of roff input: font changes dropped, the escapes used here
    written as their characters, any other escape a space."""
    roff = re.sub(r"\\f[BIRP]", "", roff)
    for escape, character in ESCAPES:
        roff = roff.replace(escape, character)
    return re.sub(r"\\(\(..|\[[^]]*\]|.)", " ", roff)


def is_request(line):
    """Whether a line is a request or a macro call, not text."""
    return line.startswith((".", "'"))


def lines_of(text):
    """A page's lines; po4a writes some requests with a space after them
    (".TP "), which are taken without it."""
    return [line.rstrip() if is_request(line) else line for line in text.splitlines()]


def bold_texts(line):
    """The bold texts of one line: a font macro's bold arguments, or the
    bold spans inside text."""
    match = re.match(rf"\.({'|'.join(BOLD_MACROS)})\s+(.*)", line)
    if not match:
        return [unescape(span) for span in re.findall(BOLD_SPAN, line)]
    arguments = [argument[1].replace('""', '"') if argument[1] is not None else argument[2]
                 for argument in re.finditer(r'"((?:[^"]|"")*)"|(\S+)', match.group(2))]
    if match.group(1) == "B":
        return [unescape(" ".join(arguments))]
    first = 0 if match.group(1).startswith("B") else 1
    return [unescape(argument) for argument in arguments[first::2]]


def example_blocks(lines):
    """Each example block, .EX to .EE: (the line number of its .EX, counting
    from 1, its lines unescaped)."""
    blocks, block = [], None
    for number, line in enumerate(lines, 1):
        if line == ".EX":
            block = (number, [])
        elif line == ".EE" and block is not None:
            blocks.append(block)
            block = None
        elif block is not None:
            block[1].append(unescape(line))
    return blocks


def tagged_paragraphs(lines):
    """Each tagged paragraph, from the line after its .TP up to the next
    .TP or section heading: (the line number of its tag, counting from 1,
    its lines as they are, the tag first)."""
    paragraphs, paragraph = [], None
    for number, line in enumerate(lines, 1):
        if line == ".TP":
            paragraph = (number + 1, [])
            paragraphs.append(paragraph)
        elif line.startswith(".SH"):
            paragraph = None
        elif paragraph is not None:
            paragraph[1].append(line)
    return paragraphs


def prose(text):
    """The prose of a page: section names and running text, without the
    examples, the bold text, which is what is typed and the program's own
    texts, and the other requests; its escapes written out."""
    kept, in_example = [], False
    for line in lines_of(text):
        if line in (".EX", ".EE"):
            in_example = line == ".EX"
        elif in_example:
            continue
        elif line.startswith((".SH ", ".SS ")):
            kept.append(line[4:])
        elif not is_request(line):
            kept.append(line)
    return unescape(re.sub(BOLD_SPAN, " ", "\n".join(kept)))
