"""Tests for the sample-content generator: runs it without media into temporary folders
and checks the written files against each other and against the catalogue rules."""

import contextlib
import datetime as dt
import io
import json
import re
import sys
import tempfile
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import generate as gen  # noqa: E402

ROOT = HERE.parents[1]
TODAY = dt.date(2024, 3, 1)
HOSTS = json.loads((HERE / "hosts.json").read_text(encoding="utf-8"))


def run_generator(assets, content, hosts=HERE / "hosts.json"):
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        rc = gen.main(["--no-media", "--assets", str(assets), "--content", str(content), "--hosts", str(hosts),
                       "--bible-dir", str(ROOT / "assets"), "--today", TODAY.isoformat()])
    if rc != 0:
        raise AssertionError(f"generator failed: {out.getvalue()}")


def load(path):
    return json.loads(Path(path).read_text(encoding="utf-8"))


def all_files(root):
    return {p.relative_to(root).as_posix(): p.read_bytes() for p in sorted(Path(root).rglob("*")) if p.is_file()}


class GeneratedContentTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.assets = Path(cls.tmp.name) / "assets"
        cls.content = Path(cls.tmp.name) / "content"
        run_generator(cls.assets, cls.content)
        cls.aj = cls.content / "cdn" / "albumjson"
        cls.categories = load(cls.assets / "albumCategory.json")
        cls.album_lists = {
            "albums_kesh.json": load(cls.assets / "albums_kesh.json"),
            "albums_other.json": load(cls.assets / "albums_other.json"),
            "albums_dlm_otg.json": load(cls.aj / "albums_dlm_otg.json"),
            "albums_qy_otg.json": load(cls.aj / "albums_qy_otg.json"),
        }
        cls.shipped = {name: load(cls.assets / name) for name in
                       ("dlm_otg_songs.json", "qy_otg_songs.json", "kesh_songs.json", "dp_all_songs.json")}
        cls.artists = load(cls.aj / "artist.json")

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def catalogue_songs(self):
        """Every catalogue-form song written, with the file it came from."""
        files = list(self.assets.glob("*_songs.json")) + list((self.content / "cdn" / "json").glob("*.json"))
        files += [p for p in self.aj.glob("*.json") if p.stem.isdigit()]
        for f in files:
            for s in load(f):
                if "path" in s:
                    yield f.name, s

    def test_every_album_has_its_songs_in_the_routed_file_and_remotely(self):
        for list_name, albums in self.album_lists.items():
            self.assertTrue(albums, list_name)
            for a in albums:
                aid = a["id"]
                routed = ("kesh_songs.json" if 401 <= aid <= 504 else
                          "qy_otg_songs.json" if 9000 <= aid <= 9144 else "dlm_otg_songs.json")
                shipped = [s for s in self.shipped[routed] if s.get("albumId") == aid]
                remote = load(self.aj / f"{aid}.json")
                with self.subTest(list=list_name, album=aid):
                    self.assertEqual(len(shipped), a["songCount"])
                    self.assertGreater(a["songCount"], 0)
                    self.assertEqual(remote, shipped)
                    self.assertTrue(all(s["albumId"] == aid for s in remote))
        kesh_ids = [a["id"] for a in self.album_lists["albums_kesh.json"]]
        qy_ids = [a["id"] for a in self.album_lists["albums_qy_otg.json"]]
        self.assertTrue(all(401 <= i <= 504 for i in kesh_ids))
        self.assertTrue(all(9000 <= i <= 9144 for i in qy_ids))

    def test_categories_referenced_exist_and_every_home_category_shows_albums(self):
        ids = {c["id"] for c in self.categories}
        home = ([4000, 4001, 4002] + list(range(3000, 3009)) + list(range(401, 415)) + list(range(1001, 1010))
                + list(range(5000, 5007)))
        self.assertLessEqual(set(home + [505, 506, 508, 997, 998, 999]), ids)
        self.assertTrue(all(re.search(r"[\u4e00-\u9fff]", c["name"]) for c in self.categories))
        for name, albums in self.album_lists.items():
            for a in albums:
                self.assertIn(a["albumCategoryId"], ids, f"{name} album {a['id']}")
        # The source each category id is read from must hold a visible album of it.
        for cid in home + [997, 998, 999]:
            src = ("albums_kesh.json" if 401 <= cid <= 499 else "albums_qy_otg.json" if 3000 <= cid <= 3008
                   else "albums_other.json" if 997 <= cid <= 999 else "albums_dlm_otg.json")
            visible = [a for a in self.album_lists[src] if a["albumCategoryId"] == cid and "hidden" not in a]
            self.assertTrue(visible, f"category {cid}")
        every = [a for albums in self.album_lists.values() for a in albums]
        self.assertTrue(any(a.get("hidden") is True for a in every))
        self.assertTrue(any(a.get("hidden") is False for a in every))
        self.assertTrue(any("sort" not in a and "hidden" not in a for a in every))

    def test_bible_editions_have_one_song_per_chapter(self):
        chapters = [(c["ZBOOKID"], c["ZCHAPTERID"]) for c in load(ROOT / "assets" / "bible_chapter.json")]
        self.assertEqual(len(chapters), 1189)
        cats = {c["id"] for c in self.categories}
        for stem, book_type in (("delmar", 5), ("esv", 6), ("xiju", 8)):
            songs = load(self.assets / f"bible_{stem}_songs.json")
            albums = {a["id"]: a for a in load(self.assets / f"bible_{stem}_albums.json")}
            with self.subTest(edition=stem):
                self.assertEqual(len(songs), 1189)
                self.assertEqual(sorted((s["bookId"], s["chapterId"]) for s in songs), sorted(chapters))
                self.assertEqual(len(albums), 66)
                for s in songs:
                    album = albums[s["albumId"]]
                    self.assertIn(album["albumCategoryId"], cats)
                    self.assertEqual(s["bookType"], book_type)
                by_album = {}
                for s in songs:
                    by_album[s["albumId"]] = by_album.get(s["albumId"], 0) + 1
                self.assertEqual(by_album, {i: a["songCount"] for i, a in albums.items()})
        delmar = load(self.assets / "bible_delmar_songs.json")
        self.assertTrue(any("/1 Old Testament/" in s["path"] for s in delmar))
        self.assertTrue(any("/2 New Testament/" in s["path"] for s in delmar))

    def test_address_cases_are_present(self):
        sb, pm = HOSTS["legacyStaticBase"], HOSTS["legacyPartnerMediaBase"]
        legacy_prefixes = {
            1: sb + "DLM/190220/", 2: pm + "dev", 3: pm + "Devotion/", 4: sb + "DLM/181107/",
            5: sb + "Sorvane/190228/", 6: sb + "Trelmish/180701/",
            7: "http://" + HOSTS["legacyDailySite"] + "/qy/audio/2016/dp/",
            8: "http://" + HOSTS["legacyDailySite"] + "/qy/audio/2015/dp/",
            9: HOSTS["legacyRadioResourcePrefix"], 10: HOSTS["legacyExpositionBase"],
            11: HOSTS["legacyStationBase"] + "/Template/Shared/songs/audio/", 12: sb + "Vantrel/",
            13: HOSTS["legacyOtherMediaBase"] + "/downloads/others/", 14: sb + "Quillet",
            15: HOSTS["legacyOnTheGoPrefix"], 16: HOSTS["makerWebsiteBase"] + "/",
            17: "http://" + HOSTS["dailyAudioStorageHost"] + "/",
        }
        songs = list(self.catalogue_songs())
        paths = [s["path"] for _, s in songs]
        for row, prefix in legacy_prefixes.items():
            self.assertTrue(any(p.startswith(prefix) for p in paths), f"legacy row {row}")
        self.assertTrue(any(p.startswith(legacy_prefixes[9]) and "mm20" in p for p in paths))
        self.assertTrue(any(p.startswith(legacy_prefixes[9]) and "mm20" not in p for p in paths))
        self.assertTrue(any(p.startswith(legacy_prefixes[16]) and "vof" in p for p in paths))
        self.assertTrue(any(p.startswith(legacy_prefixes[16]) and "vof" not in p for p in paths))

        daily = "https://" + HOSTS["dailyAudioStorageHost"] + "/"
        ages, codes = [], set()
        for p in paths:
            if p.startswith(daily):
                m = re.fullmatch(r"([a-z]+)(\d{6})\.mp3", p.rsplit("/", 1)[1])
                self.assertIsNotNone(m, p)
                codes.add(m.group(1))
                ages.append((TODAY - dt.datetime.strptime(m.group(2), "%y%m%d").date()).days)
        self.assertTrue(any(a < 120 for a in ages) and any(a > 120 for a in ages))
        self.assertTrue(codes & {"tlms", "tlpc", "tlsp", "tlgr", "tltl"})
        self.assertTrue(codes - {"tlms", "tlpc", "tlsp", "tlgr", "tltl", "ma"})
        self.assertTrue(any(p.startswith("https://" + HOSTS["legacyDailySite"] + "/qy/audio/mav") for p in paths))
        for host in ("xinYiBenStorageHost", "quorinStorageHost", "legacyBibleHost"):
            self.assertTrue(any(HOSTS[host] + "/" in p for p in paths), host)

        by_key = lambda k: [s for _, s in songs if k in s]  # noqa: E731
        self.assertTrue(any("=" in s["wx"] for s in by_key("wx")))
        self.assertTrue(any(re.search(r'<a href="https?://', s["textContent"]) for s in by_key("textContent")))

    def test_text_pages_exist_for_every_name_the_player_derives(self):
        html = self.content / "cdn" / "text" / "html"
        seen = {"html": 0, "artist": 0, "album": 0}
        for _, s in self.catalogue_songs():
            if "html" in s:
                seen["html"] += 1
                self.assertTrue((html / "albums" / s["html"]).is_file(), s["html"])
            elif s.get("hasArtistHtml"):
                # The page name comes from the file name: prefix, then its first number without leading zeros.
                name = s["path"].rsplit("/", 1)[1][: -len(".mp3")]
                digits = re.search(r"\d+", name).group(0)
                prefix = name[: name.rfind(digits)]
                seen["artist"] += 1
                self.assertTrue((html / prefix / f"{prefix}{int(digits)}.html").is_file(), s["path"])
            if s.get("hasAlbumHtml"):
                seen["album"] += 1
                self.assertTrue((html / "albums" / str(s["albumId"]) / f"{s['id']}.html").is_file())
        self.assertTrue(all(seen.values()), seen)
        # A file number with leading zeros names its page without them.
        self.assertTrue((html / "sgjd" / "sgjd5.html").is_file())  # from sgjd005.mp3

    def test_artists_and_their_lists(self):
        by_id = {a["id"]: a for a in self.artists}
        self.assertIn(49, by_id)
        self.assertIn(1000, by_id)
        self.assertTrue(self.shipped["dp_all_songs.json"])
        self.assertTrue(all(s["artistId"] == 49 for s in self.shipped["dp_all_songs.json"]))
        cats = load(self.aj / "artistCategory.json")
        cat_ids = {c["id"] for c in cats}
        self.assertTrue(any("hidden" in c for c in cats) and any("sort" in c for c in cats))
        json_dir = self.content / "cdn" / "json"
        for a in self.artists:
            with self.subTest(artist=a["shortName"]):
                if "artistCategoryId" in a:
                    self.assertIn(a["artistCategoryId"], cat_ids)
                if a["id"] not in (49, 1000):
                    key = str(a["id"]) if a["id"] > 2000 else a["shortName"]
                    self.assertTrue(load(json_dir / f"all_{key}_songs.json"))
                if "past" in a:
                    groups = load(self.aj / f"{a['shortName']}_albums.json")
                    self.assertTrue(groups)
                    listed = {x["id"] for albums in self.album_lists.values() for x in albums}
                    for g in groups:
                        self.assertIsInstance(g["id"], int)
                        self.assertTrue(all(x["id"] in listed for x in g["albums"]))
        for key in ("artMedium", "cbox", "past", "hidden"):
            self.assertTrue(any(key in a for a in self.artists), key)
            self.assertTrue(any(key not in a for a in self.artists), key)
        self.assertTrue(any(a.get("past") is False for a in self.artists))
        feed_artists = [a for a in self.artists if a["id"] > 2000]
        self.assertTrue(feed_artists)
        for a in feed_artists:
            for rec in load(json_dir / f"all_{a['id']}_songs.json"):
                self.assertTrue(rec["sermon_id"].isdigit())
                for k in ("url", "series_title", "sermon_publish_up", "sermon_notes", "avatar_sq"):
                    self.assertIsInstance(rec[k], str)
        self.assertTrue(any(a["id"] == 2000 for a in self.artists))  # named by shortName, not id

    def test_daily_programmes_file(self):
        data = load(self.content / "daily" / "programmes.json")
        self.assertEqual(data["storageHost"], HOSTS["dailyAudioStorageHost"])
        codes = [p["code"] for p in data["programmes"]]
        self.assertIn("ma", codes)
        self.assertTrue({"tlms", "tlpc"} <= set(codes))
        for p in data["programmes"]:
            self.assertEqual(set(p), {"code", "title", "series"})

    def test_pages_are_written_and_share_page_sets_values_as_text(self):
        share = (self.content / "cdn" / "share" / "share" / "share-audio-4.html").read_text(encoding="utf-8")
        self.assertIn("<audio", share)
        self.assertNotIn("innerHTML", share)
        self.assertIn("textContent", share)
        self.assertTrue((self.content / "cdn" / "share" / "share" / "share.html").is_file())
        web = (self.content / "web" / "index.html").read_text(encoding="utf-8")
        self.assertIn("/album", web)
        self.assertIn("/artist", web)
        self.assertNotIn("innerHTML", web)

    def test_second_run_is_identical(self):
        with tempfile.TemporaryDirectory() as tmp:
            run_generator(Path(tmp) / "assets", Path(tmp) / "content")
            self.assertEqual(all_files(Path(tmp) / "assets"), all_files(self.assets))
            self.assertEqual(all_files(Path(tmp) / "content"), all_files(self.content))

    def test_shipped_files_do_not_depend_on_the_date(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                gen.main(["--no-media", "--assets", f"{tmp}/a", "--content", f"{tmp}/c",
                          "--bible-dir", str(ROOT / "assets"), "--today", "2025-07-15"])
            self.assertEqual(all_files(Path(tmp) / "a"), all_files(self.assets))

    def test_addresses_follow_the_hosts_file(self):
        other = {k: v.replace("orvel", "elsewhere") for k, v in HOSTS.items()}
        with tempfile.TemporaryDirectory() as tmp:
            hosts = Path(tmp) / "hosts.json"
            hosts.write_text(json.dumps(other), encoding="utf-8")
            run_generator(Path(tmp) / "a", Path(tmp) / "c", hosts)
            text = "".join(b.decode("utf-8") for n, b in
                           {**all_files(Path(tmp) / "a"), **all_files(Path(tmp) / "c")}.items() if n.endswith(".json"))
            self.assertIn(other["partnerStorageHost"], text)
            self.assertIn(other["dailyAudioStorageHost"], text)
            for key in ("partnerStorageHost", "makerStorageHost", "dailyAudioStorageHost", "legacyStaticBase",
                        "xinYiBenStorageHost", "legacyDailySite"):
                self.assertNotIn(HOSTS[key], text, key)


class ValidationTest(unittest.TestCase):
    CASES = [
        # (kind, record, valid)
        ("song", {"path": "https://x/a.mp3", "id": 1}, True),
        ("song", {"path": "https://x/a.mp3"}, False),
        ("song", {"path": "https://x/a.mp3", "id": True}, False),
        ("song", {"path": "https://x/a.mp3", "id": 1, "hasArtistHtml": 1}, False),
        ("song", {"path": "https://x/a.mp3", "id": 1, "size": 12}, False),
        ("sermon", {"url": "u", "sermon_id": "12", "series_title": "s", "sermon_publish_up": "d",
                    "sermon_notes": "n", "avatar_sq": "a"}, True),
        ("sermon", {"url": "u", "sermon_id": "12a", "series_title": "s", "sermon_publish_up": "d",
                    "sermon_notes": "n", "avatar_sq": "a"}, False),
        ("album", {"id": 1, "name": "n", "songCount": 2, "sort": "3"}, False),
        ("album", {"id": 1, "name": "n"}, False),
        ("artist", {"id": 1, "sort": 1, "name": "n", "shortName": "s"}, False),
        ("artistPast", {"id": 1, "title": "t", "albums": [{"id": 1, "name": "n", "songCount": 1}]}, True),
        ("artistPast", {"id": 1, "title": "t"}, False),
        ("artistPast", {"id": 1, "title": "t", "albums": [], "albumCategory": {"id": 1, "name": "n"}}, False),
    ]

    def test_record_rules(self):
        for kind, rec, valid in self.CASES:
            with self.subTest(kind=kind, rec=rec):
                if valid:
                    gen.check_record(kind, rec, "x")
                else:
                    with self.assertRaises(gen.ValidationError):
                        gen.check_record(kind, rec, "x")

    def test_daily_file_names_are_required_where_files_move_to_daily_storage(self):
        h = HOSTS
        cases = [
            (h["makerWebsiteBase"] + "/audio/tlpc240102.mp3", 16, "https://" + h["dailyAudioStorageHost"]
             + "/tlpc240102.mp3"),
            (h["legacyRadioResourcePrefix"] + "01/x/mm20190312.mp3", 9, "https://" + h["makerStorageHost"]
             + "/mm/mm20190312.mp3"),
            (h["legacyStaticBase"] + "Quillet2018/v2/q1/f.mp3", 14, "https://" + h["partnerStorageHost"]
             + "/Quillet2018/q1/f.mp3"),
            (h["legacyStaticBase"] + "Vantrel/2017/k9/f.mp3", 12, "https://" + h["partnerStorageHost"]
             + "/Vantrel/k9/f.mp3"),
            ("https://elsewhere/f.mp3", 0, "https://elsewhere/f.mp3"),
        ]
        for address, row, moved in cases:
            with self.subTest(address=address):
                self.assertEqual(gen.legacy_rewrite(address, h), (row, moved))


if __name__ == "__main__":
    unittest.main()
