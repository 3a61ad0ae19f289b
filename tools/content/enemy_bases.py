#!/usr/bin/env python3
"""Enemy side of the campaign: the enemy kinds' templates, the enemy bases (Prefabs/Level/Level_2..N),
EnemyConfig.json and LevelConfig.json.

Designers tune PLAN, target(), SHARES and the kinds below, then run
    python3 tools/content/enemy_bases.py            # regenerate
    python3 tools/content/enemy_bases.py --curve    # print the difficulty curve only
"""
import copy
import json
import math
import os
import random
import re

import sys
sys.dont_write_bytecode = True  # keep the checkout free of __pycache__

from contentlib import Assets, parse_args

# ---------------------------------------------------------------- the kinds
# kind letter -> (template, soldierID, veteran?)
KINDS = {
    'R': ('Enemy_Rifle', 201, False), 'H': ('Enemy_Heavy', 202, False), 'T': ('Enemy_Cannon', 203, False),
    'B': ('Enemy_Brute', 204, False), 'X': ('Enemy_Boss', 205, False), 'M': ('Enemy_Missile', 1001, False),
    'A': ('Enemy_Artillery', 1002, False), 'W': ('Enemy_Warlord', 1003, False),
    'r': ('Enemy_Rifle', 1011, True), 'h': ('Enemy_Heavy', 1012, True), 't': ('Enemy_Cannon', 1013, True),
    'b': ('Enemy_Brute', 1014, True), 'm': ('Enemy_Missile', 1015, True), 'a': ('Enemy_Artillery', 1016, True),
}
HELMET = {'Enemy_Cannon': 'Model/Gunner/Helmet', 'Enemy_Artillery': 'Model/Gunner/Helmet'}
BASE_GOLD = {"Enemy_Rifle": 1, "Enemy_Heavy": 2, "Enemy_Cannon": 2, "Enemy_Brute": 2, "Enemy_Boss": 8,
             'Enemy_Missile': 2, 'Enemy_Artillery': 3, 'Enemy_Warlord': 14}
# the order a group's letters are written in (weakest first)
ORDER = 'RrHhMmAaBbTtXW'

# ---------------------------------------------------------------- the campaign plan
# (roster, group size, number of bases, boss letter for the last base, explain)
PLAN = [
    ("R", 3, 1, None, "Tutorial outpost: four camps of riflemen"),
    ("RHH", 5, 1, None, "Heavies hold the valley"),
    ("RHHTT", 2, 2, None, "The first cannon turret"),
    ("RRHTB", 3, 1, None, "Fortress of brutes; the replay pool starts here"),
    ("RRHTBM", 3, 2, None, "Missile troopers join the line"),
    ("RHHTBMA", 3, 2, None, "Artillery crews roll in"),
    ("RRHHTBMA", 4, 2, None, "Turret nest behind the missile line"),
    ("RRHHTBMAA", 4, 2, None, "Artillery park"),
    ("RHHTTBMMA", 4, 3, None, "Three camps on the ridge"),
    ("RHHTBMA", 4, 2, "X", "The boss's first stronghold"),
    ("rRHhTBMA", 4, 2, None, "Veterans in gold helmets"),
    ("rRhHTtBMA", 4, 2, None, "Reinforced turrets"),
    ("rrhHtTbBMA", 4, 3, None, "Veteran brute charge"),
    ("rrhhtbmaRH", 4, 2, None, "Missile valley"),
    ("rrhhtbmaHA", 4, 3, "X", "Boss fortress with a veteran guard"),
    ("rrhhttbbmma", 4, 2, None, "Gun line at the river"),
    ("rrhhttbbmmaa", 4, 3, None, "The warlord's outer wall"),
    ("rrhhttbbmmaa", 4, 2, None, "Siege camp"),
    ("rrhhttbbmmaa", 5, 3, None, "Night raid on three camps"),
    ("rrhhttbbmmaa", 4, 3, "W", "The warlord's keep"),
    ("rrhhttbbmmaaB", 5, 2, None, "Broken lines regroup"),
    ("rrhhttbbmmaa", 5, 3, "X", "Last stand of the old boss"),
    ("rrhhhttbbbmmaa", 5, 3, None, "The iron valley"),
    ("rrhhttbbmmaa", 5, 3, "W", "The warlord returns"),
]


def target(n):
    """Enemy strength aimed at per level: after the two teaching levels a steady rise that quickens a
    little, since the army a level's gold buys grows faster than linearly. The early levels rise from
    the second one's strength, which takes a first attack's losses and a rebuilt army to beat."""
    if n <= 2:
        return [60, 550][n - 1]
    return max(260 + 100 * (n - 2) + 1.5 * (n - 2) ** 2, 550 + 65 * (n - 2))


# how a level's strength is split over its bases, by number of bases: each camp is clearly harder than
# the one before, so the first camp's gold goes into more army before the next
SHARES = {1: [1.0], 2: [0.30, 0.70], 3: [0.18, 0.30, 0.52]}
# the first two-camp level has a stronger first camp: a small first army is beaten there, and the
# gold it leaves builds the army for both camps
LEVEL_SHARES = {3: [0.36, 0.64]}
# levels played in the drawn (second) scene type
DRAWN_LEVELS = {4, 9, 14, 19, 24}


def compose(unit_f):
    """Returns (BASES, LEVELS): base id -> groups, and per level (base ids, explain)."""
    bases = {}; levels = []; nextid = 2
    for n, (roster, gsize, nb, boss, explain) in enumerate(PLAN, 1):
        if n == 1:
            # level 1's base is hand-made (Prefabs/Level/Level_1)
            levels.append(([1], explain)); continue
        rng = random.Random(n * 7919)
        pool = list(roster)
        T = target(n); shares = list(LEVEL_SHARES.get(n, SHARES[nb]))
        bossunits = None
        if boss:
            guards = [pool[(j * 3 + 1) % len(pool)] for j in range(gsize - 1)]
            bossunits = guards + [boss]
            bf = sum(unit_f(c) for c in bossunits)
            lastgoal = max(shares[-1] * T, bf * 1.15)
            rest = T - lastgoal; s = sum(shares[:-1])
            goals = [rest * x / s for x in shares[:-1]] + [lastgoal]
        else:
            goals = [T * x for x in shares]
        ids = []
        for bi, goal in enumerate(goals):
            units = []
            if bossunits and bi == len(goals) - 1:
                goal -= sum(unit_f(c) for c in bossunits)
            f = 0
            # the front line of a base is the roster's lightest kinds, the rest drawn from it all
            while f < goal or len(units) < 3:
                front = [pool[0]] + [x for x in pool if x != pool[0]][:1]
                c = front[len(units) % len(front)] if len(units) < gsize - 1 else pool[rng.randrange(len(pool))]
                if f + unit_f(c) / 2 > goal and len(units) >= 3: break
                units.append(c); f += unit_f(c)
            groups = [units[i:i + gsize] for i in range(0, len(units), gsize)]
            if len(groups) > 1 and len(groups[-1]) < 2:
                if len(groups[-2]) + len(groups[-1]) <= max(SLOTS):
                    last = groups.pop(); groups[-1] += last
                else:  # a full group before it: borrow one soldier instead, so no group outgrows its slots
                    groups[-1].insert(0, groups[-2].pop())
            if bossunits and bi == len(goals) - 1: groups.append(bossunits)
            groups = [g for g in groups if g]
            if len(groups) > 10:
                raise SystemExit('level %d base %d has %d groups; a base holds at most 10' % (n, bi, len(groups)))
            bases[nextid] = [''.join(sorted(g, key=ORDER.index)) for g in groups]; ids.append(nextid); nextid += 1
        levels.append((ids, explain))
    return bases, levels


# ---------------------------------------------------------------- enemy kinds' templates
def find(o, name):
    for c in o.get('children', []):
        if c.get('name') == name: return c
    raise KeyError(name)


def comp(o, t):
    for c in o['components']:
        if c.get('type') == t: return c


def recolor(o, mapping):
    for c in o.get('components', []):
        if c.get('type') == 'MeshRenderer' and c.get('color') in mapping: c['color'] = mapping[c['color']]
    for ch in o.get('children', []): recolor(ch, mapping)


def enemy_layer(o):
    if o.get('layer') == 'PlayerBullet': o['layer'] = 'EnemyBullet'
    for ch in o.get('children', []): enemy_layer(ch)


def make_templates(A):
    """Derives the newer enemy kinds, their weapons and bullets from the hand-made ones."""
    def load(p): return A.json('Prefabs/' + p + '.json')

    def save(p, o): A.write('Prefabs/' + p + '.json', json.dumps(o, indent=2, ensure_ascii=False) + '\n')

    # bullets (enemy side: warm reds so the sides read apart, and the enemy's bullet layer so they
    # hit the player's side, not their own)
    m = load('Bullet/Missile_1'); m['name'] = 'EnemyMissile_1'
    recolor(m, {'#E9E9EE': '#5A2A2A', '#D64545': '#FF8A1E'})
    enemy_layer(m)
    # the enemy missile carries its blast collider itself rather than on a child
    blast = find(m, 'Explosion')
    m['children'].remove(blast)
    m['components'][1:1] = blast['components']
    comp(m, 'MM_Missile')['m_Collider_obj'] = '@'
    save('Bullet/EnemyMissile_1', m)
    s = load('Bullet/Cannon_1'); s['name'] = 'EnemyShell_1'
    recolor(s, {'#3A3A40': '#7A2418'})
    enemy_layer(s)
    comp(s, 'MM_Cannon')['colliderMaxScale'] = 2.0
    save('Bullet/EnemyShell_1', s)

    # weapons
    w = load('Weapon/SoldierMissile'); w['name'] = 'EnemyLauncher'
    comp(w, 'MM_Weapon')['weaponID'] = 101
    recolor(w, {'#4A5A3A': '#4A2A2A', '#D64545': '#FF8A1E'})
    save('Weapon/EnemyLauncher', w)
    w2 = copy.deepcopy(w); w2['name'] = 'WarlordLauncher'; comp(w2, 'MM_Weapon')['weaponID'] = 103
    tube = find(find(w2, 'Model'), 'Tube'); tube['scale'] = [0.4, 0.6, 0.4]
    save('Weapon/WarlordLauncher', w2)
    c = load('Weapon/EnemyCannon'); c['name'] = 'EnemyMortar'
    comp(c, 'MM_Weapon')['weaponID'] = 102
    mod = find(c, 'Model'); b = find(mod, 'Barrel'); b['scale'] = [0.28, 0.5, 0.28]; b['position'] = [0, 0.15, 0.5]; b['rotation'] = [60, 0, 0]
    find(c, 'Muzzle')['position'] = [0, 0.45, 1.0]
    save('Weapon/EnemyMortar', c)

    # missile trooper: a rifleman's build in dark olive-red with a launcher on the shoulder
    r = load('Enemy/Enemy_Rifle'); r['name'] = 'Enemy_Missile'
    e = comp(r, 'MM_EnemySoldier'); e['soldierID'] = 1001; e['goldNum'] = 2; e['attackAnimTime'] = 0.45
    recolor(r, {'#D64545': '#A83A5A', '#BD3B3B': '#8E2E4C', '#6B2A2A': '#2E2E36'})
    for ch in r['children']:
        if ch.get('template') == 'Prefabs/Weapon/EnemyRifle':
            ch['template'] = 'Prefabs/Weapon/EnemyLauncher'; ch['position'] = [0.418, 1.35, 0.1]
    save('Enemy/Enemy_Missile', r)

    # artillery crew: a wheeled gun that walks with its crew (unlike the fixed cannon turret)
    a = load('Enemy/Enemy_Cannon'); a['name'] = 'Enemy_Artillery'
    body = comp(a, 'Body'); body.pop('freezePosition', None); body['mass'] = 8
    e = comp(a, 'MM_EnemySoldier'); e['soldierID'] = 1002; e['goldNum'] = 3; e.pop('isCanMove', None); e.pop('isCanRotate', None)
    mod = find(a, 'Model')
    mod['children'] = [
        {"name": "Carriage", "position": [0, 0.45, 0], "scale": [0.9, 0.35, 1.3], "components": [{"type": "MeshRenderer", "primitive": "Box", "color": "#6A3A2A", "part": "Body", "castShadow": True, "shadowRadius": 0.8}]},
        {"name": "WheelL", "position": [-0.6, 0.35, 0], "rotation": [0, 0, 90], "scale": [0.7, 0.12, 0.7], "components": [{"type": "MeshRenderer", "primitive": "Cylinder", "color": "#2A2A2E"}]},
        {"name": "WheelR", "position": [0.6, 0.35, 0], "rotation": [0, 0, 90], "scale": [0.7, 0.12, 0.7], "components": [{"type": "MeshRenderer", "primitive": "Cylinder", "color": "#2A2A2E"}]},
        {"name": "Gunner", "position": [0, 1.05, -0.55], "scale": 0.36, "components": [{"type": "MeshRenderer", "primitive": "Sphere", "color": "#F1C8A0", "part": "Head"}],
         "children": [{"name": "Helmet", "position": [0, 0.22, 0], "scale": [1.1, 0.7, 1.1], "components": [{"type": "MeshRenderer", "primitive": "Sphere", "color": "#8E2E2E"}]}]}]
    for ch in a['children']:
        if ch.get('template') == 'Prefabs/Weapon/EnemyCannon':
            ch['template'] = 'Prefabs/Weapon/EnemyMortar'; ch['position'] = [0, 0.7, 0.2]
        if ch.get('name') == 'HP': ch['position'] = [0, 1.9, 0]
    bc = comp(a, 'BoxCollider'); bc['size'] = [1.4, 1.2, 1.6]; bc['center'] = [0, 0.6, 0]
    save('Enemy/Enemy_Artillery', a)

    # warlord: the last boss, a head taller than the first one, missiles and cannon
    bo = load('Enemy/Enemy_Boss'); bo['name'] = 'Enemy_Warlord'
    e = comp(bo, 'MM_EnemySoldier'); e['soldierID'] = 1003; e['goldNum'] = BASE_GOLD['Enemy_Warlord']; e['attackAnimTime'] = 0.6
    mod = find(bo, 'Model'); mod['scale'] = 1.3
    recolor(bo, {'#8E1F2F': '#4A1030', '#7A1A28': '#3A0C26', '#FFB020': '#FFD23F'})
    bc = comp(bo, 'BoxCollider'); bc['size'] = [2.5, 4.1, 2.5]; bc['center'] = [0, 2.05, 0]
    for ch in bo['children']:
        if ch.get('name') == 'HP': ch['position'] = [0, 5.0, 0]
        if ch.get('name') == 'LeftWeapon': ch['template'] = 'Prefabs/Weapon/WarlordLauncher'; ch['position'] = [-1.36, 2.6, 0.36]
        if ch.get('name') == 'RightWeapon': ch['position'] = [1.36, 2.3, 0.36]
    save('Enemy/Enemy_Warlord', bo)


# ---------------------------------------------------------------- strength of a unit
class Stats:
    def __init__(self, A):
        self.A = A
        self.soldiers = {s['id']: s for s in A.json('Config/SoldierConfig.json')['soldiers']}
        self.weapons = {w['id']: w for w in A.json('Config/WeaponConfig.json')['weapons']}
        self.bullets = {b['id']: b for b in A.json('Config/BulletConfig.json')['bullets']}

    def template_weapons(self, name):
        t = self.A.json('Prefabs/Enemy/%s.json' % name); out = []
        for c in t['children']:
            if 'template' in c and 'Weapon' in c['template']:
                w = self.A.json(c['template'] + '.json')
                out += [x['weaponID'] for x in w['components'] if x.get('type') == 'MM_Weapon']
        return out

    def unit(self, k):
        """(health, damage per second) of one soldier of kind k."""
        tmpl, sid, _ = KINDS[k]; s = self.soldiers[sid]
        w, b = self.weapons, self.bullets
        dmg = sum(w[x]['eachBulletNum'] * b[w[x]['bulletID']]['physicalATK'] for x in self.template_weapons(tmpl))
        return s['blood'], dmg / s['attackInterval']

    def force(self, k):
        h, d = self.unit(k)
        return math.sqrt(h * d)

    def strength(self, kinds):
        f = 0; hp = 0; dps = 0; n = 0
        for g in kinds:
            for k in g:
                h, d = self.unit(k); f += math.sqrt(h * d); hp += h; dps += d; n += 1
        return n, hp, dps, f


# ---------------------------------------------------------------- an enemy base
SLOTS = {1: [(0, 0)], 2: [(-1.2, 0), (1.2, 0)], 3: [(-2.2, -0.8), (0, 0), (2.2, -0.8)],
         4: [(-2.2, -0.8), (-0.73, -0.27), (0.73, -0.27), (2.2, -0.8)],
         5: [(-2.2, -0.8), (-0.73, -0.27), (0.73, -0.27), (2.2, -0.8), (0, 1.8)]}
THEMES = [  # fort wall, roof, banner, floor decal, tent
    ('#6A4A3A', '#8E1F2F', '#D64545', '#A0402A55', '#7A3030'),
    ('#8A7350', '#A0522D', '#E07B39', '#B0803055', '#8A5A30'),
    ('#4A4E58', '#2A2E36', '#B83232', '#50506055', '#3A3E48'),
    ('#3A2030', '#5A1030', '#FFB020', '#60203055', '#4A1A30'),
]


def mesh(prim, color, shadow=None):
    c = {"type": "MeshRenderer", "primitive": prim, "color": color}
    if shadow: c["castShadow"] = True; c["shadowRadius"] = shadow
    return c


# What a killed soldier drops. The guns, brutes and bosses pay in the second gold kind, which the
# commander's levels and the gunship cost; every drop grows with the level so the income keeps up
# with the stations the later levels offer (the campaign test checks the budget level by level).
GOLD_2_KINDS = set('TtAaBbXW')
GOLD_RISE = 2.0  # in the teaching levels a drop is twice the first level's at level 1 + GOLD_RISE
# From level 3 on a drop is GOLD_START times its kind's gold, plus one more every GOLD_STEP levels: the
# bases there are far stronger than the teaching ones, and so is the army it takes to beat them.
GOLD_START, GOLD_STEP = 3.0, 6.0
# A level's first camp pays FIRST_BASE_BONUS more steps of its kind's gold at level 3, falling to one
# step by the last level: it buys the army that the harder camps after it need (late levels already
# carry plenty, and more would only stretch their second stage).
FIRST_BASE_BONUS = 4.0


def drop(k, level, first=False):
    tmpl, _, vet = KINDS[k]
    base = BASE_GOLD[tmpl] + (1 if vet else 0)
    rise = 1 + (level - 1) / GOLD_RISE if level <= 2 else GOLD_START + (level - 1) / GOLD_STEP
    if first: rise += FIRST_BASE_BONUS - (FIRST_BASE_BONUS - 1) * (level - 3) / (len(PLAN) - 3)
    return (2 if k in GOLD_2_KINDS else 1), int(round(base * rise))


def soldier_obj(k, i, pos, level, first=False):
    tmpl, sid, vet = KINDS[k]
    o = {"template": "Prefabs/Enemy/" + tmpl, "name": "Soldier_%d" % i, "position": [pos[0], 0, pos[1]], "rotation": [0, 180, 0]}
    gold_type, gold_num = drop(k, level, first)
    c = {"type": "MM_EnemySoldier"}
    if vet:
        o["scale"] = 1.15
        c["soldierID"] = sid
    c["goldNum"] = gold_num
    c["goldType"] = gold_type
    o["components"] = [c]
    if vet:
        o["overrides"] = {HELMET.get(tmpl, 'Model/Head/Helmet') + "#MeshRenderer": {"color": "#FFD23F"}}
    return o


def build(bid, groups, theme, level, first=False):
    wall, roof, banner, floor, tent = THEMES[theme]
    rows = []
    for i in range(0, len(groups), 2): rows.append(groups[i:i + 2])
    gobjs = []; camps = []
    gi = 0
    for r, row in enumerate(rows):
        z = 6 + 12 * r
        xs = [0] if len(row) == 1 else [-6, 6]
        for x, g in zip(xs, row):
            big = [k for k in g if k in 'XWx']; small = [k for k in g if k not in 'XWx']
            order = small + big
            if len(order) > 5:
                raise SystemExit('base %d: a group of %d soldiers has no slot layout (at most 5)' % (bid, len(order)))
            slots = SLOTS[len(order)]
            kids = [soldier_obj(k, i, slots[i], level, first) for i, k in enumerate(order)]
            gobjs.append({"name": "Group_%d" % gi, "layer": "Enemy", "position": [x, 0, z],
                          "components": [{"type": "SphereCollider", "isTrigger": True, "radius": 5.5, "center": [0, 1, 0]},
                                         {"type": "MM_EnemyManager", "itemName": "EnemyManager"}], "children": kids})
            deco = [{"name": "Ground", "components": [{"type": "GroundDecal", "sprite": "Circle", "size": 8, "color": "#8A3A2A40"}]},
                    {"name": "Tent", "position": [0, 0.9, 3.2], "scale": [1.6, 0.9, 1.6], "components": [mesh("Cone", tent, 1.0)]},
                    {"name": "Crate", "position": [2.6, 0.35, 2.4], "scale": 0.7, "components": [mesh("Box", "#8A6A4A", 0.5)]}]
            if any(k in 'Tt' for k in g):  # a gun emplacement reads as one from afar: sandbag ring
                deco.append({"name": "Sandbags", "position": [0, 0.25, -1.6], "scale": [5.5, 0.5, 0.6], "components": [mesh("Box", "#A68A5B")]})
            camps.append({"name": "Camp_%d" % gi, "position": [x, 0, z], "children": deco})
            gi += 1
    winz = 6 + 12 * len(rows) - 2
    fort = {"name": "Fort", "children": [
        {"name": "Floor", "components": [{"type": "GroundDecal", "sprite": "Frame", "size": 14, "color": floor}], "position": [0, 0.02, winz]},
        {"name": "TowerL", "position": [-6, 2, winz + 3], "scale": [1.6, 4, 1.6], "components": [mesh("Box", wall, 1.0)],
         "children": [{"name": "Roof", "position": [0, 0.65, 0], "scale": [1.4, 0.4, 1.4], "components": [mesh("Cone", roof)]}]},
        {"name": "TowerR", "position": [6, 2, winz + 3], "scale": [1.6, 4, 1.6], "components": [mesh("Box", wall, 1.0)],
         "children": [{"name": "Roof", "position": [0, 0.65, 0], "scale": [1.4, 0.4, 1.4], "components": [mesh("Cone", roof)]}]},
        {"name": "Wall", "position": [0, 0.9, winz + 4.5], "scale": [10.4, 1.8, 0.6], "components": [mesh("Box", wall, 1.0)]},
        {"name": "Banner", "position": [0, 3.2, winz + 4], "scale": [3, 1.4, 0.1], "components": [mesh("Box", banner)]}]}
    win = {"name": "GameWin", "layer": "GameWin", "position": [0, 0, winz],
           "components": [{"type": "Body", "useGravity": False, "freezePosition": [True, True, True], "freezeRotation": [True, True, True]},
                          {"type": "BoxCollider", "size": [3, 2, 3], "center": [0, 1, 0], "enabled": False}],
           "children": [{"name": "Pad", "position": [0, 0.08, 0], "scale": [3.2, 0.08, 3.2], "components": [mesh("Cylinder", "#E8C04A", 1.6)]},
                        {"name": "Inner", "position": [0, 0.12, 0], "scale": [2.2, 0.06, 2.2], "components": [mesh("Cylinder", "#3B6FD6")]},
                        {"name": "Pole", "position": [0, 1.3, 0], "scale": [0.12, 1.3, 0.12], "components": [mesh("Cylinder", "#D9D9D9")]}]}
    winui = {"name": "GameWinUI", "active": False, "position": [0, 3.8, winz], "children": [
        {"name": "Arrow", "position": [0, 0, 0], "rotation": [180, 0, 0], "scale": [0.8, 0.9, 0.8], "components": [mesh("Cone", "#FFD23F")]},
        {"name": "Gem", "position": [0, 0.9, 0], "rotation": [45, 0, 35], "scale": 0.5, "components": [mesh("Box", "#FFE27A")]}]}
    return {"name": "Level_%d" % bid, "components": [{"type": "MM_LevelManager", "m_GameWin_Obj": "@GameWin", "m_GameWinUI_Obj": "@GameWinUI",
                                                      "m_EnemyManager_Tra": "@Enemies", "refreshTime": 2}],
            "children": [fort, {"name": "Camps", "children": camps}, {"name": "Enemies", "children": gobjs}, win, winui]}


def hand_made_kinds(A):
    """The groups of the hand-made first base, as kind letters, read from its template."""
    letter = {tmpl: k for k, (tmpl, _, vet) in KINDS.items() if not vet}
    base = A.json('Prefabs/Level/Level_1.json')
    enemies = next(c for c in base['children'] if c['name'] == 'Enemies')
    return [''.join(letter[s['template'].rsplit('/', 1)[1]] for s in g['children']) for g in enemies['children']]


HAND_MADE = {}  # base id -> groups of the hand-made bases, filled by main()


def base_kinds(BASES, bid):
    return HAND_MADE[bid] if bid in HAND_MADE else BASES[bid]


def main():
    args = parse_args(__doc__.split('\n')[0], lambda p: p.add_argument(
        '--curve', action='store_true', help='print the difficulty curve and write nothing'))
    A = Assets(args)
    if not args.curve:
        make_templates(A)  # first: the strength of the new kinds is read from their templates
    stats = Stats(A)
    HAND_MADE[1] = hand_made_kinds(A)
    BASES, LEVELS = compose(stats.force)

    prev = None
    for n, (bases, explain) in enumerate(LEVELS, 1):
        kinds = [g for b in bases for g in base_kinds(BASES, b)]
        c, hp, dps, f = stats.strength(kinds)
        if args.curve:
            print("%2d %-10s soldiers %3d hp %6d dps %6.1f F %7.1f %s" % (n, '/'.join(map(str, bases)), c, hp, dps, f,
                  '' if prev is None else '%+.0f%%' % (100 * (f / prev - 1))))
        prev = f
    if args.curve:
        return

    def has_boss(bid): return any(ch in 'XW' for g in base_kinds(BASES, bid) for ch in g)
    theme_of = {}; level_of = {}
    # the first camp of a level with more to come pays for the army the next one needs
    first_bases = {bases[0] for n, (bases, _) in enumerate(LEVELS, 1) if n >= 3 and len(bases) > 1}
    for n, (bases, _) in enumerate(LEVELS, 1):
        for b in bases:
            theme_of[b] = 3 if has_boss(b) else (n - 1) // 2 % 3
            level_of[b] = n
    for bid, groups in BASES.items():
        t = build(bid, groups, theme_of.get(bid, 0), level_of[bid], bid in first_bases)
        A.write('Prefabs/Level/Level_%d.json' % bid, json.dumps(t, indent=2) + '\n')
    # bases left over from a longer campaign would linger in the build: remove them (Level_1 is hand-made)
    for fn in sorted(os.listdir(A.path('Prefabs/Level'))):
        m = re.fullmatch(r'Level_(\d+)\.json', fn)
        if m and int(m.group(1)) >= 2 and int(m.group(1)) not in BASES:
            A.remove('Prefabs/Level/' + fn)

    ens = [{"id": b, "prefab": "Prefabs/Level/Level_%d" % b} for b in [1] + sorted(BASES)]
    A.write('Config/EnemyConfig.json', '{\n  "enemies": [\n' + ',\n'.join('    ' + json.dumps(e) for e in ens) + '\n  ]\n}\n')
    lv = []
    for n, (bases, explain) in enumerate(LEVELS, 1):
        lv.append({"level": n, "levelType": 0 if n < 4 else 1, "enemyIDs": '/'.join(map(str, bases)), "passAwardType": 1,
                   "passAwardID": 2 if any(has_boss(b) for b in bases) else 1,
                   "passAwardNum": str(15 + 5 * n + n * n // 4), "sceneType": 1 if n in DRAWN_LEVELS else 0,
                   "sceneID": [1, 2, 3, 0][(n - 1) % 4], "explain": explain})
    A.write('Config/LevelConfig.json', '{\n  "levels": [\n' + ',\n'.join('    ' + json.dumps(l, ensure_ascii=False) for l in lv) + '\n  ]\n}\n')
    A.finish('enemy_bases')


if __name__ == '__main__':
    main()
