#!/usr/bin/env python3
"""Build Orvel's Bible assets (book, chapter and verse JSON) from SWORD modules.

The verse grid comes from a KJV-versified module, the primary text ("con")
from one module and the optional secondary text ("conEsv") from another.
Modules are read through `mod2imp` (Debian package libsword-utils).

    python3 tools/bible/build_bible_json.py --primary WEB --out assets

Python 3 standard library only.
"""

from __future__ import annotations

import argparse
import configparser
import html
import json
import os
import re
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field
from pathlib import Path

# The KJV grid every shipped file must match.
EXPECTED_BOOKS = 66
EXPECTED_CHAPTERS = 1189
EXPECTED_VERSES = 31102

# Constant columns the app's chapter loader expects.
Z_ENT = 2
Z_OPT = 1

PSALMS = 19

# (OSIS id, names mod2imp may print, English name, Chinese name, Chinese abbreviation)
BOOKS = [
    ("Gen", ("Genesis",), "Genesis", "创世记", "创"),
    ("Exod", ("Exodus",), "Exodus", "出埃及记", "出"),
    ("Lev", ("Leviticus",), "Leviticus", "利未记", "利"),
    ("Num", ("Numbers",), "Numbers", "民数记", "民"),
    ("Deut", ("Deuteronomy",), "Deuteronomy", "申命记", "申"),
    ("Josh", ("Joshua",), "Joshua", "约书亚记", "书"),
    ("Judg", ("Judges",), "Judges", "士师记", "士"),
    ("Ruth", ("Ruth",), "Ruth", "路得记", "得"),
    ("1Sam", ("I Samuel", "1 Samuel"), "1 Samuel", "撒母耳记上", "撒上"),
    ("2Sam", ("II Samuel", "2 Samuel"), "2 Samuel", "撒母耳记下", "撒下"),
    ("1Kgs", ("I Kings", "1 Kings"), "1 Kings", "列王纪上", "王上"),
    ("2Kgs", ("II Kings", "2 Kings"), "2 Kings", "列王纪下", "王下"),
    ("1Chr", ("I Chronicles", "1 Chronicles"), "1 Chronicles", "历代志上", "代上"),
    ("2Chr", ("II Chronicles", "2 Chronicles"), "2 Chronicles", "历代志下", "代下"),
    ("Ezra", ("Ezra",), "Ezra", "以斯拉记", "拉"),
    ("Neh", ("Nehemiah",), "Nehemiah", "尼希米记", "尼"),
    ("Esth", ("Esther",), "Esther", "以斯帖记", "斯"),
    ("Job", ("Job",), "Job", "约伯记", "伯"),
    ("Ps", ("Psalms", "Psalm"), "Psalms", "诗篇", "诗"),
    ("Prov", ("Proverbs",), "Proverbs", "箴言", "箴"),
    ("Eccl", ("Ecclesiastes",), "Ecclesiastes", "传道书", "传"),
    ("Song", ("Song of Solomon", "Song of Songs"), "Song of Solomon", "雅歌", "歌"),
    ("Isa", ("Isaiah",), "Isaiah", "以赛亚书", "赛"),
    ("Jer", ("Jeremiah",), "Jeremiah", "耶利米书", "耶"),
    ("Lam", ("Lamentations",), "Lamentations", "耶利米哀歌", "哀"),
    ("Ezek", ("Ezekiel",), "Ezekiel", "以西结书", "结"),
    ("Dan", ("Daniel",), "Daniel", "但以理书", "但"),
    ("Hos", ("Hosea",), "Hosea", "何西阿书", "何"),
    ("Joel", ("Joel",), "Joel", "约珥书", "珥"),
    ("Amos", ("Amos",), "Amos", "阿摩司书", "摩"),
    ("Obad", ("Obadiah",), "Obadiah", "俄巴底亚书", "俄"),
    ("Jonah", ("Jonah",), "Jonah", "约拿书", "拿"),
    ("Mic", ("Micah",), "Micah", "弥迦书", "弥"),
    ("Nah", ("Nahum",), "Nahum", "那鸿书", "鸿"),
    ("Hab", ("Habakkuk",), "Habakkuk", "哈巴谷书", "哈"),
    ("Zeph", ("Zephaniah",), "Zephaniah", "西番雅书", "番"),
    ("Hag", ("Haggai",), "Haggai", "哈该书", "该"),
    ("Zech", ("Zechariah",), "Zechariah", "撒迦利亚书", "亚"),
    ("Mal", ("Malachi",), "Malachi", "玛拉基书", "玛"),
    ("Matt", ("Matthew",), "Matthew", "马太福音", "太"),
    ("Mark", ("Mark",), "Mark", "马可福音", "可"),
    ("Luke", ("Luke",), "Luke", "路加福音", "路"),
    ("John", ("John",), "John", "约翰福音", "约"),
    ("Acts", ("Acts",), "Acts", "使徒行传", "徒"),
    ("Rom", ("Romans",), "Romans", "罗马书", "罗"),
    ("1Cor", ("I Corinthians", "1 Corinthians"), "1 Corinthians", "哥林多前书", "林前"),
    ("2Cor", ("II Corinthians", "2 Corinthians"), "2 Corinthians", "哥林多后书", "林后"),
    ("Gal", ("Galatians",), "Galatians", "加拉太书", "加"),
    ("Eph", ("Ephesians",), "Ephesians", "以弗所书", "弗"),
    ("Phil", ("Philippians",), "Philippians", "腓立比书", "腓"),
    ("Col", ("Colossians",), "Colossians", "歌罗西书", "西"),
    ("1Thess", ("I Thessalonians", "1 Thessalonians"), "1 Thessalonians", "帖撒罗尼迦前书", "帖前"),
    ("2Thess", ("II Thessalonians", "2 Thessalonians"), "2 Thessalonians", "帖撒罗尼迦后书", "帖后"),
    ("1Tim", ("I Timothy", "1 Timothy"), "1 Timothy", "提摩太前书", "提前"),
    ("2Tim", ("II Timothy", "2 Timothy"), "2 Timothy", "提摩太后书", "提后"),
    ("Titus", ("Titus",), "Titus", "提多书", "多"),
    ("Phlm", ("Philemon",), "Philemon", "腓利门书", "门"),
    ("Heb", ("Hebrews",), "Hebrews", "希伯来书", "来"),
    ("Jas", ("James",), "James", "雅各书", "雅"),
    ("1Pet", ("I Peter", "1 Peter"), "1 Peter", "彼得前书", "彼前"),
    ("2Pet", ("II Peter", "2 Peter"), "2 Peter", "彼得后书", "彼后"),
    ("1John", ("I John", "1 John"), "1 John", "约翰一书", "约壹"),
    ("2John", ("II John", "2 John"), "2 John", "约翰二书", "约贰"),
    ("3John", ("III John", "3 John"), "3 John", "约翰三书", "约叁"),
    ("Jude", ("Jude",), "Jude", "犹大书", "犹"),
    ("Rev", ("Revelation of John", "Revelation"), "Revelation", "启示录", "启"),
]

BOOK_BY_NAME = {}
for _number, (_osis, _names, _en, _zh, _abbr) in enumerate(BOOKS, start=1):
    for _name in (_osis,) + _names:
        BOOK_BY_NAME[_name.casefold()] = _number

# Verses a module folded into another verse because its own versification
# ends the chapter earlier. The WEB (NRSVA) puts the Romans doxology after
# 14:23 as its 14:24-26; the KJV grid has it as 16:25-27. Applied only when
# the targets are empty and every anchor is found in order in the source.
RELOCATIONS = [
    {
        "source": (45, 14, 23),
        "targets": [(45, 16, 25), (45, 16, 26), (45, 16, 27)],
        "anchors": ["Now to him who is able", "but now is revealed", "to the only wise God"],
    },
]


class BuildError(Exception):
    """A problem that must stop the build (bad module, wrong counts)."""


def ref_name(ref):
    book, chapter, verse = ref
    return f"{BOOKS[book - 1][2]} {chapter}:{verse}"


# ---------------------------------------------------------------------------
# Markup cleaning
# ---------------------------------------------------------------------------

# Stands where a removed block element or note was; resolved into either one
# space or nothing once the neighbouring characters are known.
_BREAK = "\ue000"

_TAG_RE = re.compile(r"<(/?)([A-Za-z][^\s/<>]*)([^<>]*?)(/?)>")
_ATTR_RE = re.compile(r"""([\w:.-]+)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+))""")

_OPENERS = set("([{“‘«‹„‚¿¡")
_HARD_CLOSERS = set(",.;:!?)]}…")
_SOFT_CLOSERS = set("”’»›")
_JOINERS = set("—–-/")

# OSIS elements whose content is not verse text.
_OSIS_SKIP = {"note", "speaker", "head", "figure", "catchword", "index"}
# OSIS elements that separate blocks or lines.
_OSIS_BLOCK = {
    "l", "lg", "p", "div", "lb", "chapter", "verse", "milestone", "list", "item",
    "table", "row", "cell", "br", "closer", "salute", "signed", "sp",
}
# OSIS div types (container or sID/eID milestone) that hold no verse text.
_OSIS_SKIP_DIVS = {
    "glossary", "introduction", "x-introduction", "front", "back", "colophon",
    "preface", "appendix", "index", "bibliography", "titlepage", "outline",
    "afterword", "coverpage", "publicationdata",
}

_THML_SKIP = {"note", "scripref", "img"}
_THML_BLOCK = {"br", "p", "div", "li", "ul", "ol", "table", "tr", "td", "pb"}

_WS_RE = re.compile(r"[ \t\r\n\f\v\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f]+")
_INVISIBLE_RE = re.compile("[\u200b\ufeff\u00ad]")
# USFM markers some modules keep from their source (e.g. "\\nd LORD\\nd*").
_USFM_RE = re.compile(r"\\\+?[A-Za-z]+\d*(?:\*| ?)")
_CJK = (
    "\u2e80-\u2fdf\u3001-\u303f\u3040-\u30ff\u3100-\u312f\u3190-\u31ff"
    "\u3400-\u4dbf\u4e00-\u9fff\uf900-\ufaff\ufe30-\ufe4f\uff00-\uffef"
)
_CJK_RE = re.compile(f"[{_CJK}]")
_CJK_GAP_RE = re.compile(f"(?<=[{_CJK}]) (?=[{_CJK}])")


def _is_cjk(ch):
    return bool(ch) and bool(_CJK_RE.match(ch))


def _gap(before, after, after2, had_space):
    """What a removed element between `before` and `after` turns into."""
    if not before or not after:
        return ""
    space = " " if had_space else ""
    if _is_cjk(before) and _is_cjk(after):
        return ""
    if _is_cjk(before) or _is_cjk(after):
        return space
    if after in _HARD_CLOSERS:
        return ""
    if after in _SOFT_CLOSERS:
        # Keep only the gap some texts put between two closing quotes.
        return space if before in _SOFT_CLOSERS else ""
    if before in _OPENERS or before in _JOINERS or after in _JOINERS:
        return space
    if after in "\"'" and not had_space:
        # A straight quote right after a word closes it unless a word follows.
        return " " if after2.isalnum() else ""
    return " "


def _resolve_breaks(text):
    def repl(match):
        start, end = match.span()
        before = text[start - 1] if start > 0 else ""
        after = text[end] if end < len(text) else ""
        after2 = text[end + 1] if end + 1 < len(text) else ""
        had_space = any(ch != _BREAK for ch in match.group())
        return _gap(before, after, after2, had_space)

    return re.sub(f"[\\s{_BREAK}]*{_BREAK}[\\s{_BREAK}]*", repl, text)


def normalize_text(text):
    """Collapse whitespace left by markup; Chinese text takes no spaces."""
    text = _INVISIBLE_RE.sub("", text)
    text = _USFM_RE.sub("", text)
    text = text.replace("¶", _BREAK)
    text = _resolve_breaks(text)
    text = _WS_RE.sub(" ", text)
    text = _CJK_GAP_RE.sub("", text)
    return text.strip()


@dataclass
class Entry:
    """One cleaned module entry: verse text plus any titles found in it."""

    text: str = ""
    # (kind, text): kind "psalm" for canonical psalm titles, "heading" for
    # titles of formats without a canonical flag (ThML, GBF).
    titles: list = field(default_factory=list)


def _attrs(raw):
    out = {}
    for name, v1, v2, v3 in _ATTR_RE.findall(raw):
        out[name.lower()] = v1 or v2 or v3
    return out


class _Cleaner:
    def __init__(self, fmt, q_to_tick):
        self.fmt = fmt
        self.q_to_tick = q_to_tick
        self.targets = [[]]  # output buffers; titles capture into their own
        self.stack = []  # open container elements: (name, action)
        self.skip = 0  # >0 while inside content that is dropped
        self.skip_ids = set()  # sID milestones whose span is dropped
        self.q_levels = []
        self.stopped = False
        self.titles = []
        self.gbf_open = []  # GBF pair codes (RF, TS, ...) currently open

    # -- output helpers
    def emit(self, s):
        if not self.skip and not self.skip_ids:
            self.targets[-1].append(s)

    def brk(self):
        self.emit(_BREAK)

    def open(self, name, action):
        self.stack.append((name, action))
        if action == "skip":
            # A removed note still separates the words around it.
            self.brk()
            self.skip += 1
        elif action.startswith("title"):
            if self.skip or self.skip_ids:
                # A title inside dropped content is dropped with it.
                self.stack[-1] = (name, "skip")
                self.skip += 1
            else:
                self.brk()
                self.targets.append([])
        elif action == "block":
            self.brk()

    def close(self, name):
        # Tolerate unbalanced markup: unwind to the nearest matching element.
        for i in range(len(self.stack) - 1, -1, -1):
            if self.stack[i][0] == name:
                break
        else:
            if name in ("div", "p", "l", "lg", "br"):
                self.brk()
            return None
        action = None
        while len(self.stack) > i:
            _, action = self.stack.pop()
            self.finish(action)
        return action

    def finish(self, action):
        if action == "skip":
            self.skip -= 1
        elif action in ("title", "title-psalm", "title-heading"):
            captured = normalize_text("".join(self.targets.pop()))
            if captured and action != "title":
                kind = "psalm" if action == "title-psalm" else "heading"
                self.titles.append((kind, captured))
            self.brk()
        elif action == "block":
            self.brk()
        elif action.startswith("q:"):
            self.emit(action[2:])
            self.brk()
        elif action == "qtick":
            self.emit(self.q_close_marker({}))
            self.brk()
        elif action == "book":
            # Anything after the end of the book (glossary, appendix) is not verse text.
            self.stopped = True

    # -- format handlers
    def osis_tag(self, closing, name, attrs, empty):
        lname = name.lower()
        if lname == "div" and attrs.get("type", "").lower() == "book":
            if "eid" in attrs:
                self.finish("book")
            elif not empty and "sid" not in attrs:
                self.stack.append(("div", "book"))
            return
        if lname == "div" and "type" in attrs and attrs["type"].lower() in _OSIS_SKIP_DIVS:
            if "sid" in attrs:
                self.skip_ids.add(attrs["sid"])
                return
            if "eid" in attrs:
                self.skip_ids.discard(attrs["eid"])
                self.brk()
                return
        if closing:
            self.close(lname)
            return
        if lname == "q":
            # Quotation edges separate words even where the module lost the space.
            if "eid" in attrs:
                self.emit(self.q_close_marker(attrs))
                self.brk()
            elif "sid" in attrs or empty:
                self.brk()
                self.emit(self.q_open_marker(attrs))
            else:
                self.brk()
                opener = self.q_open_marker(attrs)
                self.emit(opener)
                if "marker" in attrs:
                    self.stack.append(("q", "q:" + attrs["marker"]))
                else:
                    self.stack.append(("q", "qtick" if opener else "q:"))
            return
        if "sid" in attrs or "eid" in attrs:
            if lname in _OSIS_BLOCK:
                self.brk()
            return
        if lname == "title":
            if empty:
                return
            canonical = attrs.get("canonical", "").lower() == "true"
            if canonical and attrs.get("type", "").lower() == "psalm":
                self.open("title", "title-psalm")
            elif canonical:
                # Canonical text that is not a psalm superscription stays in the verse.
                self.open("title", "block")
            else:
                self.open("title", "title")
            return
        if lname in _OSIS_SKIP or (lname == "div" and attrs.get("type", "").lower() in _OSIS_SKIP_DIVS):
            if not empty:
                self.open(lname, "skip")
            return
        if lname in _OSIS_BLOCK:
            if empty:
                self.brk()
            else:
                self.open(lname, "block")
            return
        if not empty:
            self.stack.append((lname, "keep"))

    def q_open_marker(self, attrs):
        if "marker" in attrs:
            return attrs["marker"]
        if not self.q_to_tick:
            return ""
        level = int(attrs.get("level", "0") or 0) or (len(self.q_levels) + 1)
        self.q_levels.append(level)
        return "“" if level % 2 else "‘"

    def q_close_marker(self, attrs):
        # Modules without a marker attribute rely on the reader to add quotes.
        if "marker" in attrs:
            return attrs["marker"]
        if not self.q_to_tick:
            return ""
        level = self.q_levels.pop() if self.q_levels else 1
        return "”" if level % 2 else "’"

    def thml_tag(self, closing, name, attrs, empty):
        lname = name.lower()
        if closing:
            self.close(lname)
            return
        if lname == "div" and not empty:
            cls = attrs.get("class", "").lower()
            if cls in ("title", "sechead"):
                self.open("div", "title-heading" if cls == "title" else "title")
                return
        if lname in _THML_SKIP:
            if not empty:
                self.open(lname, "skip")
            return
        if lname in _THML_BLOCK:
            if empty:
                self.brk()
            else:
                self.open(lname, "block")
            return
        if not empty:
            self.stack.append((lname, "keep"))

    def gbf_tag(self, name):
        code = name[:2]
        if code[0] == "W" or code[0] == "H":
            return  # Strong's numbers, morphology, header codes
        if code[0] == "C":
            self.brk()  # paragraph and line codes
            return
        opener = code[1].isupper()
        base = code.upper()
        if base in ("RF", "RX", "TS", "TT", "TH"):
            action = {"RF": "skip", "RX": "skip"}.get(base, "title-heading")
            if opener:
                self.gbf_open.append(base)
                self.open(base, action)
            elif base in self.gbf_open:
                self.gbf_open.remove(base)
                self.close(base)

    def feed(self, raw):
        pos = 0
        for match in _TAG_RE.finditer(raw):
            if self.stopped:
                break
            self.text(raw[pos:match.start()])
            pos = match.end()
            closing, name, rest, slash = match.groups()
            if self.fmt == "GBF" and re.fullmatch(r"[A-Z][A-Za-z][^<>]*", name + rest) and not closing:
                self.gbf_tag(name)
                continue
            attrs = _attrs(rest)
            empty = bool(slash)
            if self.fmt == "OSIS":
                self.osis_tag(bool(closing), name, attrs, empty)
            elif self.fmt == "ThML":
                self.thml_tag(bool(closing), name, attrs, empty)
            # Tags of unknown formats are dropped, their text kept.
        if not self.stopped:
            self.text(raw[pos:])
        while self.stack:
            _, action = self.stack.pop()
            self.finish(action)

    def text(self, s):
        if s:
            self.emit(html.unescape(s))


def clean_entry(raw, fmt="OSIS", q_to_tick=False):
    """Clean one raw module entry into verse text and titles.

    fmt is the module's SourceType: OSIS, ThML, GBF or Plain.
    """
    if fmt == "Plain":
        return Entry(normalize_text(raw), [])
    cleaner = _Cleaner(fmt, q_to_tick)
    cleaner.feed(raw)
    while len(cleaner.targets) > 1:
        cleaner.targets.pop()
    return Entry(normalize_text("".join(cleaner.targets[0])), cleaner.titles)


def clean_markup(raw, fmt="OSIS", q_to_tick=False):
    """Verse text of one raw entry, titles removed."""
    return clean_entry(raw, fmt, q_to_tick).text


# ---------------------------------------------------------------------------
# SWORD modules
# ---------------------------------------------------------------------------

_KEY_RE = re.compile(r"^(.+) (\d+):(\d+)$")


def parse_imp(text):
    """Map (book, chapter, verse) -> raw entry for the 66 books of an imp export."""
    entries = {}
    key = None
    lines = []

    def flush():
        if key is not None:
            entries[key] = "\n".join(lines).strip("\n")

    for line in text.split("\n"):
        if line.startswith("$$$"):
            flush()
            lines = []
            match = _KEY_RE.match(line[3:].strip())
            key = None
            if match:
                book = BOOK_BY_NAME.get(match.group(1).strip().casefold())
                if book:
                    key = (book, int(match.group(2)), int(match.group(3)))
        elif key is not None:
            lines.append(line)
    flush()
    return entries


def sword_conf_dirs(sword_path=None):
    roots = []
    if sword_path:
        roots.append(Path(sword_path))
    if os.environ.get("SWORD_PATH"):
        roots.append(Path(os.environ["SWORD_PATH"]))
    roots.append(Path.home() / ".sword")
    for conf in (Path("/etc/sword.conf"), Path("/usr/local/etc/sword.conf")):
        if conf.is_file():
            for line in conf.read_text(errors="replace").splitlines():
                if line.strip().startswith(("DataPath=", "AugmentPath=")):
                    roots.append(Path(line.split("=", 1)[1].strip()))
    roots.append(Path("/usr/share/sword"))
    seen = []
    for root in roots:
        mods = root / "mods.d"
        if mods.is_dir() and mods not in seen:
            seen.append(mods)
    return seen


def read_conf(path):
    parser = configparser.RawConfigParser(strict=False, interpolation=None, delimiters=("=",))
    parser.optionxform = str
    text = path.read_bytes().decode("utf-8", errors="replace")
    # SWORD conf values may continue over lines ending in a backslash.
    text = re.sub(r"\\\r?\n", " ", text)
    parser.read_string(text)
    section = parser.sections()[0]
    return section, dict(parser.items(section))


@dataclass
class Module:
    name: str
    library: Path | None = None  # folder holding mods.d/ with this module's conf
    source_type: str = "Plain"
    encoding: str = "UTF-8"
    q_to_tick: bool = True


def resolve_module(wanted, sword_path=None):
    """Find a module by its name or its Abbreviation (e.g. WEB -> engWEB2015eb)."""
    by_name, by_abbr = {}, {}
    for mods in sword_conf_dirs(sword_path):
        for path in sorted(mods.glob("*.conf")):
            try:
                section, conf = read_conf(path)
            except (configparser.Error, IndexError, OSError):
                continue
            if "ModDrv" not in conf:
                continue  # globals.conf and other non-module files
            conf["__library__"] = mods.parent
            by_name.setdefault(section.casefold(), (section, conf))
            abbr = conf.get("Abbreviation", "").strip()
            if abbr:
                by_abbr.setdefault(abbr.casefold(), []).append((section, conf))
    hit = by_name.get(wanted.casefold())
    if hit is None:
        candidates = by_abbr.get(wanted.casefold(), [])
        if len(candidates) > 1:
            names = ", ".join(name for name, _ in candidates)
            raise BuildError(f"abbreviation {wanted!r} matches several modules ({names}); name one of them")
        if not candidates:
            known = ", ".join(sorted(name for name, _ in by_name.values())) or "none"
            raise BuildError(f"SWORD module {wanted!r} is not installed (installed: {known})")
        hit = candidates[0]
    section, conf = hit
    source = conf.get("SourceType", "Plain").strip()
    source = {"osis": "OSIS", "thml": "ThML", "gbf": "GBF"}.get(source.casefold(), "Plain")
    return Module(
        name=section,
        library=conf["__library__"],
        source_type=source,
        encoding=conf.get("Encoding", "Latin-1").strip(),
        q_to_tick=conf.get("OSISqToTick", "true").strip().lower() != "false",
    )


def export_module(module):
    """Raw imp text of a module, with book names in English."""
    env = dict(os.environ)
    # Book names in the keys follow the locale; the lookup table is English.
    env["LC_ALL"] = "C.UTF-8"
    env["LANG"] = "C.UTF-8"
    env["LANGUAGE"] = "C"
    if module.library:
        # SWORD_PATH replaces the default search path, so point it at the module's own library.
        env["SWORD_PATH"] = str(module.library)
    try:
        proc = subprocess.run(["mod2imp", module.name], capture_output=True, env=env)
    except FileNotFoundError:
        raise BuildError("mod2imp not found; install the Debian package libsword-utils") from None
    if proc.returncode != 0 or not proc.stdout.strip():
        detail = proc.stderr.decode("utf-8", "replace").strip().splitlines()
        raise BuildError(f"mod2imp {module.name} failed: {detail[0] if detail else 'no output'}")
    encoding = "utf-8" if module.encoding.replace("-", "").upper() == "UTF8" else "latin-1"
    try:
        return proc.stdout.decode(encoding)
    except UnicodeDecodeError as err:
        raise BuildError(f"module {module.name} is not valid {module.encoding}: {err}") from None


@dataclass
class ModuleText:
    label: str
    verses: dict  # (book, chapter, verse) -> Entry, verse 0 = chapter front matter


def load_text(raw_entries, fmt, q_to_tick, label):
    verses = {}
    for key, raw in raw_entries.items():
        if key[1] == 0:
            continue
        verses[key] = clean_entry(raw, fmt, q_to_tick)
    apply_relocations(verses)
    return ModuleText(label, verses)


def apply_relocations(verses):
    for rule in RELOCATIONS:
        source = verses.get(rule["source"])
        targets = rule["targets"]
        if source is None or any(verses.get(t) and verses[t].text for t in targets):
            continue
        cuts, start = [], 0
        for anchor in rule["anchors"]:
            pos = source.text.find(anchor, start)
            if pos < 0:
                break
            cuts.append(pos)
            start = pos + len(anchor)
        else:
            bounds = cuts + [len(source.text)]
            for target, (a, b) in zip(targets, zip(bounds, bounds[1:])):
                old = verses.get(target) or Entry()
                verses[target] = Entry(source.text[a:b].strip(), old.titles)
            source.text = source.text[: cuts[0]].strip()


def superscription(text, chapter_verses, book, chapter):
    """Psalm title for a chapter, or '' if none.

    Titles that also occur after verse 1 mark sections (the acrostic letters
    of Psalm 119), not a superscription, so none of them is used.
    """
    if book != PSALMS:
        return ""
    found = {}
    for verse in [0] + chapter_verses:
        entry = text.verses.get((book, chapter, verse))
        if entry and entry.titles:
            found[verse] = entry.titles
    if any(verse > 1 for verse in found):
        return ""
    titles = found.get(0, []) + found.get(1, [])
    psalm = [t for kind, t in titles if kind == "psalm"]
    chosen = psalm or [t for kind, t in titles if kind == "heading"]
    return " ".join(chosen)


# ---------------------------------------------------------------------------
# Building and checking the records
# ---------------------------------------------------------------------------


def grid_from_entries(raw_entries, label):
    grid = {}
    for book, chapter, verse in raw_entries:
        if chapter > 0 and verse > 0:
            grid.setdefault(book, {}).setdefault(chapter, []).append(verse)
    problems = []
    books = len(grid)
    chapters = sum(len(c) for c in grid.values())
    verses = sum(len(v) for c in grid.values() for v in c.values())
    if books != EXPECTED_BOOKS:
        problems.append(f"{books} books, expected {EXPECTED_BOOKS}")
    if chapters != EXPECTED_CHAPTERS:
        problems.append(f"{chapters} chapters, expected {EXPECTED_CHAPTERS}")
    if verses != EXPECTED_VERSES:
        problems.append(f"{verses} verses, expected {EXPECTED_VERSES}")
    for book, chapter_map in grid.items():
        for chapter, vs in chapter_map.items():
            vs.sort()
            if vs != list(range(1, len(vs) + 1)):
                problems.append(f"{BOOKS[book - 1][2]} {chapter} verses are not numbered 1..{len(vs)}")
        if sorted(chapter_map) != list(range(1, len(chapter_map) + 1)):
            problems.append(f"{BOOKS[book - 1][2]} chapters are not numbered 1..{len(chapter_map)}")
    if problems:
        raise BuildError(f"grid module {label} does not have the KJV versification: " + "; ".join(problems))
    return grid


@dataclass
class BuildResult:
    books: list
    chapters: list
    verses: list
    missing_primary: list
    missing_secondary: list
    headings: int
    secondary_only_titles: list


def build_records(grid, primary, secondary=None):
    books, chapters, verses = [], [], []
    missing_primary, missing_secondary = [], []
    secondary_only_titles = []
    headings = 0
    row_id = 0
    for book in range(1, EXPECTED_BOOKS + 1):
        osis, _, name_en, name_zh, abbr = BOOKS[book - 1]
        chapter_map = grid[book]
        books.append({
            "_id": book,
            "name": name_zh,
            "abbr": abbr,
            "nameEn": name_en,
            "bookChapterCount": len(chapter_map),
        })
        book_has_text = False
        for chapter in sorted(chapter_map):
            verse_numbers = chapter_map[chapter]
            chapters.append({
                "Z_PK": len(chapters) + 1,
                "Z_ENT": Z_ENT,
                "Z_OPT": Z_OPT,
                "ZBOOKID": book,
                "ZCHAPTERID": chapter,
                "ZVERSECOUNT": len(verse_numbers),
            })
            title = superscription(primary, verse_numbers, book, chapter)
            title_2 = superscription(secondary, verse_numbers, book, chapter) if secondary else ""
            if title_2 and not title:
                # Heading rows follow the primary text; a row without "con" would show blank.
                secondary_only_titles.append((book, chapter, 0))
            if title:
                row_id += 1
                headings += 1
                row = {"_id": str(row_id), "book": str(book), "chapter": str(chapter), "verse": "0", "con": title}
                if title_2:
                    row["conEsv"] = title_2
                verses.append(row)
            for verse in verse_numbers:
                ref = (book, chapter, verse)
                entry = primary.verses.get(ref)
                con = entry.text if entry else ""
                if con:
                    book_has_text = True
                else:
                    missing_primary.append(ref)
                row_id += 1
                row = {"_id": str(row_id), "book": str(book), "chapter": str(chapter), "verse": str(verse), "con": con}
                if secondary:
                    entry_2 = secondary.verses.get(ref)
                    if entry_2 and entry_2.text:
                        row["conEsv"] = entry_2.text
                    else:
                        missing_secondary.append(ref)
                verses.append(row)
        if not book_has_text:
            raise BuildError(f"primary module {primary.label} has no text for {name_en} ({osis})")
    return BuildResult(books, chapters, verses, missing_primary, missing_secondary, headings,
                       secondary_only_titles)


def validate(books, chapters, verses):
    """Return a list of problems; empty when the three record sets agree."""
    problems = []
    if len(books) != EXPECTED_BOOKS:
        problems.append(f"{len(books)} books, expected {EXPECTED_BOOKS}")
    if len(chapters) != EXPECTED_CHAPTERS:
        problems.append(f"{len(chapters)} chapters, expected {EXPECTED_CHAPTERS}")
    grid_verses = [v for v in verses if v.get("verse") != "0"]
    if len(grid_verses) != EXPECTED_VERSES:
        problems.append(f"{len(grid_verses)} verses, expected {EXPECTED_VERSES}")

    for index, book in enumerate(books, start=1):
        if book.get("_id") != index:
            problems.append(f"book #{index} has _id {book.get('_id')!r}")
        for key in ("name", "abbr", "nameEn"):
            if not isinstance(book.get(key), str) or not book[key]:
                problems.append(f"book {index} has no {key}")

    chapters_per_book = {}
    expected_counts = {}
    for index, ch in enumerate(chapters, start=1):
        if ch.get("Z_PK") != index:
            problems.append(f"chapter row {index} has Z_PK {ch.get('Z_PK')!r}")
        book, number = ch.get("ZBOOKID"), ch.get("ZCHAPTERID")
        chapters_per_book.setdefault(book, []).append(number)
        expected_counts[(book, number)] = ch.get("ZVERSECOUNT")
    for index, book in enumerate(books, start=1):
        numbers = chapters_per_book.get(index, [])
        if numbers != list(range(1, len(numbers) + 1)):
            problems.append(f"book {index} chapters are not 1..{len(numbers)} in order")
        if book.get("bookChapterCount") != len(numbers):
            problems.append(
                f"book {index} bookChapterCount {book.get('bookChapterCount')} but {len(numbers)} chapters")

    written = {}
    ids = set()
    last = None
    for row in verses:
        for key in ("_id", "book", "chapter", "verse", "con"):
            if not isinstance(row.get(key), str):
                problems.append(f"verse row {row.get('_id')!r} has no text {key}")
                break
        else:
            if row["_id"] in ids:
                problems.append(f"duplicate verse _id {row['_id']}")
            ids.add(row["_id"])
            if "conEsv" in row and (not isinstance(row["conEsv"], str) or not row["conEsv"]):
                problems.append(f"verse row {row['_id']} has an empty conEsv (omit the key instead)")
            if not (row["book"].isdigit() and row["chapter"].isdigit() and row["verse"].isdigit()):
                problems.append(f"verse row {row['_id']} has a non-numeric reference")
                continue
            key = (int(row["book"]), int(row["chapter"]))
            verse = int(row["verse"])
            if key not in expected_counts:
                problems.append(f"verse row {row['_id']} is in unknown chapter {key}")
                continue
            if verse == 0:
                if written.get(key):
                    problems.append(f"heading row {row['_id']} is not before verse 1 of {key}")
                continue
            order = (key, verse)
            if last is not None and order <= last:
                problems.append(f"verse row {row['_id']} is out of order")
            last = order
            written.setdefault(key, []).append(verse)
    for key, count in expected_counts.items():
        got = written.get(key, [])
        if got != list(range(1, count + 1)):
            problems.append(f"chapter {key} has ZVERSECOUNT {count} but {len(got)} verses written")
    return problems


def write_json_array(path, rows):
    """One object per line: compact, yet diffable."""
    body = ",\n".join(json.dumps(row, ensure_ascii=False, separators=(",", ":")) for row in rows)
    data = "[\n" + body + "\n]\n"
    path.parent.mkdir(parents=True, exist_ok=True)
    fd, tmp = tempfile.mkstemp(dir=path.parent, prefix=path.name, suffix=".tmp")
    try:
        with os.fdopen(fd, "w", encoding="utf-8", newline="\n") as fh:
            fh.write(data)
        # mkstemp creates 0600; shipped files get the usual umask-based mode.
        umask = os.umask(0)
        os.umask(umask)
        os.chmod(tmp, 0o666 & ~umask)
        os.replace(tmp, path)
    except BaseException:
        os.unlink(tmp)
        raise


def load_module(name, sword_path, label_role):
    module = resolve_module(name, sword_path)
    raw = parse_imp(export_module(module))
    if not raw:
        raise BuildError(f"{label_role} module {module.name} has no entries for the 66 books")
    return module, raw


def build(primary, secondary=None, grid="KJV", out="assets", sword_path=None, log=sys.stderr):
    grid_module, grid_raw = load_module(grid, sword_path, "grid")
    grid_map = grid_from_entries(grid_raw, grid_module.name)

    primary_module, primary_raw = load_module(primary, sword_path, "primary")
    primary_text = load_text(primary_raw, primary_module.source_type, primary_module.q_to_tick, primary_module.name)
    secondary_text = None
    if secondary:
        secondary_module, secondary_raw = load_module(secondary, sword_path, "secondary")
        secondary_text = load_text(
            secondary_raw, secondary_module.source_type, secondary_module.q_to_tick, secondary_module.name)

    result = build_records(grid_map, primary_text, secondary_text)
    problems = validate(result.books, result.chapters, result.verses)
    if problems:
        raise BuildError("records do not match the KJV grid:\n  " + "\n  ".join(problems[:50]))

    out = Path(out)
    write_json_array(out / "bible_book.json", result.books)
    write_json_array(out / "bible_chapter.json", result.chapters)
    write_json_array(out / "bible_verse.json", result.verses)

    print(f"grid {grid_module.name}: {len(result.books)} books, {len(result.chapters)} chapters, "
          f"{EXPECTED_VERSES} verses", file=log)
    print(f"primary {primary_module.name}: {result.headings} heading rows; "
          f"{len(result.missing_primary)} grid verses without text"
          + (": " + ", ".join(ref_name(r) for r in result.missing_primary) if result.missing_primary else ""),
          file=log)
    if secondary_text:
        shown = ", ".join(ref_name(r) for r in result.missing_secondary[:40])
        more = "" if len(result.missing_secondary) <= 40 else ", ..."
        print(f"secondary {secondary_module.name}: {len(result.missing_secondary)} grid verses without text"
              + (f": {shown}{more}" if shown else ""), file=log)
        if result.secondary_only_titles:
            print(f"secondary {secondary_module.name}: {len(result.secondary_only_titles)} psalm titles left out "
                  "because the primary module has none there", file=log)
    for name in ("bible_book.json", "bible_chapter.json", "bible_verse.json"):
        print(f"wrote {out / name} ({(out / name).stat().st_size} bytes)", file=log)
    return result


def main(argv=None):
    default_out = Path(__file__).resolve().parents[2] / "assets"
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--primary", default="WEB", help="module for the main text (con); default WEB")
    parser.add_argument("--secondary", help="module for the second text (conEsv); omitted when not given")
    parser.add_argument("--grid", default="KJV", help="KJV-versified module giving the verse grid; default KJV")
    parser.add_argument("--out", default=str(default_out), help=f"output folder; default {default_out}")
    parser.add_argument("--sword-path", help="extra SWORD library folder (holds mods.d/ and modules/)")
    args = parser.parse_args(argv)
    try:
        build(args.primary, args.secondary, args.grid, args.out, args.sword_path)
    except BuildError as err:
        print(f"build_bible_json: error: {err}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
