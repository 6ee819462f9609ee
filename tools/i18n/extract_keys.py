#!/usr/bin/env python3
"""Derive the list of translation keys from the key catalogue (a Markdown document).

The catalogue writes each group as one list item:

    - "login." (16): area-mail, area-password, modal.text-1 … modal.text-3, link-sign-up.
    - without a dot (9): "box-event-single-date", "box-event-see-all", …
    - "country." followed by one of these 244 codes: AC, AD, …

A folded run "stem-1 … stem-3" stands for stem-1, stem-2 and stem-3. An ending followed by
"(this key ends with a blank)" keeps one trailing blank. The bracketed count of every group is
checked against what the group expands to.

Run by hand when the catalogue changes; the build and the tests only read the fixture it writes:

    tools/i18n/extract_keys.py CATALOGUE.md [--heading TEXT] > tests/fixtures/translation_keys.txt
"""
import argparse
import re
import sys

from catalogue import section

ELLIPSIS = "\u2026"
BLANK_NOTE = "(this key ends with a blank)"


def expand(ending):
    """One ending, or every member of a folded run."""
    if ELLIPSIS not in ending:
        return [ending]
    first, last = (part.strip() for part in ending.split(ELLIPSIS))
    m1 = re.fullmatch(r"(.*?)(\d+)", first)
    m2 = re.fullmatch(r"(.*?)(\d+)", last)
    if not m1 or not m2 or m1.group(1) != m2.group(1) or int(m1.group(2)) > int(m2.group(2)):
        sys.exit(f"unreadable folded run: {ending!r}")
    stem = m1.group(1)
    return [f"{stem}{n}" for n in range(int(m1.group(2)), int(m2.group(2)) + 1)]


def split_endings(text):
    text = text.strip()
    if text.endswith("."):
        text = text[:-1]
    return [part.strip() for part in text.split(",")]


def parse(lines):
    keys = []
    in_list = False
    for line in lines:
        if line.startswith("**"):
            in_list = line.startswith("**Data model")
            continue
        if not in_list or not line.startswith("- "):
            continue
        item = line[2:]
        m = re.fullmatch(r'"([^"]+\.)" followed by one of these (\d+) codes: (.*)', item)
        if m:
            prefix, count, body = m.group(1), int(m.group(2)), m.group(3)
            group = [prefix + code for code in split_endings(body)]
        else:
            m = re.fullmatch(r"without a dot \((\d+)\): (.*)", item)
            if m:
                count = int(m.group(1))
                group = re.findall(r'"([^"]+)"', m.group(2))
            else:
                m = re.fullmatch(r'"([^"]+\.)" \((\d+)\): (.*)', item)
                if not m:
                    sys.exit(f"unreadable group: {item[:60]!r}")
                prefix, count, body = m.group(1), int(m.group(2)), m.group(3)
                group = []
                for ending in split_endings(body):
                    blank = ending.endswith(BLANK_NOTE)
                    if blank:
                        ending = ending[: -len(BLANK_NOTE)].strip()
                    for e in expand(ending):
                        if not re.fullmatch(r"[a-z0-9.-]+", e):
                            sys.exit(f"unexpected ending {e!r} in {prefix!r}")
                        group.append(prefix + e + (" " if blank else ""))
        if len(group) != count:
            sys.exit(f"group {item[:40]!r}: {len(group)} keys, the count says {count}")
        keys.extend(group)
    return keys


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("catalogue")
    ap.add_argument("--heading", default="Translation keys")
    args = ap.parse_args()
    keys = parse(section(args.catalogue, args.heading))
    dupes = sorted({k for k in keys if keys.count(k) > 1})
    if dupes:
        sys.exit(f"keys listed twice: {dupes}")
    out = sys.stdout
    for k in keys:
        out.write(k + "\n")
    dots = [k.count(".") for k in keys]
    print(f"{len(keys)} keys; by dots: " + ", ".join(f"{d}: {dots.count(d)}" for d in sorted(set(dots))),
          file=sys.stderr)


if __name__ == "__main__":
    main()
