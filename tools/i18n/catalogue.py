"""Reading the Markdown documents the translation fixtures are derived from."""
import sys


def section(path, heading):
    """The lines of the section whose '# ' heading contains `heading`, up to the next '# '."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    start = next((i for i, l in enumerate(lines) if l.startswith("# ") and heading in l), None)
    if start is None:
        sys.exit(f"no section heading containing {heading!r}")
    end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("# ")), len(lines))
    return lines[start + 1:end]
