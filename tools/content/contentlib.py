"""Shared plumbing for the content generators: where the assets are and how files are written."""
import argparse
import json
import os
import sys

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))


def parse_args(description, extra=None):
    p = argparse.ArgumentParser(description=description)
    p.add_argument('--root', default=REPO,
                   help='repository root to read and write (default: this checkout)')
    p.add_argument('--check', action='store_true',
                   help='write nothing; list the files that would change and exit 1 if any would')
    if extra:
        extra(p)
    return p.parse_args()


class Assets:
    """Reads and writes under <root>/assets. Writes only files whose bytes change, so a run
    that reproduces the committed content touches nothing."""

    def __init__(self, args):
        self.base = os.path.join(os.path.abspath(args.root), 'assets')
        if not os.path.isdir(self.base):
            sys.exit('no assets folder under %s: run from the repository root or pass --root' % args.root)
        self.check = args.check
        self.changed = []
        self.written = 0

    def path(self, rel):
        return os.path.join(self.base, rel)

    def text(self, rel):
        with open(self.path(rel), encoding='utf-8') as f:
            return f.read()

    def json(self, rel):
        try:
            return json.loads(self.text(rel))
        except (OSError, ValueError) as e:
            sys.exit('cannot read assets/%s: %s' % (rel, e))

    def exists(self, rel):
        return os.path.exists(self.path(rel))

    def write(self, rel, text):
        self.written += 1
        p = self.path(rel)
        try:
            with open(p, encoding='utf-8', newline='') as f:
                if f.read() == text:
                    return
        except OSError:
            pass
        self.changed.append(rel)
        if self.check:
            return
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, 'w', encoding='utf-8', newline='') as f:
            f.write(text)

    def remove(self, rel):
        self.changed.append(rel + ' (removed)')
        if not self.check:
            os.remove(self.path(rel))

    def finish(self, name):
        verb = 'would change' if self.check else 'changed'
        print('%s: %d files generated, %d %s' % (name, self.written, len(self.changed), verb))
        for c in self.changed:
            print('  ' + c)
        if self.check and self.changed:
            sys.exit(1)
