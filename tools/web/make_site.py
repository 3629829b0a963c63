#!/usr/bin/env python3
"""Makes the web site of the game from the web build and the built content.

    make_site.py --code build/web/app/web/brovik.js --page app/web/page \
        --content build/release/content --logo content/source/ui/Logo.svg --out SITE

The site holds:
  index.html            the page (loading screen, canvas) with the names of this version's files
  sw.js                 the service worker that caches them for offline play
  manifest.webmanifest  the web app manifest, with icons rasterised from the logo (rsvg-convert)
  brovik.<hash>.js/.wasm, content.<hash>.bin (every content file in one pack), icons, logo
and beside each compressible file its gzip copy (<name>.gz) for the server to send as it is.
sizes.json lists every file's size and gzip size.
"""

import argparse
import gzip
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile

# Content files the game does not read at run time; the licences are kept beside the site.
LEFT_OUT = {"desktop-config.json"}
LICENCE_PREFIX = "fonts/"
ICON_SIZES = (180, 192, 512)
GZIP_TYPES = (".html", ".js", ".wasm", ".bin", ".json", ".webmanifest", ".svg", ".txt")


def fail(message):
    sys.exit("make_site.py: " + message)


def digest(data):
    return hashlib.sha256(data).hexdigest()[:12]


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError as error:
        fail(f"cannot read {path}: {error.strerror}")


def versioned(out, stem, suffix, data):
    name = f"{stem}.{digest(data)}{suffix}"
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
    return name


def content_pack(content):
    """Every file the game reads, in a stable order, as (index, bytes)."""
    if not os.path.isfile(os.path.join(content, "scenes.json")):
        fail(f"{content} is not a built content folder (no scenes.json): build a native preset first")
    index, parts = [], []
    for folder, dirs, files in os.walk(content):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, content).replace(os.sep, "/")
            if relative in LEFT_OUT or (relative.startswith(LICENCE_PREFIX) and not relative.endswith(".ttf")):
                continue
            data = read(path)
            index.append([relative, len(data)])
            parts.append(data)
    return index, b"".join(parts)


def square_logo_svg(logo_svg, size, background):
    """The wide logo centred on a square tile (the icon), as SVG text."""
    text = logo_svg.decode("utf-8")
    start = text.index("<svg")
    inner_start = text.index(">", start) + 1
    inner = text[inner_start:text.rindex("</svg>")]
    # The logo is 820x360: 88 % of the tile's width, centred.
    width = size * 0.88
    height = width * 360 / 820
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
            f'viewBox="0 0 {size} {size}"><rect width="{size}" height="{size}" fill="{background}"/>'
            f'<svg x="{(size - width) / 2}" y="{(size - height) / 2}" width="{width}" height="{height}" '
            f'viewBox="0 0 820 360">{inner}</svg></svg>')


def icons(out, logo):
    logo_svg = read(logo)
    made = {}
    with tempfile.TemporaryDirectory() as work:
        for size in ICON_SIZES:
            source = os.path.join(work, f"icon-{size}.svg")
            target = os.path.join(work, f"icon-{size}.png")
            with open(source, "w", encoding="utf-8") as f:
                f.write(square_logo_svg(logo_svg, size, "#15152a"))
            try:
                subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), source, "-o", target],
                               check=True, capture_output=True)
            except (OSError, subprocess.CalledProcessError) as error:
                fail(f"rsvg-convert could not rasterise the icon ({error}); install librsvg2-bin")
            made[size] = versioned(out, f"icon-{size}", ".png", read(target))
    return made


def compress(out):
    sizes = {}
    for name in sorted(os.listdir(out)):
        path = os.path.join(out, name)
        if name.endswith(".gz") or not os.path.isfile(path):
            continue
        data = read(path)
        entry = {"bytes": len(data)}
        if name.endswith(GZIP_TYPES):
            packed = gzip.compress(data, compresslevel=9, mtime=0)
            with open(path + ".gz", "wb") as f:
                f.write(packed)
            entry["gzip"] = len(packed)
        else:
            entry["gzip"] = len(data)  # PNGs are compressed already
        sizes[name] = entry
    return sizes


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--code", required=True, help="the web build's brovik.js (brovik.wasm beside it)")
    parser.add_argument("--page", required=True, help="app/web/page")
    parser.add_argument("--content", required=True, help="a native build's content folder")
    parser.add_argument("--logo", required=True, help="the logo SVG the icons are made from")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    if os.path.isdir(args.out):
        shutil.rmtree(args.out)
    os.makedirs(args.out)
    code = read(args.code)
    wasm = read(os.path.splitext(args.code)[0] + ".wasm")
    index, pack = content_pack(args.content)
    names = {
        "code": versioned(args.out, "brovik", ".js", code),
        "wasm": versioned(args.out, "brovik", ".wasm", wasm),
        "content": versioned(args.out, "content", ".bin", pack),
    }
    icon = icons(args.out, args.logo)
    logo = versioned(args.out, "logo", ".svg", read(args.logo))
    licences = os.path.join(args.out, "licences")
    os.makedirs(licences)
    for name in sorted(os.listdir(os.path.join(args.content, "fonts"))):
        if not name.endswith(".ttf"):
            shutil.copy(os.path.join(args.content, "fonts", name), licences)

    config_path = os.path.join(args.content, "desktop-config.json")
    config = read(config_path).decode("utf-8") if os.path.isfile(config_path) else "{}"
    boot = dict(names, index=index, config=config,
                sizes={"code": len(code), "wasm": len(wasm), "content": len(pack)})
    version = digest((names["code"] + names["wasm"] + names["content"] + logo).encode())

    def page(name, replacements):
        text = read(os.path.join(args.page, name)).decode("utf-8")
        for key, value in replacements.items():
            text = text.replace("{{" + key + "}}", value)
        if "{{" in text:
            fail(f"{name}: a placeholder is left: {text[text.index('{{'):text.index('{{') + 30]}")
        with open(os.path.join(args.out, name), "w", encoding="utf-8") as f:
            f.write(text)

    page("index.html", {"BOOT": json.dumps(boot, separators=(",", ":")), "ICON_192": icon[192],
                        "ICON_180": icon[180], "LOGO": logo})
    manifest_icons = [{"src": icon[s], "sizes": f"{s}x{s}", "type": "image/png", "purpose": "any"}
                      for s in (192, 512)]
    page("manifest.webmanifest", {"ICONS": json.dumps(manifest_icons)})
    offline = ["./", "manifest.webmanifest", names["code"], names["wasm"], names["content"], logo] + \
        [icon[s] for s in ICON_SIZES]
    page("sw.js", {"VERSION": version, "FILES": json.dumps(offline)})

    sizes = compress(args.out)
    first = ["index.html", names["code"], names["wasm"], names["content"], logo, icon[192],
             "manifest.webmanifest", "sw.js"]
    summary = {"files": sizes, "version": version,
               "codeGzip": sizes[names["code"]]["gzip"] + sizes[names["wasm"]]["gzip"],
               "firstDownloadGzip": sum(sizes[n]["gzip"] for n in first),
               "sceneJson": {"bytes": os.path.getsize(os.path.join(args.content, "scenes", "game.json")),
                             "gzip": len(gzip.compress(read(os.path.join(args.content, "scenes", "game.json")),
                                                       compresslevel=9, mtime=0))}}
    with open(os.path.join(args.out, "sizes.json"), "w", encoding="utf-8") as f:
        json.dump(summary, f, indent=1)
    print(f"make_site.py: {args.out}: code {summary['codeGzip'] / 1024:.1f} KiB gzipped, "
          f"first download {summary['firstDownloadGzip'] / 1024:.1f} KiB gzipped")


if __name__ == "__main__":
    main()
