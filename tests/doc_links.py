#!/usr/bin/env python3
"""Checks that every relative link and picture in README.md and docs/*.md under a
folder points at a file or folder that exists there, and that every #anchor names a
heading of the page it points into. Run on the source tree and on an installed copy
(share/doc/vexhollow), whose README must work the same.
Usage: doc_links.py FOLDER   (prints one line per broken link, exit status 1 if any)"""
import os
import re
import sys

LINK = re.compile(r'!?\[(?:[^\[\]]|\[[^\]]*\])*\]\(\s*<?([^)\s>]+)>?(?:\s+"[^"]*")?\s*\)')
REFERENCE = re.compile(r'^\s{0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s+"[^"]*")?\s*$')
HTML = re.compile(r'<(?:img|a)\b[^>]*?\b(?:src|href)\s*=\s*"([^"]+)"', re.I)
SCHEME = re.compile(r'^[a-zA-Z][a-zA-Z0-9+.-]*:')


def prose_lines(text):
    """The lines of a page outside code: fenced blocks, indented blocks (a paragraph
    that opens with four spaces) and code spans are left out."""
    fenced = False
    in_code_block = False
    previous_blank = True
    for number, line in enumerate(text.split('\n'), 1):
        if re.match(r'^\s{0,3}(```|~~~)', line):
            fenced = not fenced
            continue
        blank = not line.strip()
        if not fenced:
            if blank:
                pass
            elif line.startswith('    ') and (previous_blank or in_code_block):
                in_code_block = True
            else:
                in_code_block = False
        previous_blank = blank
        if fenced or in_code_block or blank:
            continue
        yield number, re.sub(r'(`+).*?\1', '', line)


def slug(heading):
    """The anchor a heading gets, as GitHub makes it."""
    text = re.sub(r'[`*_]|\[([^\]]*)\]\([^)]*\)', lambda m: m.group(1) or '', heading.strip().lower())
    text = re.sub(r'[^\w\- ]', '', text)
    return text.replace(' ', '-')


def anchors(path):
    seen = {}
    result = set()
    with open(path, encoding='utf-8') as f:
        text = f.read()
    for _, line in prose_lines(text):
        m = re.match(r'^\s{0,3}#{1,6}\s+(.*?)\s*#*\s*$', line)
        if not m:
            continue
        base = slug(m.group(1))
        n = seen.get(base, 0)
        seen[base] = n + 1
        result.add(base if n == 0 else f'{base}-{n}')
    return result


def targets(line):
    for pattern in (LINK, HTML):
        for m in pattern.finditer(line):
            yield m.group(1)
    m = REFERENCE.match(line)
    if m:
        yield m.group(1)


checked = 0


def check_page(root, page):
    global checked
    problems = []
    folder = os.path.dirname(page)
    with open(page, encoding='utf-8') as f:
        text = f.read()
    for number, line in prose_lines(text):
        for target in targets(line):
            if SCHEME.match(target) or target.startswith('//'):
                continue
            checked += 1
            path_part, _, fragment = target.partition('#')
            where = f'{os.path.relpath(page, root)}:{number}: {target}'
            destination = os.path.normpath(os.path.join(folder, path_part)) if path_part else page
            if not os.path.exists(destination):
                problems.append(f'{where}: no such file')
                continue
            if fragment and destination.endswith('.md') and fragment not in anchors(destination):
                problems.append(f'{where}: no heading with that anchor')
    return problems


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().split('\n')[-1], file=sys.stderr)
        return 2
    root = sys.argv[1]
    readme = os.path.join(root, 'README.md')
    if not os.path.isfile(readme):
        print(f'doc_links: no README.md in {root}')
        return 1
    docs = os.path.join(root, 'docs')
    pages = [readme] + sorted(os.path.join(docs, n) for n in os.listdir(docs) if n.endswith('.md')) \
        if os.path.isdir(docs) else [readme]
    problems = [p for page in pages for p in check_page(root, page)]
    for p in problems:
        print(p)
    print(f'doc_links: {len(pages)} pages in {root}, {checked} relative links, {len(problems)} broken')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
