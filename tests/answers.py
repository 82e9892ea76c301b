"""What the program echoes for each input: a table of standard inputs and
the answers that each standard library's extraction makes of them. The
batch test runs it through pipes, the page test through the page.
"""

# name: (standard input, echoed answers), the answers being the integer and
# the float as the program writes them and the character as its byte.
# Where the standard libraries' extraction differs, the answers are given
# per library, and per version where its versions differ (see
# for_this_library). A failed or skipped read leaves 0, 0 and "?" unless the
# library stores something else there.
CASES = {
    # The main path.
    "answers on separate lines": (b"5\n3.14\nx\n", ("5", "3.14", b"x")),
    "all answers on one line": (b"7 2.5 q\n", ("7", "2.5", b"q")),
    "white space before each answer is skipped":
        (b" \t\v\f\r\n5\n\n\t3.14 \r\n \f x\n", ("5", "3.14", b"x")),
    "CR LF line ends from a Windows file": (b"5\r\n3.14\r\nx\r\n", ("5", "3.14", b"x")),

    # The integer: signs, leading zeros, limits, no base prefix.
    "negative integer": (b"-42\n1\nx\n", ("-42", "1", b"x")),
    "plus sign is not echoed": (b"+42\n1\nx\n", ("42", "1", b"x")),
    "leading zeros are dropped": (b"007\n1\nx\n", ("7", "1", b"x")),
    "largest int": (b"2147483647\n1\nx\n", ("2147483647", "1", b"x")),
    "smallest int": (b"-2147483648\n1\nx\n", ("-2147483648", "1", b"x")),
    "hex prefix: the int is 0, the float read fails on x":
        (b"0x10\n1\nz\n", ("0", "0", b"?")),
    "digit grouping: the int is 1, the float read fails on the comma":
        (b"1,000\n1\nz\n", ("1", "0", b"?")),

    # The float: six significant digits, general notation.
    "trailing zeros are dropped": (b"1\n2.50\nx\n", ("1", "2.5", b"x")),
    "whole float has no decimal point": (b"1\n5\nx\n", ("1", "5", b"x")),
    "six significant digits": (b"1\n3.14159265\nx\n", ("1", "3.14159", b"x")),
    "rounding to six digits": (b"1\n123456.7\nx\n", ("1", "123457", b"x")),
    "largest exponent in plain notation": (b"1\n999999\nx\n", ("1", "999999", b"x")),
    "smallest exponent in plain notation": (b"1\n0.0001\nx\n", ("1", "0.0001", b"x")),
    "below 1e-4 is scientific": (b"1\n0.00001\nx\n", ("1", "1e-05", b"x")),
    "1e6 is scientific": (b"1\n1e6\nx\n", ("1", "1e+06", b"x")),
    "scientific mantissa has six digits": (b"1\n1.2345678e6\nx\n", ("1", "1.23457e+06", b"x")),
    "rounding carries into the exponent": (b"1\n9.999995e5\nx\n", ("1", "1e+06", b"x")),
    "capital E and a negative exponent": (b"1\n25E-3\nx\n", ("1", "0.025", b"x")),
    "negative float": (b"1\n-0.5\nx\n", ("1", "-0.5", b"x")),
    "negative zero keeps its sign": (b"1\n-0\nx\n", ("1", "-0", b"x")),
    "float without leading digit": (b"1\n.5\nx\n", ("1", "0.5", b"x")),
    "float with trailing point": (b"1\n5.\nx\n", ("1", "5", b"x")),

    # What one read leaves for the next.
    "3.5 for the int: the float read takes .5": (b"3.5\nx\n", ("3", "0.5", b"x")),
    "3,14 for the float: the comma is the character": (b"5\n3,14\n", ("5", "3", b",")),
    "abc for the character: only a is taken": (b"5\n3.14\nabc\n", ("5", "3.14", b"a")),
    "a digit is a character too": (b"5\n3.14\n9\n", ("5", "3.14", b"9")),
    "a float's second point ends it": (b"5\n1.2.3\n", ("5", "1.2", b".")),
    "a multi-byte character gives its first byte": (b"5\n3.14\n\xc3\xa4\n", ("5", "3.14", b"\xc3")),

    # Failed reads: the rest is skipped and nothing is reported.
    "letter for the int": (b"a\n3.14\nx\n", ("0", "0", b"?")),
    "int just above the range stores the largest": (b"2147483648\n3.14\nx\n", ("2147483647", "0", b"?")),
    "int just below the range stores the smallest": (b"-2147483649\n3.14\nx\n", ("-2147483648", "0", b"?")),
    "sign without digits for the int": (b"- 5\n3.14\nx\n", ("0", "0", b"?")),
    "letters for the float": (b"5\nabc\nx\n", ("5", "0", b"?")),
    "sign without digits for the float": (b"5\n-\nx\n", ("5", "0", b"?")),
    "exponent without digits for the float": (b"5\n1e\nx\n", ("5", "0", b"?")),

    # End of input before each answer, and within the last one.
    "no input at all": (b"", ("0", "0", b"?")),
    "only white space": (b" \n\n\t", ("0", "0", b"?")),
    "end of input before the float": (b"5\n", ("5", "0", b"?")),
    "int at the very end of input is kept": (b"5", ("5", "0", b"?")),
    "end of input before the character": (b"5\n3.14\n", ("5", "3.14", b"?")),
    "float at the very end of input is kept": (b"5\n3.14", ("5", "3.14", b"?")),
    "character at the very end of input": (b"5\n3.14\nx", ("5", "3.14", b"x")),

    # Where libstdc++ and libc++ read floats differently.
    # libc++ 13 (Debian 12's Emscripten) and 14 (Debian 12's clang) read inf
    # and nan; libc++ 19 (Debian 13) does not.
    "inf has no digits": (b"5\ninf\nx\n", {
        "libstdc++": ("5", "0", b"?"),
        "libc++ 13": ("5", "inf", b"x"),
        "libc++ 19": ("5", "0", b"?")}),
    "nan has no digits": (b"5\nnan\nx\n", {
        "libstdc++": ("5", "0", b"?"),
        "libc++ 13": ("5", "nan", b"x"),
        "libc++ 19": ("5", "0", b"?")}),
    "hexadecimal float": (b"5\n0x1p3\nz\n", {
        "libstdc++": ("5", "0", b"x"),
        "libc++": ("5", "8", b"z")}),
    "float above the range": (b"5\n1e40\nx\n", {
        "libstdc++": ("5", "3.40282e+38", b"?"),
        "libc++": ("5", "inf", b"?")}),
    "float below the range": (b"5\n1e-50\nx\n", {
        "libstdc++": ("5", "0", b"x"),
        "libc++": ("5", "0", b"?")}),

    # Hostile bytes: the program still ends with one echo sentence.
    "NUL bytes": (b"\0\0\0\n\0\n", ("0", "0", b"?")),
    "NUL as the character": (b"5\n3.14\n\0\n", ("5", "3.14", b"\0")),
    "control characters": (b"\x01\x02\x1b[31m\x7f\n", ("0", "0", b"?")),
    "invalid UTF-8 as the character": (b"5\n3.14\n\xff\xfe\n", ("5", "3.14", b"\xff")),
    # Plain char is signed on x86 and unsigned on ARM: the byte is the same.
    "a byte above 0x7F as the character": (b"5\n3.14\n\x80\n", ("5", "3.14", b"\x80")),
    "a Latin-1 letter as the character": (b"5\n3.14\n\xe4\n", ("5", "3.14", b"\xe4")),
    "megabytes of digits for the int": (b"9" * 3_000_000 + b"\n", ("2147483647", "0", b"?")),
    "megabytes of white space before the answers":
        (b" " * 2_000_000 + b"5\n" + b"\n" * 1_000_000 + b"3.14 x\n", ("5", "3.14", b"x")),
    "megabytes of zeros before the int": (b"0" * 3_000_000 + b"42\n1\nx\n", ("42", "1", b"x")),
    "megabytes of digits for the float": (b"5\n" + b"1" * 3_000_000 + b"\nx\n", {
        "libstdc++": ("5", "3.40282e+38", b"?"),
        "libc++": ("5", "inf", b"?")}),
}
