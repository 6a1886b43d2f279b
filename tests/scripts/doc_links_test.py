#!/usr/bin/env python3
# The guides' links lead somewhere: every relative link of README.md,
# HACKING.md, bench/README.md and docs/*.md names a file that exists and,
# with a #fragment, a heading of that file (as GitHub makes anchors of them).
#
# usage: doc_links_test.py REPO
import glob
import os
import re
import sys

LINK = re.compile(r"\]\(([^)\s]+)\)")


def anchor(heading):
    text = heading.strip().lower()
    return re.sub(r"[^\w\- ]", "", text).replace(" ", "-")


def prose(path):
    """The lines of a Markdown file outside its fenced code blocks."""
    fenced = False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if line.startswith("```"):
                fenced = not fenced
            elif not fenced:
                yield number, line


def anchors(path):
    return {anchor(line.lstrip("#")) for _, line in prose(path) if re.match(r"#+ ", line)}


def main(repo):
    os.chdir(repo)
    guides = ["README.md", "HACKING.md", "bench/README.md"] + sorted(glob.glob("docs/*.md"))
    problems = links = 0
    for guide in guides:
        for number, line in prose(guide):
            for link in LINK.findall(line):
                if re.match(r"[a-z]+:", link):
                    continue
                links += 1
                path, _, fragment = link.partition("#")
                target = os.path.normpath(os.path.join(os.path.dirname(guide), path)) if path else guide
                if not os.path.exists(target):
                    print(f"FAIL {guide}:{number}: {link}: no such file")
                    problems += 1
                elif fragment and (not os.path.isfile(target) or fragment not in anchors(target)):
                    print(f"FAIL {guide}:{number}: {link}: no such heading in {target}")
                    problems += 1
    if links == 0:
        print("FAIL no link found in the guides")
        problems += 1
    print(f"links: {links} checked in {len(guides)} guides, {problems} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
