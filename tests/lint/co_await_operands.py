#!/usr/bin/env python3
"""Checks that every co_await awaits a named task.

g++ 12 destroys some temporaries made inside a co_await operand twice (see
docs/decisions.md, "Coroutine style"), so the operand of co_await is always a
plain name or std::move(<name>):

    auto task = load(url);
    co_await std::move(task);

Usage: co_await_operands.py DIR_OR_FILE...   (exit status 1 when a site breaks it)
"""
import re
import sys
from pathlib import Path

SOURCE_SUFFIXES = {".cpp", ".cc", ".cxx", ".h", ".hpp"}

_RAW_STRING = re.compile(r'(?<![A-Za-z0-9_])(?:u8|u|U|L)?R"([^()\\\s]{0,16})\(')
_IDENT = r"[A-Za-z_][A-Za-z0-9_]*"
_NAMED = re.compile(rf"\s*(?:std\s*::\s*move\s*\(\s*{_IDENT}\s*\)|{_IDENT})")
# What may follow the operand: anything that does not extend it (a call, a
# member, a subscript, a scope, template arguments or a braced initialiser would).
_EXTENDS = re.compile(r"\s*(?:\(|\.|->|\[|\{|::|<)")
_CO_AWAIT = re.compile(r"(?<![A-Za-z0-9_])co_await(?![A-Za-z0-9_])")


def strip_comments_and_literals(text):
    """Blanks comments and string and character literals, keeping line breaks."""
    out = []
    i, n = 0, len(text)

    def blank(s):
        return "".join(c if c == "\n" else " " for c in s)

    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(blank(text[i:end]))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(blank(text[i:end]))
            i = end
        elif (m := _RAW_STRING.match(text, i)) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            close = ")" + m.group(1) + '"'
            end = text.find(close, m.end())
            end = n if end < 0 else end + len(close)
            out.append(blank(text[i:end]))
            i = end
        elif c in "\"'":
            # A digit separator (1'000) is no literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            end = min(j + 1, n)
            out.append(blank(text[i:end]))
            i = end
        else:
            out.append(c)
            i += 1
    return "".join(out)


def bad_awaits(text):
    """(line, operand excerpt) of each co_await whose operand is not a named task."""
    code = strip_comments_and_literals(text)
    found = []
    for m in _CO_AWAIT.finditer(code):
        rest = code[m.end():]
        named = _NAMED.match(rest)
        if named and not _EXTENDS.match(rest, named.end()):
            continue
        line = code.count("\n", 0, m.start()) + 1
        excerpt = " ".join(text[m.end():m.end() + 120].split(";")[0].split())[:60]
        found.append((line, excerpt))
    return found


def sources(paths):
    for p in map(Path, paths):
        if p.is_dir():
            yield from sorted(f for f in p.rglob("*") if f.suffix in SOURCE_SUFFIXES and f.is_file())
        else:
            yield p


def main(argv):
    if not argv:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    failures = 0
    for path in sources(argv):
        for line, excerpt in bad_awaits(path.read_text(encoding="utf-8", errors="replace")):
            print(f"{path}:{line}: co_await of an unnamed operand: co_await {excerpt}")
            failures += 1
    if failures:
        print(f"{failures} co_await site(s) await a temporary; name the task first: "
              "auto task = f(); co_await std::move(task);", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
