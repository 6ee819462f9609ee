#!/usr/bin/env python3
"""Extract the texts the console shows, and the language names, from the tables document.

Writes one JSON object:
    {"shown": [[key, english, italian], ...],
     "language_names": {"en": [item 1 … item 10], "it": [...], ...}}

Cells are taken byte for byte (blanks, no-break spaces and the two characters backslash-n kept).
Run by hand; the tests read the fixture it writes:

    tools/i18n/extract_texts.py TABLES.md [--heading TEXT] > tests/fixtures/shown_texts.json
"""
import argparse
import json
import re
import sys

from catalogue import section


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("document")
    ap.add_argument("--heading", default="Translation tables")
    args = ap.parse_args()
    lines = section(args.document, args.heading)

    shown = []
    names = None
    languages = []
    for line in lines:
        m = re.fullmatch(r'\| "([^"]+)" \| "([^"]*)" \| "([^"]*)" \| [0-9., ]+ \|', line)
        if m:
            shown.append([m.group(1), m.group(2), m.group(3)])
            continue
        if re.fullmatch(r"\| item( \| `[a-zA-Z]+`)+ \|", line):
            languages = re.findall(r"`([a-zA-Z]+)`", line)
            names = {lang: [] for lang in languages}
            continue
        m = re.fullmatch(r"\| (\d+) \|(.*)\|", line)
        if m and names is not None:
            cells = re.findall(r'"([^"]*)"', m.group(2))
            if len(cells) != len(languages) or int(m.group(1)) != len(names[languages[0]]) + 1:
                sys.exit(f"unreadable language row: {line!r}")
            for lang, cell in zip(languages, cells):
                names[lang].append(cell)

    if len({k for k, _, _ in shown}) != len(shown):
        sys.exit("a shown key is listed twice")
    # One row per line keeps the fixture easy to read and to compare.
    out = sys.stdout
    out.write('{\n"shown": [\n')
    out.write(",\n".join(" " + json.dumps(row, ensure_ascii=False) for row in shown))
    out.write('\n],\n"language_names": {\n')
    out.write(",\n".join(f" {json.dumps(lang)}: {json.dumps(v, ensure_ascii=False)}" for lang, v in names.items()))
    out.write("\n}\n}\n")
    print(f"{len(shown)} shown keys, {len(languages)} languages", file=sys.stderr)


if __name__ == "__main__":
    main()
