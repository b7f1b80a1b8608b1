#!/usr/bin/env python3
"""Writes seed inputs for the URL fuzz targets from the WPT test tables in tests/lib/data.

usage: wpt_seeds.py URLTESTDATA URLPATTERNTESTDATA URL_OUT PATTERN_OUT

URL_OUT gets one file per distinct input or base of urltestdata.json; PATTERN_OUT one file per
constructor-string pattern of urlpatterntestdata.json, followed by a line feed and each of its
string inputs. Lone surrogates (the tables are JavaScript strings) become U+FFFD, as the URL API
sees them.
"""
import hashlib
import json
import pathlib
import shutil
import sys


def utf8(text):
    return "".join("\ufffd" if 0xD800 <= ord(c) <= 0xDFFF else c for c in text).encode()


def write_all(directory, seeds):
    directory = pathlib.Path(directory)
    shutil.rmtree(directory, ignore_errors=True)
    directory.mkdir(parents=True)
    for seed in sorted(seeds):
        (directory / hashlib.sha1(seed).hexdigest()).write_bytes(seed)


def main(url_table, pattern_table, url_out, pattern_out):
    urls = set()
    for entry in json.loads(pathlib.Path(url_table).read_text(encoding="utf-8")):
        if isinstance(entry, dict):
            for key in ("input", "base"):
                if isinstance(entry.get(key), str):
                    urls.add(utf8(entry[key]))
    write_all(url_out, urls)

    patterns = set()
    for entry in json.loads(pathlib.Path(pattern_table).read_text(encoding="utf-8")):
        pattern = entry.get("pattern") or []
        if not pattern or not isinstance(pattern[0], str):
            continue
        patterns.add(utf8(pattern[0]))
        for given in entry.get("inputs") or []:
            if isinstance(given, str):
                patterns.add(utf8(pattern[0]) + b"\n" + utf8(given))
    write_all(pattern_out, patterns)


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    main(*sys.argv[1:])
