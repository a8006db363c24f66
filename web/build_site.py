#!/usr/bin/env python3
"""Builds the web game's site: a folder holding only the page's files, ready for any static host.

    build_site.py --js jade.js --wasm jade.wasm --assets DIR --font FS_PATH=FILE ... --icons DIR
                  --web DIR --brotli BROTLI --cache DIR --out SITE

The assets go into packs (see PACKS): "core", read in before the game starts, holds what every
screen needs; each other pack (a tile set, a theme, a picker's thumbnails, the play screen's
panels) is fetched when the game first asks for one of its paths. Every file but the page
(index.html), the service worker (sw.js) and the manifest is named by its content, so a host may
keep it for good. Each file that compresses is written beside itself as .gz and .br as well, for
a server that sends those (web/serve.py, nginx's gzip_static and brotli_static).
"""
import argparse
import concurrent.futures
import gzip
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import sys

# First match wins; a path in none is in "core". Each pack names the resource paths it answers
# for (what the game passes to Resources::Fetch). Theme 0, the first visit's, stays in core.
PACKS = [
    (r"Sprites/Tileset(\d+)/", "tiles{0}", "Sprites/Tileset{0}"),
    (r"UI/Backgrounds/theme([1-9]\d*)\.png$", "theme{0}", "UI/Backgrounds/theme{0}"),
    (r"ShapesThumbs/", "shapes-thumbs", "ShapesThumbs"),
    (r"TilesThumbs/", "tiles-thumbs", "TilesThumbs"),
    (r"ThemesThumbs/", "themes-thumbs", "ThemesThumbs"),
    (r"UI/Panels/", "panels", "UI/Panels"),
]
# Not shipped: the desktop's icon sizes (the window icon, 128, is read at start).
LEFT_OUT = [r"UI/Icon/(?!icon_128\.png$)"]
# Read before main() runs.
FIRST = ["core"]
ICONS = ["favicon-32.png", "apple-touch-icon-180.png", "icon-192.png", "icon-512.png", "icon-maskable-512.png"]
NOT_COMPRESSED = (".png",)


def digest(data):
    return hashlib.sha256(data).hexdigest()


def hashed_name(name, data):
    stem, ext = os.path.splitext(name)
    return f"{stem}.{digest(data)[:12]}{ext}"


def asset_files(assets, fonts):
    """(file-system path in the game, source file), sorted."""
    out = []
    for folder, _, names in os.walk(assets):
        for name in names:
            src = os.path.join(folder, name)
            rel = os.path.relpath(src, assets).replace(os.sep, "/")
            if any(re.match(p, rel) for p in LEFT_OUT):
                continue
            out.append(("/assets/" + rel, src))
    for font in fonts:
        fs_path, _, src = font.partition("=")
        out.append((fs_path, src))
    return sorted(out)


def pack_of(fs_path):
    rel = fs_path[len("/assets/"):] if fs_path.startswith("/assets/") else None
    if rel is not None:
        for pattern, name, path in PACKS:
            m = re.match(pattern, rel)
            if m:
                return name.format(*m.groups()), path.format(*m.groups())
    return "core", None


def pack_bytes(files):
    header = json.dumps({"files": [[p, len(d)] for p, d in files]}, separators=(",", ":")).encode()
    return b"".join([struct.pack("<I", len(header)), header] + [d for _, d in files])


class Compressor:
    """.gz and .br of a file's bytes, kept in a cache by content (brotli at its best is slow)."""

    def __init__(self, brotli, cache):
        self.brotli = brotli
        self.cache = cache
        self.used = set()
        os.makedirs(cache, exist_ok=True)

    def prune(self):
        """Drops what no file of this build uses (each build's wasm is new)."""
        for name in os.listdir(self.cache):
            if name.split(".")[0] not in self.used:
                os.remove(os.path.join(self.cache, name))

    def variants(self, data):
        key = digest(data)
        self.used.add(key)
        gz_file = os.path.join(self.cache, key + ".gz")
        br_file = os.path.join(self.cache, key + ".br")
        if not os.path.exists(gz_file):
            with open(gz_file + ".tmp", "wb") as f:
                f.write(gzip.compress(data, 9, mtime=0))
            os.replace(gz_file + ".tmp", gz_file)
        if not os.path.exists(br_file):
            raw = os.path.join(self.cache, key + ".raw")
            with open(raw, "wb") as f:
                f.write(data)
            subprocess.run([self.brotli, "-q", "11", "-f", "-o", br_file + ".tmp", raw], check=True)
            os.remove(raw)
            os.replace(br_file + ".tmp", br_file)
        return gz_file, br_file


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--js", required=True)
    ap.add_argument("--wasm", required=True)
    ap.add_argument("--assets", required=True)
    ap.add_argument("--font", action="append", default=[], help="FS_PATH=FILE: a font where the game opens it")
    ap.add_argument("--icons", required=True)
    ap.add_argument("--web", required=True, help="the page's sources: index.html, sw.js, manifest.webmanifest")
    ap.add_argument("--brotli", default="brotli")
    ap.add_argument("--cache", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--scores-server", default="",
                    help="the best-times server the game posts daily results to (http or https); "
                         "a page's ?scores=URL overrides it")
    ap.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 1))
    args = ap.parse_args()
    if args.scores_server and not re.fullmatch(r"https?://[!-~]+", args.scores_server, re.IGNORECASE):
        sys.exit("build_site.py: --scores-server wants an http or https address, not " + args.scores_server)

    out_files = {}  # site path -> bytes

    def add_hashed(folder, name, data):
        path = (folder + "/" if folder else "") + hashed_name(name, data)
        out_files[path] = data
        return path

    # The packs.
    grouped = {}
    for fs_path, src in asset_files(args.assets, args.font):
        name, path = pack_of(fs_path)
        entry = grouped.setdefault(name, {"paths": set(), "files": []})
        if path:
            entry["paths"].add(path)
        with open(src, "rb") as f:
            entry["files"].append((fs_path, f.read()))
    if "core" not in grouped:
        sys.exit("build_site.py: no assets in " + args.assets)
    packs = {}
    for name in sorted(grouped):
        data = pack_bytes(grouped[name]["files"])
        packs[name] = {"url": add_hashed("packs", name + ".data", data), "bytes": len(data),
                       "paths": sorted(grouped[name]["paths"])}

    with open(args.js, "rb") as f:
        js = f.read()
    with open(args.wasm, "rb") as f:
        wasm = f.read()
    js_url = add_hashed("", "jade.js", js)
    wasm_url = add_hashed("", "jade.wasm", wasm)
    icons = {}
    for name in ICONS:
        with open(os.path.join(args.icons, name), "rb") as f:
            icons[name] = add_hashed("icons", name, f.read())

    def template(name, values):
        with open(os.path.join(args.web, name), encoding="utf-8") as f:
            text = f.read()
        for key, value in values.items():
            text = text.replace("@" + key + "@", value)
        left = re.findall(r"@[A-Z_0-9]+@", text)
        if left:
            sys.exit(f"build_site.py: {name} has unknown placeholders {left}")
        return text.encode("utf-8")

    out_files["manifest.webmanifest"] = template("manifest.webmanifest", {
        "ICON_192": icons["icon-192.png"], "ICON_512": icons["icon-512.png"],
        "ICON_MASKABLE_512": icons["icon-maskable-512.png"]})
    site = {"js": {"url": js_url, "bytes": len(js)}, "wasm": {"url": wasm_url, "bytes": len(wasm)},
            "packs": packs, "first": FIRST}
    if args.scores_server:
        site["scores"] = args.scores_server
    # The version names the whole build: every hashed file and the page's own text.
    page_without_version = template("index.html", {"SITE": json.dumps(site), "FAVICON": icons["favicon-32.png"],
                                                   "APPLE_TOUCH_ICON": icons["apple-touch-icon-180.png"]})
    version = digest(("\n".join(sorted(out_files)) + "\n").encode() + page_without_version +
                     out_files["manifest.webmanifest"])[:12]
    site["version"] = version
    site["cache"] = "jade-" + version
    out_files["index.html"] = template("index.html", {
        "SITE": json.dumps(site, separators=(",", ":")).replace("</", "<\\/"), "FAVICON": icons["favicon-32.png"],
        "APPLE_TOUCH_ICON": icons["apple-touch-icon-180.png"]})
    # Fetched when the worker installs: the page and what it reads before the game starts.
    shell = ["index.html", "manifest.webmanifest", icons["favicon-32.png"], js_url, wasm_url] + \
        [packs[n]["url"] for n in FIRST]
    every = sorted(p for p in out_files)
    out_files["sw.js"] = template("sw.js", {"VERSION": version, "SHELL": json.dumps(shell),
                                            "FILES": json.dumps(every)})

    # Written afresh beside the old folder, then swapped in: no file of an earlier build stays.
    new = args.out + ".new"
    shutil.rmtree(new, ignore_errors=True)
    compressor = Compressor(args.brotli, args.cache)
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        jobs = {p: pool.submit(compressor.variants, d) for p, d in out_files.items() if not p.endswith(NOT_COMPRESSED)}
        for path, data in out_files.items():
            target = os.path.join(new, path)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "wb") as f:
                f.write(data)
        for path, job in jobs.items():
            for variant, ext in zip(job.result(), (".gz", ".br")):
                # Only where it saves something: the packs of pictures hardly compress.
                if os.path.getsize(variant) <= 0.99 * len(out_files[path]):
                    shutil.copyfile(variant, os.path.join(new, path + ext))
    compressor.prune()
    shutil.rmtree(args.out, ignore_errors=True)
    os.rename(new, args.out)
    first = sum(packs[n]["bytes"] for n in FIRST) + len(js) + len(wasm)
    print(f"build_site.py: {args.out}: {len(out_files)} files, version {version}; "
          f"{first / 1048576:.2f} MB before the game starts (uncompressed)")


if __name__ == "__main__":
    main()
