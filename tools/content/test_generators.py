#!/usr/bin/env python3
"""Checks the content generators: they reproduce the committed assets and keep what others added to
the files they share. Run: python3 tools/content/test_generators.py"""
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, '..', '..'))
SCRIPTS = ['enemy_bases', 'player_side', 'base_scenes']


def run(script, *args):
    return subprocess.run([sys.executable, os.path.join(HERE, script + '.py')] + list(args),
                          capture_output=True, text=True)


def differing(a, b):
    """Relative paths of files that differ or exist on one side only."""
    out = []
    cmp = filecmp.dircmp(a, b)

    def walk(c, rel):
        out.extend(os.path.join(rel, f) for f in c.left_only + c.right_only + c.diff_files + c.funny_files)
        for name, sub in c.subdirs.items():
            walk(sub, os.path.join(rel, name))
    walk(cmp, '')
    return sorted(out)


class Copy(unittest.TestCase):
    """A scratch repository root holding a copy of the assets."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix='content-')
        self.addCleanup(shutil.rmtree, self.root)
        shutil.copytree(os.path.join(REPO, 'assets'), os.path.join(self.root, 'assets'))

    def path(self, rel):
        return os.path.join(self.root, 'assets', rel)

    def read(self, rel):
        with open(self.path(rel), encoding='utf-8') as f:
            return f.read()

    def write(self, rel, text):
        with open(self.path(rel), 'w', encoding='utf-8') as f:
            f.write(text)

    def gen(self, script, *args):
        r = run(script, '--root', self.root, *args)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        return r

    def assertSameAsCommitted(self):
        self.assertEqual(differing(os.path.join(REPO, 'assets'), os.path.join(self.root, 'assets')), [])


class Reproduces(Copy):
    def test_each_generator_reproduces_the_committed_files(self):
        for s in SCRIPTS:
            with self.subTest(script=s):
                r = self.gen(s)
                self.assertIn('0 changed', r.stdout)
                self.assertSameAsCommitted()

    def test_check_reports_a_hand_edit_to_a_generated_file_and_writes_nothing(self):
        cases = [('enemy_bases', 'Prefabs/Level/Level_7.json', '"refreshTime": 2', '"refreshTime": 3'),
                 ('player_side', 'Config/PlayerLevelConfig.json', '"unlockGold": 60', '"unlockGold": 65'),
                 ('base_scenes', 'Scenes/GameScene_2.json', '"#B9C9D6"', '"#000000"')]
        for script, rel, old, new in cases:
            with self.subTest(script=script):
                edited = self.read(rel).replace(old, new, 1)
                self.assertNotEqual(edited, self.read(rel))
                self.write(rel, edited)
                r = run(script, '--root', self.root, '--check')
                self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
                self.assertIn(rel, r.stdout)
                self.assertEqual(self.read(rel), edited)
                self.gen(script)
                self.assertSameAsCommitted()


class SharedTables(Copy):
    TABLES = {'SoldierConfig.json': set(range(11, 21)) | {104, 105, 114, 115, 124, 125},
              'WeaponConfig.json': set(range(201, 209)),
              'BulletConfig.json': set(range(201, 209))}

    @staticmethod
    def row_id(line):
        s = line.strip()
        return int(s[7:].split(',', 1)[0]) if s.startswith('{"id": ') else None

    def test_missing_rows_are_inserted_where_they_were(self):
        for name, ids in self.TABLES.items():
            rel = 'Config/' + name
            kept = [l for l in self.read(rel).split('\n') if self.row_id(l) not in ids]
            self.write(rel, '\n'.join(kept))
        self.gen('player_side')
        self.assertSameAsCommitted()

    def test_own_rows_are_restored_and_others_rows_stay(self):
        rel = 'Config/WeaponConfig.json'
        lines = self.read(rel).split('\n')
        i = next(k for k, l in enumerate(lines) if self.row_id(l) == 205)
        lines[i] = lines[i].replace('"bulletSum": 12', '"bulletSum": 99')
        other = '    {"id": 950, "type": 0, "bulletSum": 1},'
        lines.insert(i + 1, other)
        self.write(rel, '\n'.join(lines))
        self.gen('player_side')
        out = self.read(rel).split('\n')
        self.assertIn(other, out)
        out.remove(other)
        with open(os.path.join(REPO, 'assets', rel), encoding='utf-8') as f:
            self.assertEqual('\n'.join(out), f.read())


class Scenes(Copy):
    def test_an_item_added_to_the_first_base_stays(self):
        rel = 'Scenes/GameScene_1.json'
        lines = self.read(rel).split('\n')
        i = next(k for k, l in enumerate(lines) if '"name": "StartAttack"' in l)
        added = '    {"template": "Prefabs/Base/Barracks", "name": "Extra", "position": [1, 0, 1]},'
        lines.insert(i + 1, added)
        self.write(rel, '\n'.join(lines))
        edited = self.read(rel)
        self.gen('base_scenes')
        self.assertEqual(self.read(rel), edited)
        self.assertEqual(differing(os.path.join(REPO, 'assets'), os.path.join(self.root, 'assets')),
                         [os.path.join('Scenes', 'GameScene_1.json')])

    def test_an_unknown_top_level_object_stops_the_run_before_anything_is_written(self):
        rel = 'Scenes/GameScene_1.json'
        text = self.read(rel)
        self.write(rel, text.replace('[\n', '[\n  {"name": "Lights"},\n', 1))
        self.write('Scenes/GameScene_0.json', '[]\n')
        r = run('base_scenes', '--root', self.root)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn('GameScene_1.json', r.stderr)
        self.assertIn('Lights', r.stderr)
        self.assertEqual(self.read('Scenes/GameScene_0.json'), '[]\n')


class EnemyBases(Copy):
    def test_a_base_the_plan_no_longer_makes_is_removed_but_the_hand_made_one_stays(self):
        # a base far past the plan's last one
        shutil.copy(self.path('Prefabs/Level/Level_2.json'), self.path('Prefabs/Level/Level_99.json'))
        r = run('enemy_bases', '--root', self.root, '--check')
        self.assertEqual(r.returncode, 1)
        self.assertIn('Level_99.json (removed)', r.stdout)
        self.gen('enemy_bases')
        self.assertTrue(os.path.exists(self.path('Prefabs/Level/Level_1.json')))
        self.assertSameAsCommitted()


if __name__ == '__main__':
    unittest.main()
