#!/usr/bin/env python3
"""Turns the front end's build folder into the embedded asset table.

Every file is compressed with Brotli into a content-addressed cache (so a rebuild compresses only
what changed; a shared copy of it, ZUVO_ASSET_CACHE or ~/.cache/zuvoforge/assets, lets a fresh
checkout take what another one compressed) and pulled into the program by an assembler file with
one `.incbin` per file, which
assembles in a blink where a giant array literal would take the compiler minutes. A C++ source
lists the records (path, content type, SHA-256, sizes). Outputs are rewritten only when their text
changes, so an unchanged front end recompiles nothing.

Usage: gen_assets.py --out DIR [--dist DIR] [--quality N]
Without --dist (or with a folder that does not exist) the table is empty.
"""

import argparse
import base64
import concurrent.futures
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

CONTENT_TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".mjs": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".json": "application/json",
    ".map": "application/json",
    ".txt": "text/plain; charset=utf-8",
    ".wasm": "application/wasm",
    ".woff2": "font/woff2",
    ".woff": "font/woff",
    ".ttf": "font/ttf",
    ".otf": "font/otf",
    ".pfb": "application/x-font-type1",
    ".svg": "image/svg+xml",
    ".png": "image/png",
    ".jpg": "image/jpeg",
    ".jpeg": "image/jpeg",
    ".gif": "image/gif",
    ".webp": "image/webp",
    ".ico": "image/x-icon",
    ".icc": "application/vnd.iccprofile",
    ".bcmap": "application/octet-stream",
}


def content_type(path):
    return CONTENT_TYPES.get(os.path.splitext(path)[1].lower(), "application/octet-stream")


def cpp_string(text):
    """A C++ string literal; octal escapes cannot run into the following character."""
    out = ['"']
    for byte in text.encode("utf-8"):
        ch = chr(byte)
        if ch in '"\\?':
            out.append("\\" + ch)
        elif 32 <= byte < 127:
            out.append(ch)
        else:
            out.append("\\%03o" % byte)
    out.append('"')
    return "".join(out)


def asm_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def collect(dist):
    files = []
    if not dist or not os.path.isdir(dist):
        return files
    for root, dirs, names in os.walk(dist):
        dirs.sort()
        for name in sorted(names):
            full = os.path.join(root, name)
            rel = "/" + os.path.relpath(full, dist).replace(os.sep, "/")
            with open(full, "rb") as handle:
                data = handle.read()
            files.append((rel, data))
    files.sort(key=lambda item: item[0].encode("utf-8"))
    return files


# Shared blobs unused this long are removed, so the shared cache holds about what recent builds use.
SHARED_DAYS = 14


def shared_cache():
    """The folder of compressed blobs shared by every checkout, or None when it cannot be made."""
    folder = os.environ.get("ZUVO_ASSET_CACHE") or os.path.join(
        os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "zuvoforge", "assets")
    try:
        os.makedirs(folder, exist_ok=True)
    except OSError:
        return None
    return folder


def copy_atomically(source, target):
    """Copies source to target through a temporary file beside it, so no reader sees half a blob."""
    fd, tmp = tempfile.mkstemp(dir=os.path.dirname(target), suffix=".tmp")
    os.close(fd)
    try:
        shutil.copyfile(source, tmp)
        os.replace(tmp, target)
    finally:
        if os.path.exists(tmp):
            os.unlink(tmp)


def compress(data, target, quality, shared):
    if os.path.exists(target):
        return
    # The shared name carries the quality: the same file at another quality is another blob.
    cached = os.path.join(shared, "%s-q%d" % (os.path.basename(target), quality)) if shared else None
    if cached and os.path.exists(cached):
        try:
            copy_atomically(cached, target)
            os.utime(cached)
            return
        except OSError:
            pass  # compressed here instead
    fd, tmp = tempfile.mkstemp(dir=os.path.dirname(target), suffix=".tmp")
    os.close(fd)
    try:
        # The tool reads the file from standard input so odd names never reach its argument list.
        with open(tmp, "wb") as sink:
            subprocess.run(["brotli", "-c", "-q", str(quality)], input=data, stdout=sink, check=True)
        os.replace(tmp, target)
    finally:
        if os.path.exists(tmp):
            os.unlink(tmp)
    if cached:
        try:
            copy_atomically(target, cached)
        except OSError:
            pass  # a cache that cannot be written only costs the next checkout the compression


def prune_shared(shared):
    cutoff = time.time() - SHARED_DAYS * 86400
    for entry in os.scandir(shared):
        try:
            if entry.is_file() and entry.stat().st_mtime < cutoff:
                os.unlink(entry.path)
        except OSError:
            pass


def write_if_changed(path, text):
    try:
        with open(path, "r", encoding="utf-8") as handle:
            if handle.read() == text:
                return
    except FileNotFoundError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as handle:
        handle.write(text)
    os.replace(tmp, path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--dist")
    parser.add_argument("--quality", type=int, default=11)
    args = parser.parse_args()

    if shutil.which("brotli") is None:
        sys.exit("gen_assets: the brotli tool is missing (Debian package brotli)")

    out = os.path.abspath(args.out)
    blobs = os.path.join(out, "blobs")
    os.makedirs(blobs, exist_ok=True)

    files = collect(args.dist)
    records = []
    jobs = []
    # ZUVO_JOBS caps the compressors as it caps the compilers.
    workers = int(os.environ.get("ZUVO_JOBS") or 0) or os.cpu_count() or 2
    shared = shared_cache()
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        for path, data in files:
            digest = hashlib.sha256(data).digest()
            blob = os.path.join(blobs, digest.hex() + ".br")
            jobs.append(pool.submit(compress, data, blob, args.quality, shared))
            records.append((path, data, digest, blob))
        for job in jobs:
            job.result()

    if shared:
        prune_shared(shared)

    used = {os.path.basename(r[3]) for r in records}
    for name in os.listdir(blobs):
        if name not in used:
            os.unlink(os.path.join(blobs, name))

    asm = ["# Generated by scripts/gen_assets.py: the compressed front-end files.",
           '\t.section .rodata.zuvo_assets,"a",@progbits']
    cpp = ["// Generated by scripts/gen_assets.py: the embedded front end's asset records.",
           '#include "assets/asset_record.hpp"', ""]
    for index, (path, data, digest, blob) in enumerate(records):
        symbol = "zuvo_asset_%d" % index
        # The digest in the text makes any content change re-assemble the file.
        asm += ["# %s %s" % (digest.hex(), path.encode("unicode_escape").decode("ascii")),
                "\t.global %s" % symbol, "\t.hidden %s" % symbol, "\t.type %s, @object" % symbol,
                "\t.balign 16", "%s:" % symbol, "\t.incbin %s" % asm_string(blob),
                "\t.size %s, .-%s" % (symbol, symbol)]
        cpp.append('extern "C" const unsigned char %s[];' % symbol)
    asm.append('\t.section .note.GNU-stack,"",@progbits')

    cpp += ["", "namespace zuvo::assets {", ""]
    if records:
        cpp.append("namespace {")
        cpp.append("const AssetRecord kRecords[] = {")
        for index, (path, data, digest, blob) in enumerate(records):
            cpp.append("    {%s, %s, %s, %s, zuvo_asset_%d, %d, %d}," % (
                cpp_string(path), cpp_string(content_type(path)), cpp_string(digest.hex()),
                cpp_string(base64.b64encode(digest).decode("ascii")), index,
                os.path.getsize(blob), len(data)))
        cpp += ["};", "}  // namespace", "",
                "std::span<const AssetRecord> embedded_asset_records() { return kRecords; }"]
    else:
        cpp.append("std::span<const AssetRecord> embedded_asset_records() { return {}; }")
    cpp += ["", "}  // namespace zuvo::assets", ""]

    write_if_changed(os.path.join(out, "asset_blobs.S"), "\n".join(asm) + "\n")
    write_if_changed(os.path.join(out, "asset_table.cpp"), "\n".join(cpp))


if __name__ == "__main__":
    main()
