#!/usr/bin/env python3
"""What hosts and files see of the module, recorded once and compared on every test run.

Covers the registry a registration writes, every plug-in's `info` and option page (its
settings array and its rendering), every color filter's pixels with its page's settings
and every export filter's file bytes. JSON answers are kept whole and compared as subsets
(a newer answer may add fields, never change or drop one); files are compared by SHA-256.

  observed.py record KELVANE OUT.json     write the record
  observed.py check KELVANE RECORD.json   compare; prints every difference, exit 1 if any
"""
import hashlib
import json
import os
import sqlite3
import struct
import subprocess
import sys
import tempfile
import zlib


def write_png(path, width, height):
    """A deterministic RGBA test picture: gradients, a disc and a half-transparent band."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            r = (x * 255) // (width - 1)
            g = (y * 255) // (height - 1)
            b = 255 if (x - width // 2) ** 2 + (y - height // 2) ** 2 < (height // 3) ** 2 else 40
            a = 128 if height // 5 <= y < height // 4 else 255
            rows += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
        f.write(chunk(b"IEND", b""))


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class Runner:
    def __init__(self, kelvane, work):
        self.kelvane = kelvane
        self.work = work
        self.env = dict(os.environ, KELVANE_REGISTRY=os.path.join(work, "registry.db"))
        # Under a leak checker with suppressions, the list of suppressions used would end
        # up on stderr, where the first line is what kelvane says; a real leak still shows
        # as the checker's exit status.
        if self.env.get("LSAN_OPTIONS"):
            self.env["LSAN_OPTIONS"] += ":print_suppressions=0"

    def run(self, *args):
        done = subprocess.run([self.kelvane, *args], env=self.env, capture_output=True, text=True)
        # The first message of our own; a leak checker's report may follow or precede it.
        own = [line for line in done.stderr.splitlines() if line.startswith("kelvane")]
        return done.returncode, done.stdout, own[:1]

    def json(self, *args):
        code, out, err = self.run(*args)
        return {"exit": code, "json": json.loads(out) if code == 0 else None, "error": err}


def registry_dump(path, module_dir):
    """Every key and value, paths to the build folder written as <module>."""
    db = sqlite3.connect(path)
    names = {}
    for key_id, parent, name in db.execute("SELECT id, parent, name FROM reg_keys ORDER BY id"):
        names[key_id] = (names.get(parent, "") + "\\" + name) if parent in names else name
    rows = []
    for key, name, kind, data in db.execute("SELECT key, name, type, data FROM reg_values"):
        if isinstance(data, bytes):
            text = data.decode("latin-1").replace(module_dir, "<module>")
        else:
            text = str(data).replace(module_dir, "<module>")
        rows.append([names.get(key, "?"), name, kind, text])
    db.close()
    return sorted(rows)


def observe(kelvane):
    seen = {}
    with tempfile.TemporaryDirectory() as work:
        r = Runner(kelvane, work)
        listing = r.json("list", "--json")
        seen["list"] = listing
        seen["registry"] = registry_dump(
            os.path.join(work, "registry.db"), os.path.dirname(os.path.realpath(kelvane)))
        picture = os.path.join(work, "in.png")
        write_png(picture, 96, 64)
        plugins = listing["json"]["plugins"] if isinstance(listing["json"], dict) else listing["json"]
        for plugin in plugins:
            progid = plugin["progId"]
            word = progid.split(".", 1)[1]
            seen["info " + word] = r.json("info", progid, "--json")
            png = os.path.join(work, word + "_page.png")
            page = r.json("page", progid, "--json", "--png", png, "--size", "320x480")
            if page["json"] is not None:
                page["json"].pop("png", None)
            page["png"] = sha256(png) if os.path.exists(png) else None
            seen["page " + word] = page
            if plugin["kind"] == "colorfilter":
                out = os.path.join(work, word + ".png")
                code, _, err = r.run("apply", progid, picture, out, "--threads", "1")
                seen["apply " + word] = {"exit": code, "error": err,
                                         "png": sha256(out) if code == 0 else None}
                out2 = os.path.join(work, word + "_sel.png")
                code, _, err = r.run("apply", progid, picture, out2, "--threads", "2",
                                     "--select", "ellipse:10,8,60,40")
                seen["apply selected " + word] = {"exit": code, "error": err,
                                                  "png": sha256(out2) if code == 0 else None}
        # A few filters with settings of the user's choice and the page operated.
        for word, sets in (("BMPBrConCF", ["0=70", "1=60"]), ("BMPGaussianBlurCF", ["0=30"]),
                           ("BMPRotateCF", ["0=300"]), ("BMPGammaCF", ["0=150"]),
                           ("BMPSharpenCF", ["0=80"]), ("BMPNoiseCF", ["0=40", "1=1"])):
            out = os.path.join(work, word + "_set.png")
            args = ["apply", "TALIX." + word, picture, out, "--threads", "1"]
            for s in sets:
                args += ["--set", s]
            code, _, err = r.run(*args)
            seen["apply set " + word] = {"exit": code, "error": err,
                                         "png": sha256(out) if code == 0 else None}
        for word, action in (("BMPBrConCF", ["--slide", "1051", "70"]),
                             ("BMPExport", ["--set", "8=1"]),
                             ("JPGExport", ["--set", "0=2"])):
            seen["page action " + word] = r.json("page", "TALIX." + word, "--json", *action)
        for ext in ("bmp", "png", "jpg", "kvd"):
            out = os.path.join(work, "out." + ext)
            code, _, err = r.run("convert", picture, out)
            seen["convert " + ext] = {"exit": code, "error": err,
                                      "bytes": sha256(out) if code == 0 else None}
        for fmt in ("0", "2", "6"):
            out = os.path.join(work, "out_%s.bmp" % fmt)
            code, _, err = r.run("convert", picture, out, "--format", fmt)
            seen["convert bmp format " + fmt] = {"exit": code, "error": err,
                                                 "bytes": sha256(out) if code == 0 else None}
    return seen


def differences(expected, actual, where):
    """Where actual fails to hold expected: dicts as subsets, everything else equal."""
    if isinstance(expected, dict) and isinstance(actual, dict):
        for key, value in expected.items():
            if key not in actual:
                yield "%s.%s: missing" % (where, key)
            else:
                yield from differences(value, actual[key], "%s.%s" % (where, key))
    elif isinstance(expected, list) and isinstance(actual, list) and len(expected) == len(actual):
        for i, (e, a) in enumerate(zip(expected, actual)):
            yield from differences(e, a, "%s[%d]" % (where, i))
    elif expected != actual:
        yield "%s: was %s, now %s" % (where, json.dumps(expected)[:200], json.dumps(actual)[:200])


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("record", "check"):
        print(__doc__, file=sys.stderr)
        return 2
    seen = observe(sys.argv[2])
    if sys.argv[1] == "record":
        with open(sys.argv[3], "w") as f:
            json.dump(seen, f, indent=1, sort_keys=True)
            f.write("\n")
        return 0
    with open(sys.argv[3]) as f:
        expected = json.load(f)
    found = list(differences(expected, seen, "observed"))
    for line in found:
        print(line)
    print("%d differences in %d observations" % (len(found), len(expected)))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
