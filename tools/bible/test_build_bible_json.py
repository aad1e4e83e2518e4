"""Tests for the Bible asset converter: markup repair and the shipped files."""

import contextlib
import io
import json
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import build_bible_json as bb  # noqa: E402

ASSETS = Path(__file__).resolve().parents[2] / "assets"


class CleanMarkupTest(unittest.TestCase):
    # (label, format, raw entry, expected verse text)
    CASES = [
        ("strong's words and a note glued between words", "OSIS",
         '<w lemma="strong:H0430">God</w><note placement="foot"><reference type="annotateRef">1:1 </reference>'
         'The Hebrew word</note><w lemma="strong:H1254" morph="x">created</w> the earth.',
         "God created the earth."),
        ("note before punctuation leaves no gap", "OSIS",
         "Let there be light<note>or, lamp</note>, and light <note>n</note>.",
         "Let there be light, and light."),
        ("note after a comma keeps one space", "OSIS",
         "her offspring,<note>or, seed</note> who keep",
         "her offspring, who keep"),
        ("note inside note-like nesting is removed whole", "OSIS",
         'sin.<note type="x"><reference>14:26</reference>TR adds <rdg type="alternate">more</rdg></note>',
         "sin."),
        ("red-letter quote lost its space", "OSIS",
         'saying, <q marker="" who="Jesus">“Be made clean.”</q>Immediately it was.',
         "saying, “Be made clean.” Immediately it was."),
        ("space before question mark after quote element", "OSIS",
         'to you, <q marker="" who="Jesus">‘Take up your mat’</q> ?” <div eID="g1" type="x-p"/>',
         "to you, ‘Take up your mat’?”"),
        ("closing quote stranded after a note", "OSIS",
         '<q marker="">the last penny.</q> <note>lepton</note> <q marker="">”</q>  <chapter eID="Luke.12"/>',
         "the last penny.”"),
        ("gap between nested closing quotes is kept", "OSIS",
         "and walk.’ ” <div eID=\"g2\" type=\"x-p\"/>",
         "and walk.’ ”"),
        ("poetry lines without whitespace", "OSIS",
         '<l level="1" sID="a"/>increased!<l eID="a" level="1"/><l level="2" sID="b"/>Many rise<lb type="x-p"/>up.',
         "increased! Many rise up."),
        ("kept inline elements, pilcrow and entities", "OSIS",
         '¶ <w lemma="strong:H0428">These</w> <transChange type="added">are</transChange> the '
         '<divineName><w lemma="strong:H3068">LORD</w></divineName>&apos;s &amp; <hi type="italic">his</hi>',
         "These are the LORD's & his"),
        ("usfm leftovers from the source", "OSIS",
         r"the \nd <w>LORD</w>\nd* said \+add to\+add*",
         "the LORD said to"),
        ("section titles and speakers are not verse text", "OSIS",
         '<title>BOOK 1</title> <speaker>Beloved</speaker> <lg sID="g"/>Let him kiss me',
         "Let him kiss me"),
        ("psalm title leaves the verse", "OSIS",
         '<div type="x-milestone" subType="x-preverse" sID="pv1"/><title canonical="true" type="psalm">A Psalm.</title>'
         ' <lg sID="g1"/><div type="x-milestone" subType="x-preverse" eID="pv1"/>Yahweh, how',
         "Yahweh, how"),
        ("canonical non-psalm title stays", "OSIS",
         '<title canonical="true">The prayer of Habakkuk</title>on Shigionoth.',
         "The prayer of Habakkuk on Shigionoth."),
        ("glossary after the end of the book", "OSIS",
         'the saints. Amen.  <chapter eID="Rev.22"/><div eID="g3" type="x-p"/> '
         '<div canonical="true" eID="g4" osisID="Rev" type="book"/> <div sID="g5" type="glossary"/> '
         '<title level="1" type="main">Glossary</title> Abaddon is Hebrew for destruction.',
         "the saints. Amen."),
        ("colophon milestone span is dropped", "OSIS",
         'for ever. Amen. <div sID="c1" type="colophon"/>Written to the Romans<div eID="c1" type="colophon"/>',
         "for ever. Amen."),
        ("quote markers given on milestones", "OSIS",
         'He said, <q sID="q1" marker="“"/>Go<q eID="q1" marker="”"/> and left.',
         "He said, “Go” and left."),
        ("chinese: note and markup between characters join", "OSIS",
         '起初，<w lemma="strong:H0430">神</w><note>或作上帝</note>创造 天 地。<l eID="a"/> <l sID="b"/>地是空虚混沌。',
         "起初，神创造天地。地是空虚混沌。"),
        ("thml strong's, notes, cross references, headings", "ThML",
         '<div class="sechead">The Creation</div>In the beginning<sync type="Strongs" value="H7225"/> God'
         '<note>n</note>created<scripRef passage="Joh 1:1">Joh 1:1</scripRef> the<br/>heavens.',
         "In the beginning God created the heavens."),
        ("gbf strong's, morphology, notes and paragraphs", "GBF",
         "<CM>In the beginning<WH7225> God<WH0430><RF>Hebrew Elohim<Rf>created<WH1254><WTH8804> "
         "<FI>the<Fi> heavens<CL>and earth.<RX>Joh 1:1<Rx>",
         "In the beginning God created the heavens and earth."),
        ("gbf chinese paragraphs take no space", "GBF",
         "起初，神<WH430>创造天地。<CM>地是空虚混沌<RF>注<Rf>。",
         "起初，神创造天地。地是空虚混沌。"),
        ("plain text whitespace", "Plain",
         "  In the\n beginning\u00a0 God.  ",
         "In the beginning God."),
    ]

    def test_cases(self):
        for label, fmt, raw, expected in self.CASES:
            with self.subTest(label):
                self.assertEqual(bb.clean_markup(raw, fmt), expected)

    def test_quotes_from_q_elements_without_marker(self):
        # Modules without marker attributes expect the reader to draw quotes.
        raw = 'He said, <q level="1">Go <q>now</q></q> and left.'
        self.assertEqual(bb.clean_markup(raw, "OSIS", q_to_tick=True), "He said, “Go ‘now’” and left.")
        self.assertEqual(bb.clean_markup(raw, "OSIS", q_to_tick=False), "He said, Go now and left.")

    def test_titles_are_collected(self):
        cases = [
            ("OSIS", '<title canonical="true" type="psalm">A Psalm <w lemma="x">by</w> David.<note>n</note></title>'
                     '<title>Section</title>Yahweh',
             [("psalm", "A Psalm by David.")]),
            ("ThML", '<div class="title">A Psalm by David.</div>Yahweh', [("heading", "A Psalm by David.")]),
            ("GBF", "<TS>大卫的诗。<Ts>耶和华啊", [("heading", "大卫的诗。")]),
        ]
        for fmt, raw, titles in cases:
            with self.subTest(fmt):
                entry = bb.clean_entry(raw, fmt)
                self.assertEqual(entry.titles, titles)
                self.assertIn(entry.text, ("Yahweh", "耶和华啊"))


IMP_FIXTURE = """$$$[ Module Heading ]
<milestone type="x-importer"/>
$$$Psalms 3:0
<chapter n="3" osisID="Ps.3" sID="Ps.3"/> <title>BOOK 1</title>
$$$Psalms 3:1
<title canonical="true" type="psalm">A Psalm by David.</title> <l sID="a"/>Yahweh, how
my adversaries have increased!
$$$Psalms 119:1
<title canonical="true" type="psalm">ALEPH</title>Blessed are those
$$$Psalms 119:9
<title canonical="true" type="psalm">BETH</title>How can a young man
$$$Romans 14:23
whatever is not of faith is sin. <div sID="p" type="x-p"/>Now to him who is able to establish you, \
but now is revealed to all the nations; to the only wise God, be glory! Amen.<note>TR places 14:24-26</note>
$$$Romans 16:25
<note>TR places Romans 14:24-26 here</note>
$$$Romans 16:26

$$$Tobit 1:1
Not in the grid.
$$$III John 1:14
Peace be to you.
"""


class ModuleTextTest(unittest.TestCase):
    def setUp(self):
        self.raw = bb.parse_imp(IMP_FIXTURE)
        self.text = bb.load_text(self.raw, "OSIS", False, "fixture")

    def test_keys_map_to_book_numbers(self):
        self.assertIn((19, 3, 0), self.raw)
        self.assertIn((64, 1, 14), self.raw)
        self.assertNotIn("Tobit", str(self.raw))
        self.assertEqual(self.text.verses[(19, 3, 1)].text, "Yahweh, how my adversaries have increased!")

    def test_superscription(self):
        self.assertEqual(bb.superscription(self.text, [1], 19, 3), "A Psalm by David.")
        # Acrostic letters repeat through the psalm: section marks, not a superscription.
        self.assertEqual(bb.superscription(self.text, [1, 9], 19, 119), "")
        self.assertEqual(bb.superscription(self.text, [1], 45, 14), "")

    def test_doxology_moves_to_the_kjv_verses(self):
        verses = self.text.verses
        self.assertEqual(verses[(45, 14, 23)].text, "whatever is not of faith is sin.")
        self.assertEqual(verses[(45, 16, 25)].text, "Now to him who is able to establish you,")
        self.assertEqual(verses[(45, 16, 26)].text, "but now is revealed to all the nations;")
        self.assertEqual(verses[(45, 16, 27)].text, "to the only wise God, be glory! Amen.")

    def test_relocation_needs_empty_targets(self):
        verses = {
            (45, 14, 23): bb.Entry("sin. Now to him who is able, but now is revealed; to the only wise God."),
            (45, 16, 25): bb.Entry("Now to him that is of power"),
        }
        bb.apply_relocations(verses)
        self.assertEqual(verses[(45, 16, 25)].text, "Now to him that is of power")
        self.assertTrue(verses[(45, 14, 23)].text.endswith("only wise God."))


class ShippedFilesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        def load(name):
            with open(ASSETS / name, encoding="utf-8") as fh:
                return json.load(fh)

        cls.books = load("bible_book.json")
        cls.chapters = load("bible_chapter.json")
        cls.verses = load("bible_verse.json")
        cls.by_ref = {(v["book"], v["chapter"], v["verse"]): v for v in cls.verses}

    def test_counts_and_consistency(self):
        self.assertEqual(bb.validate(self.books, self.chapters, self.verses), [])
        self.assertEqual(len(self.books), 66)
        self.assertEqual(len(self.chapters), 1189)
        self.assertEqual(sum(1 for v in self.verses if v["verse"] != "0"), 31102)
        self.assertEqual(sum(c["ZVERSECOUNT"] for c in self.chapters), 31102)

    def test_validate_catches_broken_records(self):
        def with_row(rows, index, **changes):
            rows = list(rows)
            rows[index] = dict(rows[index], **changes)
            return rows

        first_verse = next(i for i, v in enumerate(self.verses) if v["verse"] == "1")
        ps3_heading = next(i for i, v in enumerate(self.verses) if v["book"] == "19" and v["chapter"] == "3")
        cases = [
            ("verse count", self.books, with_row(self.chapters, 0, ZVERSECOUNT=30), self.verses),
            ("chapter count", with_row(self.books, 0, bookChapterCount=49), self.chapters, self.verses),
            ("dropped verse", self.books, self.chapters, self.verses[:first_verse] + self.verses[first_verse + 1:]),
            ("duplicate id", self.books, self.chapters, with_row(self.verses, 1, _id=self.verses[0]["_id"])),
            ("heading after verse 1", self.books, self.chapters,
             self.verses[:ps3_heading] + self.verses[ps3_heading + 1:ps3_heading + 2]
             + [self.verses[ps3_heading]] + self.verses[ps3_heading + 2:]),
            ("empty secondary", self.books, self.chapters, with_row(self.verses, 0, conEsv="")),
            ("missing book", self.books[:-1], self.chapters, self.verses),
        ]
        for label, books, chapters, verses in cases:
            with self.subTest(label):
                self.assertNotEqual(bb.validate(books, chapters, verses), [])

    def test_spot_checks(self):
        self.assertEqual(self.books[0], {"_id": 1, "name": "创世记", "abbr": "创", "nameEn": "Genesis",
                                         "bookChapterCount": 50})
        self.assertEqual(self.books[65]["name"], "启示录")
        self.assertEqual(self.by_ref[("1", "1", "1")]["con"],
                         "In the beginning, God created the heavens and the earth.")
        ps3 = [v for v in self.verses if v["book"] == "19" and v["chapter"] == "3"]
        self.assertEqual(ps3[0]["verse"], "0")
        self.assertEqual(ps3[0]["con"], "A Psalm by David, when he fled from Absalom his son.")
        self.assertTrue(ps3[1]["con"].startswith("Yahweh, how my adversaries"))
        self.assertIn("For God so loved the world", self.by_ref[("43", "3", "16")]["con"])
        self.assertEqual(self.by_ref[("66", "22", "21")]["con"],
                         "The grace of the Lord Jesus Christ be with all the saints. Amen.")
        self.assertNotIn(("19", "119", "0"), self.by_ref)

    def test_text_is_clean(self):
        missing = sorted((int(v["book"]), int(v["chapter"]), int(v["verse"]))
                         for v in self.verses if not v["con"])
        # Verses the WEB only gives in footnotes.
        self.assertEqual(missing, [(42, 17, 36), (44, 8, 37), (44, 15, 34), (44, 24, 7)])
        bad = [v["_id"] for v in self.verses
               if any(s in v["con"] for s in ("<", ">", "  ", "\\", " ,", " .", "\ue000"))
               or v["con"] != v["con"].strip() or "conEsv" in v and not v["conEsv"]]
        self.assertEqual(bad, [])


class CommandLineTest(unittest.TestCase):
    def test_unknown_module_fails_with_message(self):
        err = io.StringIO()
        with contextlib.redirect_stderr(err):
            code = bb.main(["--primary", "NoSuchModuleXYZ", "--grid", "NoSuchModuleXYZ", "--out", "/nonexistent"])
        self.assertEqual(code, 1)
        self.assertIn("NoSuchModuleXYZ", err.getvalue())


if __name__ == "__main__":
    unittest.main()
