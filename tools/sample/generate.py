#!/usr/bin/env python3
"""Generates Orvel's sample content: the shipped catalogue files under assets/ and the
content tree that the stand-in services serve (see services/CONTENT.md).

Everything is invented here: programme names, presenters and episode titles are made
up, pictures are drawn with ImageMagick and audio is spoken by espeak-ng. The JSON is
deterministic (fixed seed); only the remote daily lists depend on --today.
"""

import argparse
import concurrent.futures
import datetime as dt
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
import wave
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parents[1]
SEED = 20240501
FONT = "WenQuanYi-Micro-Hei"

# Keys every hosts file must give (the catalogue storage hosts and legacy bases).
HOST_KEYS = [
    "partnerStorageHost", "makerStorageHost", "dailyAudioStorageHost", "xinYiBenStorageHost",
    "quorinStorageHost", "legacyBibleHost", "legacyStaticBase", "legacyRadioResourcePrefix",
    "legacyOnTheGoPrefix", "legacyPartnerMediaBase", "legacyDailySite", "legacyExpositionBase",
    "legacyStationBase", "legacyOtherMediaBase", "makerWebsiteBase", "voiceMediaHost",
]

HOME_CATEGORY_IDS = ([4000, 4001, 4002] + list(range(3000, 3009)) + list(range(401, 415))
                     + list(range(1001, 1010)) + list(range(5000, 5007)))
BIBLE_EDITIONS = {
    # bookType: (file stem, category id, album id base, song id base, edition name)
    5: ("delmar", 505, 50000, 5_000_000, "Delmar 有声圣经"),
    6: ("esv", 506, 60000, 6_000_000, "ESV 英文有声圣经"),
    8: ("xiju", 508, 80000, 8_000_000, "戏剧版有声圣经"),
}
DAILY_CODES_TLTL = ("tlms", "tlpc", "tlsp", "tlgr", "tltl")
DAILY_NAME = re.compile(r"^[a-z]+\d{6}\.mp3$")


class ValidationError(Exception):
    pass


# ---------------------------------------------------------------- record rules

def _is_int(v):
    return isinstance(v, int) and not isinstance(v, bool)


TYPES = {"int": _is_int, "str": lambda v: isinstance(v, str), "bool": lambda v: isinstance(v, bool)}

# key: (type, required). Optional keys may also be missing; null is never written.
RULES = {
    "song": {
        "path": ("str", True), "id": ("int", True), "time": ("str", False), "title": ("str", False),
        "artistId": ("int", False), "artistName": ("str", False), "albumId": ("int", False),
        "albumName": ("str", False), "albumtitle": ("str", False), "textContent": ("str", False),
        "chapterId": ("int", False), "bookId": ("int", False), "wx": ("str", False),
        "html": ("str", False), "hasArtistHtml": ("bool", False), "hasAlbumHtml": ("bool", False),
        "bookType": ("int", False), "downUrl": ("str", False), "size": ("str", False),
    },
    "sermon": {
        "url": ("str", True), "sermon_id": ("str", True), "series_title": ("str", True),
        "sermon_publish_up": ("str", True), "sermon_notes": ("str", True), "avatar_sq": ("str", True),
        "hasAlbumHtml": ("bool", False), "hasArtistHtml": ("bool", False),
    },
    "album": {
        "id": ("int", True), "name": ("str", True), "songCount": ("int", True), "hidden": ("bool", False),
        "albumCategoryId": ("int", False), "artistId": ("int", False), "artistName": ("str", False),
        "shortName": ("str", False), "sort": ("int", False), "pdf": ("str", False), "stared": ("bool", False),
    },
    "albumCategory": {"id": ("int", True), "name": ("str", True), "image": ("str", True), "desc": ("str", False)},
    "artist": {
        "id": ("int", True), "sort": ("int", True), "name": ("str", True), "oneword": ("str", True),
        "shortName": ("str", True), "artistCategoryId": ("int", False), "artMedium": ("str", False),
        "hidden": ("bool", False), "past": ("bool", False), "cbox": ("str", False),
    },
    "artistCategory": {"id": ("int", True), "name": ("str", True), "sort": ("int", False), "hidden": ("bool", False)},
    "artistPast": {"id": ("int", True), "title": ("str", True)},
    "programme": {"code": ("str", True), "title": ("str", True), "series": ("str", True)},
}


def check_record(kind, rec, where):
    if not isinstance(rec, dict):
        raise ValidationError(f"{where}: not an object")
    for key, (typ, required) in RULES[kind].items():
        if key not in rec:
            if required:
                raise ValidationError(f"{where}: missing key {key!r}")
            continue
        if not TYPES[typ](rec[key]):
            raise ValidationError(f"{where}: key {key!r} is not {typ}: {rec[key]!r}")
    if kind == "sermon" and not rec["sermon_id"].isdigit():
        raise ValidationError(f"{where}: sermon_id is not decimal digits")
    if kind == "artistPast":
        if not isinstance(rec.get("albums"), list):
            raise ValidationError(f"{where}: missing albums array")
        for i, a in enumerate(rec["albums"]):
            check_record("album", a, f"{where}.albums[{i}]")
        if rec.get("albumCategory") is not None:
            check_record("albumCategory", rec["albumCategory"], f"{where}.albumCategory")


def check_list(kind, data, name):
    if not isinstance(data, list):
        raise ValidationError(f"{name}: not an array")
    for i, rec in enumerate(data):
        check_record(kind, rec, f"{name}[{i}]")


# ---------------------------------------------------------------- address rules

def legacy_rewrite(a, h):
    """The catalogue's legacy rewriting (first matching row), used to check that every
    legacy address we write really is one and lands where a daily file name is needed."""
    P = "https://" + h["partnerStorageHost"]
    M = "https://" + h["makerStorageHost"]
    D = "https://" + h["dailyAudioStorageHost"]
    sb, pm = h["legacyStaticBase"], h["legacyPartnerMediaBase"]

    def move(x):
        return x + "/" + a.rsplit("/", 1)[1]

    if a.startswith(sb + "DLM/190220/"):
        return 1, a.replace(sb + "DLM/190220/", P + "/parv/", 1)
    if a.startswith(pm + "dev/") or a.startswith(pm + "devotion/"):
        return 2, a.replace(pm, P + "/", 1)
    if a.startswith(pm + "Devotion/"):
        return 3, a.replace(pm, P + "/", 1)
    if a.startswith(sb + "DLM/181107/"):
        return 4, a.replace(sb + "DLM/181107/", P + "/Message/", 1)
    if a.startswith(sb + "Sorvane/190228/"):
        return 5, a.replace(sb + "Sorvane/190228/", P + "/bible/", 1)
    if a.startswith(sb + "Trelmish/180701/"):
        return 6, a.replace(sb + "Trelmish/180701/", P + "/", 1)
    if a.startswith("http://" + h["legacyDailySite"] + "/qy/audio/2016/dp/"):
        return 7, move(M + "/dp")
    if a.startswith("http://" + h["legacyDailySite"] + "/qy/audio/2015/dp/"):
        return 8, move(M + "/dp")
    if a.startswith(h["legacyRadioResourcePrefix"]):
        return 9, move(M + "/mm") if "mm20" in a else move(D)
    if a.startswith(h["legacyExpositionBase"]):
        return 10, move(P + "/KESH")
    if a.startswith(h["legacyStationBase"] + "/Template/Shared/songs/audio/"):
        return 11, a.replace(h["legacyStationBase"] + "/Template/Shared/", P + "/", 1)
    if a.startswith(sb + "Vantrel/"):
        return 12, move(P + "/Vantrel/" + a.split("/")[-2])
    if a.startswith(h["legacyOtherMediaBase"] + "/downloads/others/"):
        return 13, a.replace(h["legacyOtherMediaBase"] + "/downloads/others/", P + "/", 1)
    if a.startswith(sb + "Quillet"):
        parts = a.split("/")
        return 14, a.replace(sb + parts[-4] + "/" + parts[-3] + "/", P + "/" + parts[-4] + "/", 1)
    if a.startswith(h["legacyOnTheGoPrefix"]):
        return 15, a.replace(h["legacyOnTheGoPrefix"], P + "/qyotg/", 1)
    if a.startswith(h["makerWebsiteBase"] + "/"):
        return 16, a.replace(h["makerWebsiteBase"], M, 1) if "vof" in a else move(D)
    if a.startswith("http://" + h["dailyAudioStorageHost"] + "/"):
        return 17, move(D)
    return 0, a


def lands_on_daily_storage(resolved, h):
    return (h["dailyAudioStorageHost"] + "/") in resolved or resolved.startswith(
        "https://" + h["legacyDailySite"] + "/qy/audio/mav")


def artist_html_page(path):
    """Name of the programme-level text page that the player derives from an audio file name."""
    name = path.rsplit("/", 1)[-1]
    if name.endswith(".mp3"):
        name = name[: name.rfind(".mp3")]
    m = re.search(r"\d+", name)
    if not m:
        return None
    prefix = name[: name.rfind(m.group(0))]
    return f"{prefix}/{prefix}{int(m.group(0))}.html"


# ---------------------------------------------------------------- invented content

CATEGORY_NAMES = {
    4000: "Delmar 主日信息", 4001: "Delmar 查经系列", 4002: "Delmar 专题讲座",
    3000: "随身听·晨祷", 3001: "随身听·经文背诵", 3002: "随身听·福音故事", 3003: "随身听·家庭",
    3004: "随身听·职场", 3005: "随身听·青年", 3006: "随身听·诗歌", 3007: "随身听·祷告", 3008: "随身听·见证",
    401: "创世记释经", 402: "出埃及记释经", 403: "诗篇释经", 404: "箴言释经", 405: "以赛亚书释经",
    406: "马太福音释经", 407: "马可福音释经", 408: "约翰福音释经", 409: "使徒行传释经", 410: "罗马书释经",
    411: "哥林多前书释经", 412: "以弗所书释经", 413: "希伯来书释经", 414: "启示录释经",
    1001: "晨间灵修", 1002: "晚祷默想", 1003: "诗篇灵修", 1004: "四季灵修", 1005: "家庭灵修",
    1006: "青年灵修", 1007: "长者灵修", 1008: "节期灵修", 1009: "祷告操练",
    5000: "Parvin 圣经朗读", 5001: "Parvin 圣经故事", 5002: "Parvin 福音广播剧", 5003: "Parvin 信仰问答",
    5004: "Parvin 教会历史", 5005: "Parvin 人物传记", 5006: "Parvin 诗歌赏析",
    505: "Delmar 有声圣经", 506: "ESV 英文有声圣经", 508: "戏剧版有声圣经",
    997: "往期节目", 998: "特别节目", 999: "资料库",
}
ALBUM_WORDS = [
    "恩典之路", "旷野甘泉", "清晨的光", "磐石之上", "活水江河", "牧者心声", "天路客", "橄榄山下",
    "加利利湖畔", "葡萄树与枝子", "盐与光", "窄门", "麦穗集", "锡安大道", "约旦河边", "晨星",
    "拾穗集", "灯台", "微声细语", "安息之所", "馨香之祭", "迦南美地", "以马内利", "芥菜种",
    "新歌", "鹰的翅膀", "溪水旁", "双翼之下", "炉中的金", "宝贵的应许",
]
ALBUM_SUFFIXES = ["", "（上）", "（下）", "·第二季", "·精选", "·续篇"]
TOPICS = [
    "在患难中的盼望", "信心的功课", "饶恕的力量", "安静等候", "与神同行", "爱的真谛", "感恩的心",
    "十字架的道理", "圣灵的果子", "祷告的秘诀", "谦卑的服事", "喜乐的源头", "试探与得胜", "家庭的祝福",
    "工作与安息", "恩典够用", "彼此相爱", "忍耐到底", "属灵的争战", "新造的人", "仰望星空", "旷野中的筵席",
]
PRESENTERS = [
    (31, "linxg", "林晓光"), (32, "chenec", "陈恩慈"), (33, "wangmy", "王慕义"), (34, "zhaoxy", "赵心怡"),
    (35, "zhouyl", "周以琳"), (36, "wuxw", "吴信望"), (37, "zhengjh", "郑家和"), (38, "sunmd", "孙牧德"),
]
CN_NUM = "零一二三四五六七八九十"


def cn_number(n):
    if n <= 10:
        return CN_NUM[n]
    if n < 20:
        return "十" + CN_NUM[n - 10]
    return CN_NUM[n // 10] + "十" + (CN_NUM[n % 10] if n % 10 else "")


def yymmdd(d):
    return d.strftime("%y%m%d")


class Builder:
    def __init__(self, hosts, books, chapters, today):
        self.h = hosts
        self.books = books
        self.chapters = chapters
        self.today = today
        self.rng = random.Random(SEED)
        self.assets = {}       # file name -> (kind, data)
        self.content = {}      # relative path -> (kind, data)
        self.text_pages = {}   # relative path under cdn/text/html -> (title, body)
        self.images = {}       # relative path under cdn/img -> (kind, label, seed)
        self.song_id = 100000
        self.album_names = set()
        self.P = "https://" + hosts["partnerStorageHost"]
        self.M = "https://" + hosts["makerStorageHost"]
        self.D = "https://" + hosts["dailyAudioStorageHost"]

    # ---- helpers
    def next_song_id(self):
        self.song_id += 1
        return self.song_id

    def album_name(self):
        while True:
            name = self.rng.choice(ALBUM_WORDS) + self.rng.choice(ALBUM_SUFFIXES)
            if name not in self.album_names:
                self.album_names.add(name)
                return name

    def old_date(self, i):
        # Fixed dates, so the shipped files do not change from day to day.
        return dt.date(2019, 3, 4) + dt.timedelta(days=37 * i)

    def rich_text(self, title):
        site = self.h["makerWebsiteBase"]
        return (f"<h3>{title}</h3><p>经文：<b>诗篇 23:1</b>「耶和华是我的牧者，我必不致缺乏。」</p>"
                f"<p>本集分享如何在忙碌的日子里安静等候，<i>在小事上忠心</i>。</p>"
                f"<p>更多资料请访问 <a href=\"{site}/resources\">节目网站</a>，"
                f"或来信 <a href=\"mailto:listen@orvel-maker.net\">listen@orvel-maker.net</a>。</p>")

    # ---- addresses by style; each returns an address for episode n of an album
    def address(self, style, album_id, n, when):
        h, P, M, D = self.h, self.P, self.M, self.D
        sb = h["legacyStaticBase"]
        f = f"a{album_id}_{n:03d}.mp3"
        daily = lambda code: f"{code}{yymmdd(when)}.mp3"  # noqa: E731
        table = {
            "row1": sb + "DLM/190220/" + f,
            "row2dev": h["legacyPartnerMediaBase"] + "dev/2018/" + f,
            "row2devotion": h["legacyPartnerMediaBase"] + "devotion/" + f,
            "row3": h["legacyPartnerMediaBase"] + "Devotion/morning/" + f,
            "row4": sb + "DLM/181107/" + f,
            "row5": sb + "Sorvane/190228/" + f,
            "row6": sb + "Trelmish/180701/春季特会/" + f,
            "row9mm": h["legacyRadioResourcePrefix"] + "01/audio/" + daily("mm"),
            "row9daily": h["legacyRadioResourcePrefix"] + "02/audio/" + daily("ydsj"),
            "row10": h["legacyExpositionBase"] + f"/series/{album_id}/" + f,
            "row11": h["legacyStationBase"] + "/Template/Shared/songs/audio/" + f,
            "row12": sb + f"Vantrel/2017/k{album_id}/" + f,
            "row13": h["legacyOtherMediaBase"] + "/downloads/others/Special Programs/" + f,
            "row14": sb + f"Quillet2018/v2/q{album_id}/" + f,
            "row15": h["legacyOnTheGoPrefix"] + f"otg{album_id}/" + f,
            "row16vof": h["makerWebsiteBase"] + "/vof/2019/" + f,
            "row16daily": h["makerWebsiteBase"] + "/audio/" + daily("jtjd"),
            "row17": "http://" + h["dailyAudioStorageHost"] + "/archive/" + daily("ydsj"),
            "mav": "https://" + h["legacyDailySite"] + "/qy/audio/mav/" + daily("ma"),
            "partner": P + f"/Message/{album_id}/" + f,
            "partnerKesh": P + "/KESH/" + f,
            "partnerOtg": P + f"/qyotg/otg{album_id}/" + f,
            "maker": M + "/vof/" + f,
            "dlm2": P + f"/2/1 Old Testament/{album_id}/" + f,
            "xinyiben": "https://" + h["xinYiBenStorageHost"] + f"/XinYiBen/{album_id}/" + f,
            "quorin": "https://" + h["quorinStorageHost"] + f"/Quorin/{album_id}/" + f,
            "legacyBible": "https://" + h["legacyBibleHost"] + f"/stories/{album_id}/" + f,
        }
        return table[style]

    # ---- album categories and albums
    def build_categories(self):
        cats = []
        order = HOME_CATEGORY_IDS + [505, 506, 508, 997, 998, 999]
        for i, cid in enumerate(order):
            rec = {"id": cid, "name": CATEGORY_NAMES[cid], "image": f"category/{cid}.png"}
            if i % 3 == 0:
                rec["desc"] = CATEGORY_NAMES[cid] + "：精选节目合集"
            cats.append(rec)
            self.images[f"category/{cid}.png"] = ("category", CATEGORY_NAMES[cid], cid)
        self.categories = cats
        self.assets["albumCategory.json"] = ("albumCategory", cats)

    def make_album(self, aid, cid, idx, presenter, hide):
        pid, short, pname = presenter
        rec = {"id": aid, "name": self.album_name(), "albumCategoryId": cid}
        if idx != 1:  # every category has one album without sort
            rec["sort"] = (4 - idx) * 10 if cid % 2 else (idx + 1) * 10
        rec.update({"artistId": pid, "artistName": pname, "shortName": short})
        if hide is not None:
            rec["hidden"] = hide
        if aid % 5 == 0:
            rec["pdf"] = f"pdf/{aid}.pdf"
        if aid % 7 == 0:
            rec["stared"] = True
        return rec

    def album_songs(self, album, styles, extra=None):
        """Episodes of one album; styles cycle over the album's episodes."""
        count = 3 + (album["id"] * 7) % 5
        songs = []
        for n in range(1, count + 1):
            when = self.old_date(album["id"] % 40 + n)
            style = styles[(n - 1) % len(styles)]
            topic = TOPICS[(album["id"] + n) % len(TOPICS)]
            s = {
                "time": when.isoformat(),
                "title": f"第{cn_number(n)}讲 {topic}",
                "artistId": album["artistId"], "artistName": album["artistName"],
                "albumId": album["id"], "albumName": album["name"],
                "albumtitle": f"{album['name']}_{n:02d}",
                "path": self.address(style, album["id"], n, when),
                "id": self.next_song_id(),
            }
            if extra:
                extra(s, n)
            songs.append(s)
        album["songCount"] = len(songs)
        return songs

    def build_albums(self):
        presenters = PRESENTERS
        # (category ids, album id start, list, address styles, shipped song file)
        groups = [
            ([4000, 4001, 4002], 1101, "dlm", ["row1", "row4", "row6", "row11", "partner"], "dlm_otg_songs.json"),
            (list(range(1001, 1010)), 1201, "dlm",
             ["row2dev", "row2devotion", "row3", "row16vof", "maker", "row9mm"], "dlm_otg_songs.json"),
            (list(range(5000, 5007)), 1301, "dlm",
             ["row5", "dlm2", "xinyiben", "quorin", "legacyBible", "row14", "row13"], "dlm_otg_songs.json"),
            (list(range(3000, 3009)), 9000, "qy", ["row15", "partnerOtg"], "qy_otg_songs.json"),
            (list(range(401, 415)), 401, "kesh", ["row10", "partnerKesh"], "kesh_songs.json"),
            ([997, 998, 999], 9601, "other",
             ["row17", "row16daily", "row9daily", "mav", "row12", "row13"], "dlm_otg_songs.json"),
        ]
        self.lists = {"dlm": [], "qy": [], "kesh": [], "other": []}
        self.shipped_songs = {"dlm_otg_songs.json": [], "qy_otg_songs.json": [], "kesh_songs.json": []}
        self.album_song_map = {}
        k = 0
        for cats, start, lst, styles, song_file in groups:
            aid = start
            for ci, cid in enumerate(cats):
                n_albums = 3 if ci % 4 else 4
                for idx in range(n_albums):
                    hide = None
                    if idx == 3:
                        hide = (ci % 8 != 0)  # true mostly, false once: both hide
                    presenter = presenters[k % len(presenters)]
                    k += 1
                    album = self.make_album(aid, cid, idx, presenter, hide)
                    rot = styles[ci % len(styles):] + styles[: ci % len(styles)]
                    songs = self.album_songs(album, rot, self.episode_extras(album))
                    self.lists[lst].append(album)
                    self.shipped_songs[song_file].extend(songs)
                    self.album_song_map[aid] = songs
                    self.images[f"album/{aid}.png"] = ("album", album["name"], aid)
                    aid += 1
        self.build_past_albums()

    def episode_extras(self, album):
        """Text, html and wx variants, spread over the albums."""
        aid = album["id"]

        def extra(s, n):
            if aid % 4 == 1 and n == 1:
                s["textContent"] = self.rich_text(s["title"])
            if aid % 6 == 2 and n == 2:
                name = f"a{aid}_intro.html"
                s["html"] = name
                self.text_pages[f"albums/{name}"] = (album["name"], "本专辑的介绍与讲员简介。")
            if aid % 6 == 3:
                s["hasAlbumHtml"] = True
                self.text_pages[f"albums/{aid}/{s['id']}.html"] = (s["title"], "本集讲稿全文。")
            if aid % 9 == 4 and n <= 2:
                s["hasArtistHtml"] = True
                page = artist_html_page(s["path"])
                self.text_pages[page] = (album["artistName"], "讲员的节目介绍。")
            if 1201 <= aid < 1300 and aid % 5 == 0:
                s["wx"] = f"Wv{aid}x{n}Qm8Lr2Tz=" if n % 2 else f"Wv{aid}x{n}Kp4Hs9"
            if aid % 11 == 0 and n == 1:
                s["size"] = "4.2M"
                s["downUrl"] = s["path"]
        return extra

    def build_past_albums(self):
        # Albums only reachable through presenters' past-album groups: hidden in category lists.
        self.past_albums = {}
        aid = 1401
        for short, pid, pname in (("cxsk", 13, "穿越时空"), ("ertg", 17, "儿童天地"), ("tlpc", 11, "晨曦灵粮")):
            groups = []
            for g, (title, cid) in enumerate((("2019 年节目", 4001), ("2020 年节目", 1004), ("特别节目", None))):
                albums = []
                for _ in range(2):
                    album = {"id": aid, "name": self.album_name(), "hidden": True,
                             "albumCategoryId": cid if cid else 4002, "artistId": pid, "artistName": pname,
                             "shortName": short, "sort": aid % 10}
                    songs = self.album_songs(album, ["partner", "row4"])
                    self.lists["dlm"].append(album)
                    self.shipped_songs["dlm_otg_songs.json"].extend(songs)
                    self.album_song_map[aid] = songs
                    self.images[f"album/{aid}.png"] = ("album", album["name"], aid)
                    albums.append(album)
                    aid += 1
                group = {"id": g + 1, "title": title, "albums": albums}
                if cid:
                    group["albumCategory"] = next(c for c in self.categories if c["id"] == cid)
                groups.append(group)
            self.past_albums[short] = groups

    # ---- artists
    def build_artists(self):
        h = self.h
        cats = [
            {"id": 1, "name": "讲道信息", "sort": 1},
            {"id": 2, "name": "灵修默想", "sort": 2},
            {"id": 5, "name": "问答辅导", "sort": 3},
            {"id": 3, "name": "诗歌音乐", "sort": 4},
            {"id": 4, "name": "少年儿童"},
            {"id": 9, "name": "内部测试", "sort": 9, "hidden": True},
        ]
        cbox = h["makerWebsiteBase"] + "/chat/"
        A = []

        def artist(id_, short, name, oneword, cat, sort, **kw):
            rec = {"id": id_, "sort": sort, "name": name, "oneword": oneword, "shortName": short}
            if cat is not None:
                rec["artistCategoryId"] = cat
            rec.update(kw)
            A.append(rec)
            self.images[f"{short}.png"] = ("avatar", name, id_)
            if "artMedium" in kw:
                self.images[kw["artMedium"]] = ("header", name, id_)
            return rec

        artist(11, "tlpc", "晨曦灵粮", "每天清晨十分钟的灵粮", 2, 1, artMedium="artist/tlpc_header.jpg",
               cbox=cbox + "tlpc", past=True)
        artist(12, "tlms", "恩典时刻", "在恩典中过每一天", 2, 2, artMedium="artist/tlms_header.jpg")
        artist(13, "cxsk", "穿越时空", "从历史看信仰", 1, 1, artMedium="artist/cxsk_header.jpg", past=True)
        artist(14, "ma", "麦田书简", "写给麦田守望者的信", 2, 3)
        artist(15, "lhxs", "灵火新声", "传统与新声", 1, 2, artMedium="artist/lhxs_header.jpg",
               cbox=cbox + "lhxs")
        artist(16, "sgjd", "诗歌鉴赏", "一首诗歌，一段故事", 3, 1, artMedium="artist/sgjd_header.jpg")
        artist(17, "ertg", "儿童天地", "给孩子的圣经故事", 4, 1, past=False)
        artist(18, "jsgs", "见证故事", "生命影响生命", 1, 3, hidden=True)
        artist(19, "wdfd", "问答辅导", "你问我答", 5, 1, hidden=False)
        artist(20, "zbdj", "周末读经", "周末一起读圣经", None, 1)
        artist(49, "dp", "每日灵粮精选", "往年节目精选", 2, 4, artMedium="artist/dp_header.jpg")
        artist(1000, "lumetra", "Lumetra", "二十四小时直播", 3, 2, artMedium="artist/lumetra_header.jpg")
        artist(2000, "xyzk", "信仰之窗", "每周专题", 5, 2)
        artist(2101, "qyjd", "青语讲道", "主日讲道录音", 1, 4, artMedium="artist/qyjd_header.jpg")
        for pid, short, name in PRESENTERS:
            artist(pid, short, name, f"讲员 {name}", 9 if pid == 38 else 1, 10 + pid)
        self.artists = A
        self.artist_categories = cats
        self.build_artist_songs()

    def artist_song(self, a, path, when, title, **kw):
        s = {"time": when.isoformat(), "title": title, "artistId": a["id"], "artistName": a["name"],
             "path": path, "id": self.next_song_id()}
        s.update(kw)
        return s

    def build_artist_songs(self):
        today = self.today
        D, M, P = self.D, self.M, self.P
        by_short = {a["shortName"]: a for a in self.artists}
        lists = {}
        recent = [today - dt.timedelta(days=d) for d in (1, 2, 3, 5, 8, 13, 30, 60, 119)]
        old = [today - dt.timedelta(days=d) for d in (121, 200, 400)]

        def daily_list(short, code, html, address):
            a = by_short[short]
            songs = []
            for i, when in enumerate(sorted(old + recent)):
                path = address(code, when, i)
                kw = {"hasArtistHtml": True} if html else {}
                s = self.artist_song(a, path, when, f"{a['name']} {when.month}月{when.day}日 {TOPICS[i % len(TOPICS)]}",
                                     **kw)
                if html:
                    self.text_pages[artist_html_page(path)] = (s["title"], "本日节目文稿。")
                songs.append(s)
            lists[short] = songs

        direct = lambda code, when, i: f"{D}/{code}{yymmdd(when)}.mp3"  # noqa: E731

        def mixed(code, when, i):
            name = f"{code}{yymmdd(when)}.mp3"
            forms = [f"{D}/{name}", "http://" + self.h["dailyAudioStorageHost"] + "/old/" + name,
                     self.h["legacyRadioResourcePrefix"] + "03/audio/" + name,
                     self.h["makerWebsiteBase"] + "/programs/" + name]
            return forms[i % len(forms)]

        mav = lambda code, when, i: ("https://" + self.h["legacyDailySite"]  # noqa: E731
                                      + f"/qy/audio/mav/{code}{yymmdd(when)}.mp3")
        daily_list("tlpc", "tlpc", True, direct)
        daily_list("tlms", "tlms", False, mixed)
        daily_list("cxsk", "cxsk", False, mixed)
        daily_list("ma", "ma", False, mav)

        def plain_list(short, count, address, extra=None):
            a = by_short[short]
            songs = []
            for n in range(1, count + 1):
                when = self.old_date(n + a["id"])
                s = self.artist_song(a, address(n, when), when, f"{a['name']} 第{cn_number(n)}集 {TOPICS[n % len(TOPICS)]}")
                if extra:
                    extra(s, n)
                songs.append(s)
            lists[short] = songs

        plain_list("lhxs", 6, lambda n, w: (self.h["legacyRadioResourcePrefix"] + f"05/audio/mm{yymmdd(w)}.mp3"
                                            if n % 2 else self.h["makerWebsiteBase"] + f"/vof/lhxs/lhxs_{n:02d}.mp3"))

        def sgjd_extra(s, n):
            s["hasArtistHtml"] = True
            self.text_pages[artist_html_page(s["path"])] = (s["title"], "诗歌背景与歌词。")
        plain_list("sgjd", 5, lambda n, w: f"{M}/sgjd/sgjd{n:03d}.mp3", sgjd_extra)
        plain_list("ertg", 5, lambda n, w: f"{P}/kids/ertg_{n:02d}.mp3",
                   lambda s, n: s.update({"textContent": self.rich_text(s["title"])}) if n == 1 else None)
        plain_list("jsgs", 3, lambda n, w: f"{P}/Message/jsgs/见证 {n:02d}.mp3")
        plain_list("wdfd", 4, lambda n, w: f"{M}/vof/wdfd/wdfd_{n:02d}.mp3",
                   lambda s, n: s.update({"wx": f"Qa{n}Wd8Fd3Kk=="}) if n == 2 else None)
        plain_list("zbdj", 4, lambda n, w: self.h["legacyStaticBase"] + f"DLM/181107/zbdj_{n:02d}.mp3")
        plain_list("xyzk", 4, lambda n, w: f"{P}/window/xyzk_{n:02d}.mp3",
                   lambda s, n: s.update({"hasAlbumHtml": True, "albumId": 1101}) if n == 1 else None)
        for n in (1, 2, 3, 4):
            if "hasAlbumHtml" in lists["xyzk"][n - 1]:
                s = lists["xyzk"][n - 1]
                self.text_pages[f"albums/{s['albumId']}/{s['id']}.html"] = (s["title"], "专题文稿。")
        for pid, short, name in PRESENTERS:
            lists[short] = [dict(s) for aid, songs in self.album_song_map.items() for s in songs
                            if s["artistId"] == pid][:12]
        self.artist_songs = lists

        # artist 49: shipped list, rows 7 and 8 of the legacy table
        a = by_short["dp"]
        dp = []
        for n in range(1, 25):
            year = 2015 if n % 2 else 2016
            when = dt.date(year, 1 + n % 12, 1 + (n * 3) % 28)
            path = "http://" + self.h["legacyDailySite"] + f"/qy/audio/{year}/dp/dp{yymmdd(when)}.mp3"
            dp.append(self.artist_song(a, path, when, f"精选 {when.year}年{when.month}月{when.day}日"))
        self.dp_songs = dp

        # artist 2101: the sermon-feed form
        img_host = self.h.get("img") or self.h["partnerStorageHost"]
        feed = []
        for n in range(1, 11):
            when = self.old_date(n + 60)
            rec = {"url": f"{P}/sermons/qyjd/{when.year}/qyjd_{yymmdd(when)}.mp3",
                   "sermon_id": str(880000 + n), "series_title": f"{self.rng.choice(ALBUM_WORDS)}系列",
                   "sermon_publish_up": when.isoformat() + " 10:30:00",
                   "sermon_notes": f"主日讲道：{TOPICS[(n * 3) % len(TOPICS)]}",
                   "avatar_sq": f"https://{img_host}/sermon/qyjd_{n % 3}.png"}
            if n % 4 == 0:
                rec["hasArtistHtml"] = False
            feed.append(rec)
            self.images[f"sermon/qyjd_{n % 3}.png"] = ("avatar", "青语讲道", n % 3)
        self.sermon_songs = feed

    # ---- Bible
    def build_bible(self):
        h, P = self.h, self.P
        names = {b["_id"]: b for b in self.books}
        for book_type, (stem, cid, album_base, song_base, edition) in BIBLE_EDITIONS.items():
            albums, songs = [], []
            per_book = {}
            for ch in self.chapters:
                per_book.setdefault(ch["ZBOOKID"], []).append(ch["ZCHAPTERID"])
            for bid in sorted(per_book):
                b = names[bid]
                aid = album_base + bid
                albums.append({"id": aid, "name": f"{b['name']}（{edition}）", "albumCategoryId": cid,
                               "artistName": edition, "sort": bid, "songCount": len(per_book[bid])})
            for ch in self.chapters:
                bid, c = ch["ZBOOKID"], ch["ZCHAPTERID"]
                b = names[bid]
                testament = "1 Old Testament" if bid < 40 else "2 New Testament"
                en = b["nameEn"]
                if book_type == 5:
                    path = f"{P}/{testament}/{bid:02d} {en}/{en} {c:03d}.mp3"
                elif book_type == 6:
                    path = f"{P}/bible/esv_audio/{bid:02d}_{en.replace(' ', '')}_{c:03d}.mp3"
                else:
                    path = ("https://" + h["xinYiBenStorageHost"]
                            + f"/XinYiBen/{bid:02d}/{bid:02d}_{c:03d}.mp3")
                songs.append({"title": f"{b['name']} 第{c}章", "artistName": edition,
                              "albumId": album_base + bid, "albumName": b["name"],
                              "albumtitle": f"{b['abbr']}{c:03d}", "path": path,
                              "id": song_base + bid * 1000 + c, "chapterId": c, "bookId": bid,
                              "bookType": book_type})
            self.assets[f"bible_{stem}_albums.json"] = ("album", albums)
            self.assets[f"bible_{stem}_songs.json"] = ("song", songs)

    # ---- everything
    def build(self):
        self.build_categories()
        self.build_albums()
        self.build_artists()
        self.build_bible()
        self.assets["dlm_otg_songs.json"] = ("song", self.shipped_songs["dlm_otg_songs.json"])
        self.assets["qy_otg_songs.json"] = ("song", self.shipped_songs["qy_otg_songs.json"])
        self.assets["kesh_songs.json"] = ("song", self.shipped_songs["kesh_songs.json"])
        self.assets["dp_all_songs.json"] = ("song", self.dp_songs)
        self.assets["albums_kesh.json"] = ("album", self.lists["kesh"])
        self.assets["albums_other.json"] = ("album", self.lists["other"])
        aj = "cdn/albumjson/"
        self.content[aj + "albums_dlm_otg.json"] = ("album", self.lists["dlm"])
        self.content[aj + "albums_qy_otg.json"] = ("album", self.lists["qy"])
        # The album page always reads the remote song file, whatever list the album is in.
        for aid, songs in self.album_song_map.items():
            self.content[f"{aj}{aid}.json"] = ("song", songs)
        self.content[aj + "artist.json"] = ("artist", self.artists)
        self.content[aj + "artistCategory.json"] = ("artistCategory", self.artist_categories)
        for short, groups in self.past_albums.items():
            self.content[f"{aj}{short}_albums.json"] = ("artistPast", groups)
        for short, songs in self.artist_songs.items():
            self.content[f"cdn/json/all_{short}_songs.json"] = ("song", songs)
        self.content["cdn/json/all_2101_songs.json"] = ("sermon", self.sermon_songs)
        self.content["daily/programmes.json"] = ("programmes", {
            "storageHost": self.h["dailyAudioStorageHost"],
            "programmes": [
                {"code": "tlpc", "title": "晨曦灵粮", "series": "晨曦灵粮"},
                {"code": "tlms", "title": "恩典时刻", "series": "恩典时刻"},
                {"code": "tlsp", "title": "诗篇漫步", "series": "恩典时刻"},
                {"code": "tlgr", "title": "成长之路", "series": "恩典时刻"},
                {"code": "tltl", "title": "同路同行", "series": "恩典时刻"},
                {"code": "ma", "title": "麦田书简", "series": "麦田书简"},
                {"code": "cxsk", "title": "穿越时空", "series": "穿越时空"},
                {"code": "ydsj", "title": "原点时间", "series": "原点时间"},
            ]})
        self.images["orvl.png"] = ("app", "Orvel", 0)


# ---------------------------------------------------------------- cross-file checks

def album_song_file(album_id):
    if 401 <= album_id <= 504:
        return "kesh_songs.json"
    if 9000 <= album_id <= 9144:
        return "qy_otg_songs.json"
    return "dlm_otg_songs.json"


def validate(b):
    """Record rules for every file, then the links between files."""
    for name, (kind, data) in list(b.assets.items()) + list(b.content.items()):
        if kind == "programmes":
            if data.get("storageHost") != b.h["dailyAudioStorageHost"]:
                raise ValidationError(f"{name}: storageHost")
            check_list("programme", data["programmes"], name)
        else:
            check_list(kind, data, name)
        if isinstance(data, list) and kind in ("song", "album", "albumCategory", "artist", "artistCategory"):
            ids = [r["id"] for r in data]
            if len(ids) != len(set(ids)):
                raise ValidationError(f"{name}: duplicate ids")

    cats = {c["id"] for c in b.assets["albumCategory.json"][1]}
    missing = set(HOME_CATEGORY_IDS + [505, 506, 508, 997, 998, 999]) - cats
    if missing:
        raise ValidationError(f"albumCategory.json lacks {sorted(missing)}")
    aj = "cdn/albumjson/"
    lists = {"albums_kesh.json": b.assets["albums_kesh.json"][1],
             "albums_other.json": b.assets["albums_other.json"][1],
             "albums_dlm_otg.json": b.content[aj + "albums_dlm_otg.json"][1],
             "albums_qy_otg.json": b.content[aj + "albums_qy_otg.json"][1]}
    seen = set()
    for lname, albums in lists.items():
        for a in albums:
            if a["id"] in seen:
                raise ValidationError(f"album {a['id']} is in two lists")
            seen.add(a["id"])
            if a.get("albumCategoryId") not in cats:
                raise ValidationError(f"{lname}: album {a['id']} has unknown category")
            shipped = [s for s in b.assets[album_song_file(a["id"])][1] if s.get("albumId") == a["id"]]
            remote = b.content.get(f"{aj}{a['id']}.json", (None, []))[1]
            if not (len(shipped) == len(remote) == a["songCount"] > 0):
                raise ValidationError(f"{lname}: album {a['id']} songs do not match songCount")
    for cid in HOME_CATEGORY_IDS + [997, 998, 999]:
        src = ("albums_kesh.json" if 401 <= cid <= 499 else "albums_qy_otg.json" if 3000 <= cid <= 3008
               else "albums_other.json" if 997 <= cid <= 999 else "albums_dlm_otg.json")
        if not any(a.get("albumCategoryId") == cid and "hidden" not in a for a in lists[src]):
            raise ValidationError(f"category {cid} shows no album from {src}")

    artists = b.content[aj + "artist.json"][1]
    acats = {c["id"] for c in b.content[aj + "artistCategory.json"][1]}
    for a in artists:
        if "artistCategoryId" in a and a["artistCategoryId"] not in acats:
            raise ValidationError(f"artist {a['id']}: unknown category")
        if "past" in a and f"{aj}{a['shortName']}_albums.json" not in b.content:
            raise ValidationError(f"artist {a['id']}: no past-album file")
        if a["id"] not in (49, 1000):
            key = str(a["id"]) if a["id"] > 2000 else a["shortName"]
            if f"cdn/json/all_{key}_songs.json" not in b.content:
                raise ValidationError(f"artist {a['id']}: no song list")
    for name, (kind, groups) in b.content.items():
        if kind == "artistPast":
            for g in groups:
                for a in g["albums"]:
                    if a["id"] not in seen:
                        raise ValidationError(f"{name}: past album {a['id']} is in no album list")

    for bt, (stem, cid, _, _, _) in BIBLE_EDITIONS.items():
        songs = b.assets[f"bible_{stem}_songs.json"][1]
        albums = {a["id"]: a for a in b.assets[f"bible_{stem}_albums.json"][1]}
        pairs = [(s["bookId"], s["chapterId"]) for s in songs]
        want = [(c["ZBOOKID"], c["ZCHAPTERID"]) for c in b.chapters]
        if sorted(pairs) != sorted(want) or len(set(pairs)) != len(pairs):
            raise ValidationError(f"bible_{stem}_songs.json: not one song per chapter")
        for s in songs:
            if albums.get(s["albumId"], {}).get("albumCategoryId") not in cats:
                raise ValidationError(f"bible_{stem}: song {s['id']} has no album with a category")

    # Addresses: legacy ones must match a row; daily-storage files need code + yyMMdd + ".mp3".
    for name, (kind, data) in list(b.assets.items()) + list(b.content.items()):
        if kind not in ("song", "sermon"):
            continue
        for s in data:
            path = s.get("path", s.get("url"))
            row, moved = legacy_rewrite(path, b.h)
            legacy = [b.h[k] for k in ("legacyStaticBase", "legacyPartnerMediaBase", "legacyExpositionBase",
                                        "legacyStationBase", "legacyOtherMediaBase", "makerWebsiteBase")]
            legacy += ["http://", "https://" + b.h["legacyDailySite"] + "/"]
            if any(path.startswith(x) for x in legacy):
                if row == 0 and not path.startswith("https://" + b.h["legacyDailySite"] + "/qy/audio/mav"):
                    raise ValidationError(f"{name}: song {s.get('id', s.get('sermon_id'))}: unmatched legacy address")
            if lands_on_daily_storage(moved, b.h) and not DAILY_NAME.match(moved.rsplit("/", 1)[1]):
                raise ValidationError(f"{name}: {path} lands on daily storage without a daily file name")


# ---------------------------------------------------------------- writing

def dump(data, compact):
    if compact:
        return json.dumps(data, ensure_ascii=False, separators=(",", ":"))
    return json.dumps(data, ensure_ascii=False, indent=1) + "\n"


def write_json(path, data, compact, report):
    path.parent.mkdir(parents=True, exist_ok=True)
    text = dump(data, compact)
    path.write_text(text, encoding="utf-8")
    report.append((path, len(text.encode("utf-8"))))


def page_html(title, body):
    return (f"<!DOCTYPE html>\n<html lang=\"zh\"><head><meta charset=\"utf-8\">"
            f"<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><title>{title}</title>"
            f"<style>body{{font-family:sans-serif;max-width:40em;margin:2em auto;padding:0 1em;line-height:1.7}}</style>"
            f"</head><body><h1>{title}</h1><p>{body}</p>"
            f"<p>这是 Orvel 示例内容中的文字页面。</p></body></html>\n")


def write_all(b, assets_dir, content_dir):
    report = []
    for name, (kind, data) in sorted(b.assets.items()):
        compact = kind == "song" or len(data) > 100
        write_json(assets_dir / name, data, compact, report)
    for rel, (kind, data) in sorted(b.content.items()):
        compact = kind in ("song", "sermon") and len(data) > 30
        write_json(content_dir / rel, data, compact, report)
    html_root = content_dir / "cdn" / "text" / "html"
    for rel, (title, body) in sorted(b.text_pages.items()):
        p = html_root / rel
        p.parent.mkdir(parents=True, exist_ok=True)
        p.write_text(page_html(title, body), encoding="utf-8")
    web = HERE / "web"
    for src, dst in (("share.html", "cdn/share/share/share.html"),
                     ("share-audio-4.html", "cdn/share/share/share-audio-4.html"),
                     ("index.html", "web/index.html")):
        p = content_dir / dst
        p.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(web / src, p)
    return report


# ---------------------------------------------------------------- media

CLIP_TEXTS = [
    "欢迎收听晨曦灵粮。", "耶和华是我的牧者，我必不致缺乏。", "今天我们一起读诗篇。",
    "愿主的平安与你同在。", "感谢收听，我们明天再见。", "你们要先求他的国和他的义。",
    "在恩典中过每一天。", "一首诗歌，一段故事。", "请安静片刻，我们一起祷告。",
    "这是恩典时刻。", "凡劳苦担重担的人，可以到我这里来。", "我们下一集再会。",
]
PALETTES = [("#1b2a4e", "#6fa3d8"), ("#3b1f4a", "#d98cb3"), ("#153d2e", "#7fcf9f"), ("#4a2a12", "#e8b06a"),
            ("#10303f", "#64c2c8"), ("#40151b", "#e08a7a"), ("#2a2a48", "#a9a3e6"), ("#2f3a12", "#c5d86d"),
            ("#3d2c10", "#f0d28a")]


def run(cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_clip(i, text, out_dir):
    out = out_dir / f"clip{i:02d}.mp3"
    with tempfile.TemporaryDirectory() as tmp:
        wav = Path(tmp) / "c.wav"
        speed = 150
        for _ in range(4):  # speak faster until the clip fits in 6 s, slower if under 3 s
            run(["espeak-ng", "-v", "cmn", "-s", str(speed), "-w", str(wav), text])
            with wave.open(str(wav)) as w:
                seconds = w.getnframes() / w.getframerate()
            if seconds > 6:
                speed += 40
            elif seconds < 3:
                speed -= 40
            else:
                break
        run(["lame", "--quiet", "-m", "m", "-b", "64", str(wav), str(out)])
    return out


# Episodes last minutes, as real ones do: spoken sentences with the
# pauses of a talk between them, at a low bit rate so the tree stays small.
EPISODE_COUNT = 3
EPISODE_SECONDS = 130
EPISODE_RATE = 16000


def speak(text, wav, speed=150):
    run(["espeak-ng", "-v", "cmn", "-s", str(speed), "-w", str(wav), text])


def make_episode(i, out_dir):
    """An episode of at least EPISODE_SECONDS: the clip sentences spoken in turn,
    each followed by a pause (0.6 to 1.8 s, longer after every third), as mono
    16 kbit/s mp3. Deterministic: the pauses follow the episode's number."""
    out = out_dir / f"episode{i:02d}.mp3"
    pick = random.Random(SEED + i)
    with tempfile.TemporaryDirectory() as tmp:
        frames, rate = [], None
        total = 0.0
        n = 0
        while total < EPISODE_SECONDS:
            wav = Path(tmp) / f"s{n}.wav"
            speak(CLIP_TEXTS[(i * 5 + n) % len(CLIP_TEXTS)], wav, speed=140 + 10 * (n % 3))
            with wave.open(str(wav)) as w:
                rate = rate or w.getframerate()
                width = w.getsampwidth()
                data = w.readframes(w.getnframes())
            pause = pick.uniform(0.6, 1.2) + (0.8 if n % 3 == 2 else 0.0)
            silence = b"\0" * (int(pause * rate) * width)
            frames.append(data + silence)
            total += len(data) / (rate * width) + pause
            n += 1
        joined = Path(tmp) / "episode.wav"
        with wave.open(str(joined), "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(width)
            w.setframerate(rate)
            w.writeframes(b"".join(frames))
        run(["lame", "--quiet", "-m", "m", "-b", "16", "--resample", str(EPISODE_RATE // 1000), str(joined), str(out)])
    return out


def picture_cmd(kind, label, seed, out):
    c1, c2 = PALETTES[seed % len(PALETTES)]
    png = ["-strip", "-define", "png:exclude-chunks=date,time"]
    if kind == "r":
        # Fallback header pictures: soft light over a gradient, with grain so they stay photo-like.
        return ["convert", "-size", "720x480", f"gradient:{c1}-{c2}",
                "(", "-size", "720x480", "xc:none", "-fill", "#ffffff50",
                "-draw", f"circle {200 + 40 * seed},{160 + 10 * seed} {280 + 40 * seed},{160 + 10 * seed}",
                "-draw", f"ellipse 520,{380 - 8 * seed} 260,60 0,360", "-blur", "0x30", ")", "-composite",
                "-seed", str(seed), "-attenuate", "0.5", "+noise", "Gaussian",
                "-strip", "-quality", "72", str(out)]
    if kind == "header":
        return ["convert", "-size", "960x360", f"gradient:{c1}-{c2}", "-rotate", "90",
                "-resize", "960x360!", "-fill", "#ffffff30", "-draw", "circle 760,90 860,90",
                "-font", FONT, "-pointsize", "64", "-fill", "#ffffffd0", "-gravity", "southwest",
                "-annotate", "+40+40", label, "-strip", "-quality", "80", str(out)]
    size = {"category": 360, "album": 240, "avatar": 200, "app": 256}[kind]
    draw = {
        "category": ["-fill", "#ffffff28", "-draw", f"circle {size * 0.75},{size * 0.25} {size * 0.95},{size * 0.25}",
                     "-draw", f"rectangle 0,{size * 0.7} {size},{size}"],
        "album": ["-fill", "#00000030", "-draw", f"roundrectangle 16,16 {size - 16},{size - 16} 18,18"],
        "avatar": ["-fill", "#ffffff30", "-draw", f"circle {size / 2},{size / 2} {size / 2},{size * 0.1}"],
        "app": ["-fill", "none", "-stroke", "#ffffffa0", "-strokewidth", "6", "-draw", "circle 128,128 128,22",
                "-stroke", "none"],
    }[kind]
    text = label[:1] if kind == "avatar" else label
    points = {"category": 34, "album": 24, "avatar": 96, "app": 56}[kind]
    return (["convert", "-size", f"{size}x{size}", f"gradient:{c1}-{c2}"] + draw
            + ["-font", FONT, "-pointsize", str(points), "-fill", "white", "-gravity", "center",
               "-size", f"{int(size * 0.86)}x", "-background", "none", "caption:" + text,
               "-gravity", "center", "-composite"] + png + [str(out)]) if kind in ("category", "album") else (
        ["convert", "-size", f"{size}x{size}", f"gradient:{c1}-{c2}"] + draw
        + ["-font", FONT, "-pointsize", str(points), "-fill", "white", "-gravity", "center",
           "-annotate", "+0+0", text] + png + [str(out)])


def batch_cmd(tasks):
    args = ["convert"]
    for _, cmd, out in tasks:
        args += ["("] + cmd[1:-1] + ["-write", str(out), "+delete", ")"]
    return args + ["-size", "1x1", "xc:none", "null:"]


def make_media(b, assets_dir, content_dir, jobs, audio=True):
    missing = [t for t in (("espeak-ng", "lame", "convert") if audio else ("convert",)) if not shutil.which(t)]
    if missing:
        raise SystemExit("missing tools: " + ", ".join(missing))
    clips = content_dir / "clips"
    clips.mkdir(parents=True, exist_ok=True)
    episodes = clips / "episodes"
    if audio:
        episodes.mkdir(parents=True, exist_ok=True)
    img = content_dir / "cdn" / "img"
    tasks = []
    for rel, (kind, label, seed) in sorted(b.images.items()):
        out = img / rel
        out.parent.mkdir(parents=True, exist_ok=True)
        tasks.append(("picture", picture_cmd(kind, label, seed, out), out))
    for i in range(9):
        out = assets_dir / f"r{i}.jpeg"
        tasks.append(("picture", picture_cmd("r", "", i, out), out))
    # One convert process draws a batch of pictures: loading the CJK font once per batch
    # saves about a third of the time.
    batches = [tasks[i::jobs * 2] for i in range(jobs * 2)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = [pool.submit(make_clip, i, t, clips) for i, t in enumerate(CLIP_TEXTS)] if audio else []
        futures += [pool.submit(make_episode, i, episodes) for i in range(EPISODE_COUNT)] if audio else []
        futures += [pool.submit(run, batch_cmd(batch)) for batch in batches if batch]
        for f in futures:
            f.result()
    missing = [p for p in picture_references(b) if not (img / p).is_file()]
    if missing:
        raise SystemExit(f"pictures named in the catalogue but not drawn: {missing[:5]}")
    return (len(CLIP_TEXTS) if audio else 0), len(tasks)


def picture_references(b):
    """Picture paths under the image base that the written catalogue names."""
    aj = "cdn/albumjson/"
    refs = {"orvl.png"}
    refs.update(c["image"] for c in b.assets["albumCategory.json"][1])
    for a in b.content[aj + "artist.json"][1]:
        refs.add(a["shortName"] + ".png")
        if "artMedium" in a:
            refs.add(a["artMedium"])
    return sorted(refs)


# ---------------------------------------------------------------- entry

def load_hosts(path):
    hosts = json.loads(Path(path).read_text(encoding="utf-8"))
    missing = [k for k in HOST_KEYS if not isinstance(hosts.get(k), str) or not hosts[k]]
    if missing:
        raise SystemExit(f"{path}: missing host names: {', '.join(missing)}")
    return hosts


def main(argv=None):
    ap = argparse.ArgumentParser(description="Generate Orvel's sample catalogue, content tree and media.")
    ap.add_argument("--assets", default=str(ROOT / "assets"), help="shipped files (default: assets/)")
    ap.add_argument("--content", default=str(ROOT / "services" / "content"), help="content tree for the services")
    ap.add_argument("--hosts", default=str(HERE / "hosts.json"), help="JSON object of catalogue host names")
    ap.add_argument("--no-media", action="store_true", help="write JSON and pages only, no audio or pictures")
    ap.add_argument("--no-audio", action="store_true", help="draw the pictures but speak no clips")
    ap.add_argument("--bible-dir", default=None, help="where bible_book.json and bible_chapter.json are "
                    "(default: the --assets folder, else assets/)")
    ap.add_argument("--today", default=None, help="yyyy-mm-dd the remote daily lists count back from")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    args = ap.parse_args(argv)

    start = time.monotonic()
    assets_dir, content_dir = Path(args.assets), Path(args.content)
    bible_dir = Path(args.bible_dir) if args.bible_dir else (
        assets_dir if (assets_dir / "bible_chapter.json").exists() else ROOT / "assets")
    hosts = load_hosts(args.hosts)
    books = json.loads((bible_dir / "bible_book.json").read_text(encoding="utf-8"))
    chapters = json.loads((bible_dir / "bible_chapter.json").read_text(encoding="utf-8"))
    today = dt.date.fromisoformat(args.today) if args.today else dt.date.today()

    b = Builder(hosts, books, chapters, today)
    b.build()
    try:
        validate(b)
    except ValidationError as e:
        print(f"generate.py: invalid content, nothing written: {e}", file=sys.stderr)
        return 1
    report = write_all(b, assets_dir, content_dir)
    json_bytes = sum(n for _, n in report)
    asset_bytes = sum(n for p, n in report if p.parent == assets_dir)
    print(f"JSON: {len(report)} files, {json_bytes / 1e6:.2f} MB ({asset_bytes / 1e6:.2f} MB shipped); "
          f"{len(b.text_pages)} text pages")
    for p, n in report:
        if p.parent == assets_dir:
            print(f"  {p.name}: {n / 1e3:.1f} kB")
    if not args.no_media:
        t = time.monotonic()
        clips, pictures = make_media(b, assets_dir, content_dir, args.jobs, audio=not args.no_audio)
        media_bytes = sum(f.stat().st_size for f in content_dir.rglob("*") if f.suffix in (".mp3", ".png", ".jpg"))
        r_bytes = [(assets_dir / f"r{i}.jpeg").stat().st_size for i in range(9)]
        print(f"media: {clips} clips, {pictures} pictures, {media_bytes / 1e6:.2f} MB in the content tree; "
              f"r0..r8 {min(r_bytes) / 1e3:.0f}-{max(r_bytes) / 1e3:.0f} kB; {time.monotonic() - t:.1f} s")
    print(f"done in {time.monotonic() - start:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
