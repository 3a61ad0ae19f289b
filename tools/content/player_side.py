#!/usr/bin/env python3
"""Player side of the campaign: player weapons, soldier tiers 4-5, the commander on foot and mounted
(levels 6-10), their portraits, and their rows in SoldierConfig, WeaponConfig, BulletConfig and
PlayerLevelConfig.

    python3 tools/content/player_side.py
"""
import json

import sys
sys.dont_write_bytecode = True  # keep the checkout free of __pycache__

from contentlib import Assets, parse_args

A = None  # set in main()
P = 'Prefabs'


def load(p):
    return A.json(p)

def r3(v):
    return round(v, 3)

def dump(path, obj):
    # Same compact style the hand-made templates use: one line per leaf object.
    def enc(o, ind):
        pad = '  ' * ind
        if isinstance(o, dict):
            if all(not isinstance(v, (dict, list)) or (isinstance(v, list) and all(not isinstance(x, (dict, list)) for x in v)) for v in o.values()) and len(json.dumps(o)) < 110:
                return json.dumps(o)
            items = [pad + '  ' + json.dumps(k) + ': ' + enc(v, ind + 1) for k, v in o.items()]
            return '{\n' + ',\n'.join(items) + '\n' + pad + '}'
        if isinstance(o, list):
            if all(not isinstance(x, (dict, list)) for x in o):
                return json.dumps(o)
            if len(json.dumps(o)) < 110:
                return json.dumps(o)
            items = [pad + '  ' + enc(x, ind + 1) for x in o]
            return '[\n' + ',\n'.join(items) + '\n' + pad + ']'
        return json.dumps(o)
    A.write(path, enc(obj, 0) + '\n')

def mesh(prim, color, part=None, **kw):
    c = {"type": "MeshRenderer", "primitive": prim, "color": color}
    if part: c["part"] = part
    c.update(kw)
    return c

def node(name, pos, scale, comp, rot=None, children=None):
    n = {"name": name, "position": [r3(x) for x in pos]}
    if rot: n["rotation"] = rot
    n["scale"] = [r3(x) for x in scale] if isinstance(scale, list) else r3(scale)
    n["components"] = [comp]
    if children: n["children"] = children
    return n

def scale_vec(v, f):
    return [r3(x * f) for x in v] if isinstance(v, list) else r3(v * f)

def child(obj, name):
    for c in obj.get("children", []):
        if c.get("name") == name: return c
    raise KeyError(name)

def set_color(n, color):
    n["components"][0]["color"] = color

def grow_humanoid(t, base_f, f):
    """Scales a humanoid template made at factor base_f to factor f."""
    k = f / base_f
    col = t["components"][1]
    col["radius"] = r3(col["radius"] * k); col["height"] = r3(col["height"] * k)
    col["center"] = [0, r3(col["height"] / 2), 0]
    model = child(t, "Model")
    for c in model["children"]:
        c["position"] = scale_vec(c["position"], k)
        if "scale" in c: c["scale"] = scale_vec(c["scale"], k)
    hp = child(t, "HP"); hp["position"] = scale_vec(hp["position"], k)
    for c in t["children"]:
        if "template" in c: c["position"] = scale_vec(c["position"], k)
    body = child(model, "Body")
    for comp in body["components"]:
        if "shadowRadius" in comp: comp["shadowRadius"] = r3(comp["shadowRadius"] * k)

# ---------------------------------------------------------------- weapons
def weapon(name, wid, effect, effect_time, model_children, muzzle_z, show=True, weapon_obj="@Model"):
    return {"name": name, "components": [{"type": "MM_Weapon", "weaponID": wid, "delayLaunchTime": 0.0,
            "m_ShootEffect_Prefab": effect, "shootEffectTime": effect_time, "m_Weapon_Obj": weapon_obj,
            "isShowWeapon": show}],
            "children": [{"name": "Model", "children": model_children}, {"name": "Muzzle", "position": [0, 0, muzzle_z]}]}


# ---------------------------------------------------------------- table rows
C = 'Config/'


def edit(name, fn):
    A.write(C + name, fn(A.text(C + name)))


def row_id(line):
    s = line.strip()
    if not s.startswith('{"id": '): return None
    return int(s[len('{"id": '):].split(',', 1)[0])


def place(lines, rows, after=None, before=None):
    """Puts each generated row in its table: over the row with the same id if there is one (so a
    second run changes nothing and rows others added stay), else next to the anchor row."""
    fresh = []
    for r in rows:
        rid = row_id(r)
        k = next((k for k, l in enumerate(lines) if row_id(l) == rid), None)
        if k is None:
            fresh.append(r)
        else:
            lines[k] = r + (',' if lines[k].rstrip().endswith(',') else '')
    if not fresh: return
    anchor = after if after is not None else before
    i = next((k for k, l in enumerate(lines) if row_id(l) == anchor), None)
    if i is None:
        raise SystemExit('no row with id %d to place the new rows by' % anchor)
    if after is not None: i += 1
    lines[i:i] = [r + ',' for r in fresh]


def row(d):
    import json
    return '    ' + json.dumps(d, ensure_ascii=False)

def S(id, blood, speed, scope, lw, rw, interval, anim, upd, prefab, sprite):
    return row({"id": id, "blood": blood, "moveSpeed": speed, "attackScope": scope, "leftWeaponID": lw, "rightWeaponID": rw,
                "attackInterval": interval, "attackAnimSpeed": anim, "updateIDs": upd, "prefab": prefab, "sprite": sprite})

def soldiers(s):
    # line strings of the existing kinds grow to the whole line
    for a, b in (("101/102/103", "101/102/103/104/105"), ("111/112/113", "111/112/113/114/115"), ("121/122/123", "121/122/123/124/125")):
        s = s.replace('"updateIDs": "%s"' % a, '"updateIDs": "%s"' % b)
    # what the templates of levels 4 and 5 carry in the left hand
    s = s.replace('{"id": 4, "blood": 600, "moveSpeed": 7.0, "attackScope": 10.0, "leftWeaponID": 0,', '{"id": 4, "blood": 600, "moveSpeed": 7.0, "attackScope": 10.0, "leftWeaponID": 1,')
    s = s.replace('{"id": 5, "blood": 700, "moveSpeed": 7.25, "attackScope": 10.5, "leftWeaponID": 0,', '{"id": 5, "blood": 700, "moveSpeed": 7.25, "attackScope": 10.5, "leftWeaponID": 1,')
    commanders = [
        S(11, 820, 7.5, 11.0, 201, 2, 0.29, 1, "", "Prefabs/Player/Player_6", "player_6"),
        S(12, 950, 7.75, 11.5, 201, 202, 0.28, 1, "", "Prefabs/Player/Player_7", "player_7"),
        S(13, 1100, 8.0, 12.0, 203, 202, 0.27, 1, "", "Prefabs/Player/Player_8", "player_8"),
        S(14, 1270, 8.25, 12.5, 203, 202, 0.25, 1, "", "Prefabs/Player/Player_9", "player_9"),
        S(15, 1460, 8.5, 13.0, 203, 202, 0.23, 1, "", "Prefabs/Player/Player_10", "player_10"),
        S(16, 1250, 10.5, 13.0, 0, 204, 0.38, 1, "", "Prefabs/Player/Riding_6", "riding_6"),
        S(17, 1450, 10.75, 13.5, 0, 204, 0.36, 1, "", "Prefabs/Player/Riding_7", "riding_7"),
        S(18, 1650, 11.0, 14.0, 203, 204, 0.4, 1, "", "Prefabs/Player/Riding_8", "riding_8"),
        S(19, 1850, 11.25, 14.5, 203, 205, 0.38, 1, "", "Prefabs/Player/Riding_9", "riding_9"),
        S(20, 2100, 11.5, 15.0, 203, 205, 0.34, 1, "", "Prefabs/Player/Riding_10", "riding_10"),
    ]
    lines = s.split('\n')
    place(lines, commanders, after=10)
    kinds = [
        S(104, 190, 4.6, 6, 0, 206, 0.6, 1.35, "101/102/103/104/105", "Prefabs/Soldier/Infantry_4", "infantry_4"),
        S(105, 240, 4.7, 6, 0, 206, 0.5, 1.45, "101/102/103/104/105", "Prefabs/Soldier/Infantry_5", "infantry_5"),
        S(114, 240, 3.6, 11.5, 0, 5, 1.05, 1.35, "111/112/113/114/115", "Prefabs/Soldier/Cannoneer_4", "cannoneer_4"),
        S(115, 290, 3.7, 12, 0, 207, 1.15, 1.4, "111/112/113/114/115", "Prefabs/Soldier/Cannoneer_5", "cannoneer_5"),
        S(124, 330, 5.1, 2.0, 0, 208, 0.65, 1.5, "121/122/123/124/125", "Prefabs/Soldier/Swordsman_4", "swordsman_4"),
        S(125, 400, 5.2, 2.0, 0, 208, 0.55, 1.6, "121/122/123/124/125", "Prefabs/Soldier/Swordsman_5", "swordsman_5"),
    ]
    place(lines, kinds, after=123)
    return '\n'.join(lines)

def W(id, type, sum, each, dt, d, li, rt, bullet, prefab, sprite):
    return row({"id": id, "type": type, "bulletSum": sum, "eachBulletNum": each, "deflectionType": dt, "deflection": d,
                "launchInterval": li, "kreloadTime": rt, "bulletID": bullet, "prefab": prefab, "sprite": sprite})
def weapons(s):
    rows = [
        W(201, 0, 30, 1, 1, 0, 0.1, 1.0, 201, "Prefabs/Weapon/Rifle_2", "weapon_rifle"),
        W(202, 0, 30, 4, 1, 8, 0.1, 1.0, 202, "Prefabs/Weapon/Shotgun_2", "weapon_shotgun"),
        W(203, 5, 8, 2, 0, 8, 0.3, 2.0, 203, "Prefabs/Weapon/MissilePod", "weapon_soldiermissile"),
        W(204, 1, 10, 2, 1, 1.5, 0.4, 1.5, 204, "Prefabs/Weapon/MountCannon_2", "weapon_mountcannon"),
        W(205, 1, 12, 3, 1, 1.5, 0.4, 1.5, 205, "Prefabs/Weapon/MountCannon_3", "weapon_mountcannon"),
        W(206, 0, 24, 3, 1, 9, 0.1, 1.2, 206, "Prefabs/Weapon/SoldierShotgun", "weapon_shotgun"),
        W(207, 5, 9, 3, 0, 6, 0.3, 2.5, 207, "Prefabs/Weapon/SoldierMissile_2", "weapon_soldiermissile"),
        W(208, 4, 0, 1, 0, 0, 0, 0, 208, "Prefabs/Weapon/GreatSword", "weapon_sword"),
    ]
    lines = s.split('\n')
    place(lines, rows, before=30)
    return '\n'.join(lines)

def B(id, info, lt, type, ei, ea, atk, speed, life, prefab):
    return row({"id": id, "info": info, "launchType": lt, "type": type, "effectInterval": ei, "effectATK": ea,
                "physicalATK": atk, "magicATK": 0, "speed": speed, "lifeTime": life, "prefab": prefab})
def bullets(s):
    rows = [
        B(201, "Commander heavy round", 0, 0, 0, 0, 28, 50, 1.2, "Prefabs/Bullet/Bullet_3"),
        B(202, "Commander buckshot", 0, 0, 0, 0, 18, 45, 0.9, "Prefabs/Bullet/Bullet_3"),
        B(203, "Commander missile", 0, 5, 0.1, 5, 30, 24, 3, "Prefabs/Bullet/Missile_1"),
        B(204, "Mount heavy shell", 1, 1, 0.1, 5, 35, 19, 2.5, "Prefabs/Bullet/Cannon_1"),
        B(205, "Mount siege shell", 1, 1, 0.1, 6, 40, 20, 2.5, "Prefabs/Bullet/Cannon_1"),
        B(206, "Soldier buckshot", 0, 0, 0, 0, 8, 38, 0.6, "Prefabs/Bullet/Bullet_1"),
        B(207, "Heavy missile", 0, 5, 0.1, 6, 75, 22, 3, "Prefabs/Bullet/Missile_1"),
        B(208, "Great blade: hits at once, no projectile", 2, 4, 0, 0, 45, 0, 0, ""),
    ]
    lines = s.split('\n')
    place(lines, rows, before=30)
    return '\n'.join(lines)

def generate_tables():
    edit('SoldierConfig.json', soldiers)
    edit('WeaponConfig.json', weapons)
    edit('BulletConfig.json', bullets)

    levels = [  # level, unlockLevel, goldType, price, foot, riding
        # paid in the second gold kind from the first level on: the start pile's Gold_2 buys the first
        (1, 1, 2, 5, 1, 6), (2, 2, 2, 8, 2, 7), (3, 3, 2, 12, 3, 8), (4, 5, 2, 16, 4, 9), (5, 7, 2, 22, 5, 10),
        (6, 10, 2, 28, 11, 16), (7, 13, 2, 35, 12, 17), (8, 17, 2, 42, 13, 18), (9, 21, 2, 50, 14, 19), (10, 24, 2, 60, 15, 20)]
    out = ['{', '  "levelDatas": [']
    for n, (lv, ul, gt, price, foot, ride) in enumerate(levels):
        out.append(row({"level": lv, "unlockLevel": ul, "unlockGoldType": gt, "unlockGold": price, "soldierID": foot, "ridingID": ride,
                        "prefab": "Prefabs/Player/Player_%d" % lv, "sprite": "player_%d" % lv}) + (',' if n + 1 < len(levels) else ''))
    out += ['  ]', '}', '']
    A.write(C + 'PlayerLevelConfig.json', '\n'.join(out))


def generate_templates():
    WD = P + '/Weapon/'
    dump(WD + 'Rifle_2.json', weapon("Rifle_2", 201, "Prefabs/Effect/Muzzle_1", 0.3, [
        node("Barrel", [0, 0, 0.48], [0.14, 0.14, 0.96], mesh("Box", "#1E2A44", "Gun")),
        node("Stripe", [0, 0.075, 0.45], [0.06, 0.02, 0.7], mesh("Box", "#FFD23F")),
        node("Scope", [0, 0.13, 0.35], [0.08, 0.08, 0.3], mesh("Cylinder", "#2B2F36"), rot=[90, 0, 0]),
        node("Stock", [0, -0.05, 0.02], [0.13, 0.18, 0.32], mesh("Box", "#3A2A1E"))], 1.0))
    dump(WD + 'Shotgun_2.json', weapon("Shotgun_2", 202, "Prefabs/Effect/Muzzle_1", 0.3, [
        node("BarrelL", [-0.06, 0, 0.48], [0.12, 0.12, 0.96], mesh("Box", "#2E3440", "Gun")),
        node("BarrelR", [0.06, 0, 0.48], [0.12, 0.12, 0.96], mesh("Box", "#2E3440")),
        node("Band", [0, 0, 0.7], [0.28, 0.15, 0.06], mesh("Box", "#FFB020")),
        node("Pump", [0, -0.09, 0.5], [0.2, 0.1, 0.32], mesh("Box", "#6A4A2A"))], 1.0))
    dump(WD + 'MissilePod.json', weapon("MissilePod", 203, "Prefabs/Effect/Muzzle_Cannon", 0.5, [
        node("Pod", [0, 0, 0.3], [0.36, 0.3, 0.6], mesh("Box", "#3A4660", "Gun")),
        node("TipL", [-0.09, 0, 0.64], [0.13, 0.16, 0.13], mesh("Cone", "#D64545"), rot=[90, 0, 0]),
        node("TipR", [0.09, 0, 0.64], [0.13, 0.16, 0.13], mesh("Cone", "#D64545"), rot=[90, 0, 0]),
        node("Stripe", [0, 0.16, 0.3], [0.3, 0.03, 0.5], mesh("Box", "#FFD23F"))], 0.75))
    def mount_cannon(name, wid, barrels, color, trim):
        parts = []
        xs = {1: [0], 2: [-0.13, 0.13], 3: [-0.2, 0, 0.2]}[barrels]
        for i, x in enumerate(xs):
            parts.append(node("Barrel%d" % i, [x, 0, 0.65], [0.2, 0.62, 0.2], mesh("Cylinder", color, "Gun" if i == 0 else None), rot=[90, 0, 0]))
        parts.append(node("Mantlet", [0, 0, 0.12], [0.18 + 0.2 * barrels, 0.3, 0.26], mesh("Box", trim)))
        return weapon(name, wid, "Prefabs/Effect/Muzzle_Cannon", 0.5, parts, 1.3)
    dump(WD + 'MountCannon_2.json', mount_cannon("MountCannon_2", 204, 2, "#2E3A59", "#D9D9D9"))
    dump(WD + 'MountCannon_3.json', mount_cannon("MountCannon_3", 205, 3, "#1E2640", "#FFD23F"))
    dump(WD + 'SoldierShotgun.json', weapon("SoldierShotgun", 206, "Prefabs/Effect/Muzzle_1", 0.3, [
        node("Barrel", [0, 0, 0.42], [0.16, 0.16, 0.84], mesh("Box", "#3A3F48", "Gun")),
        node("Pump", [0, -0.08, 0.45], [0.14, 0.09, 0.28], mesh("Box", "#8A6A4A"))], 0.88))
    dump(WD + 'SoldierMissile_2.json', weapon("SoldierMissile_2", 207, "Prefabs/Effect/Muzzle_Cannon", 0.5, [
        node("Tube", [0, 0, 0.45], [0.34, 0.58, 0.34], mesh("Cylinder", "#3E4A5A", "Gun"), rot=[90, 0, 0]),
        node("Ring", [0, 0, 0.9], [0.4, 0.06, 0.4], mesh("Cylinder", "#FFD23F"), rot=[90, 0, 0]),
        node("Rocket", [0, 0, 1.05], [0.26, 0.26, 0.26], mesh("Cone", "#D64545"), rot=[90, 0, 0])], 1.1,
        show=False, weapon_obj="@Model/Rocket"))
    dump(WD + 'GreatSword.json', weapon("GreatSword", 208, None, 0.2, [
        node("Blade", [0, 0.05, 0.62], [0.12, 0.05, 1.05], mesh("Box", "#E6ECF5", "Gun")),
        node("Edge", [0, 0.08, 0.62], [0.04, 0.02, 1.0], mesh("Box", "#9FE8FF")),
        node("Guard", [0, 0.05, 0.1], [0.42, 0.08, 0.08], mesh("Box", "#FFD23F"))], 1.15))

    # ---------------------------------------------------------------- soldiers, tiers 4 and 5
    SD = P + '/Soldier/'
    def soldier(line, tier, sid, weapon_tpl, body, arm, leg, helmet, extras):
        t = load(SD + '%s_3.json' % line)
        t["name"] = "%s_%d" % (line, tier)
        grow_humanoid(t, 1.1, 1.1 + 0.05 * (tier - 3))
        f = 1.1 + 0.05 * (tier - 3)
        t["components"][3]["soldierID"] = sid
        t["components"][3]["goldNum"] = 1
        model = child(t, "Model")
        set_color(child(model, "Body"), body)
        for a in ("ArmL", "ArmR"): set_color(child(model, a), arm)
        for l in ("LegL", "LegR"): set_color(child(model, l), leg)
        set_color(child(child(model, "Head"), "Helmet"), helmet)
        for e in extras(f): model["children"].append(e)
        for c in t["children"]:
            if c.get("name") == "RightWeapon": c["template"] = weapon_tpl
        dump(SD + t["name"] + '.json', t)

    def pauldrons(color):
        return lambda f: [node("PauldronL", [-0.5 * f, 1.42 * f, 0], 0.26 * f, mesh("Sphere", color)),
                          node("PauldronR", [0.5 * f, 1.42 * f, 0], 0.26 * f, mesh("Sphere", color))]
    def plumed(color, plume):
        return lambda f: pauldrons(color)(f) + [node("Plume", [0, 2.1 * f, -0.05 * f], [0.08 * f, 0.3 * f, 0.28 * f], mesh("Box", plume))]

    soldier("Infantry", 4, 104, "Prefabs/Weapon/SoldierShotgun", "#2F6FD8", "#2A5FB8", "#22304A", "#C0C8D8", pauldrons("#C0C8D8"))
    soldier("Infantry", 5, 105, "Prefabs/Weapon/SoldierShotgun", "#2458C8", "#1F4CA8", "#1C2842", "#FFD23F", plumed("#FFD23F", "#E04848"))
    soldier("Cannoneer", 4, 114, "Prefabs/Weapon/SoldierMissile", "#2488A8", "#1F7896", "#20343E", "#C0C8D8", pauldrons("#C0C8D8"))
    soldier("Cannoneer", 5, 115, "Prefabs/Weapon/SoldierMissile_2", "#1C7498", "#186484", "#1A2C36", "#FFD23F", plumed("#FFD23F", "#E04848"))
    soldier("Swordsman", 4, 124, "Prefabs/Weapon/GreatSword", "#4452CC", "#3A46B0", "#262A4A", "#C0C8D8", pauldrons("#C0C8D8"))
    soldier("Swordsman", 5, 125, "Prefabs/Weapon/GreatSword", "#3840C0", "#3038A4", "#202442", "#FFD23F", plumed("#FFD23F", "#E04848"))

    # ---------------------------------------------------------------- commander on foot, levels 6-10
    PL = P + '/Player/'
    FOOT = {  # level: id, body, arm, leg, helmet/trim, cape, left weapon, right weapon
        6: (11, "#4A5AE8", "#3C4CC8", "#1E2440", "#FFE27A", "#6A2AA8", "Prefabs/Weapon/Rifle_2", "Prefabs/Weapon/Shotgun"),
        7: (12, "#5A4AE0", "#4A3CC4", "#1C2038", "#FFE27A", "#7A2098", "Prefabs/Weapon/Rifle_2", "Prefabs/Weapon/Shotgun_2"),
        8: (13, "#6A40D8", "#5834BC", "#1A1C34", "#F0F0F4", "#8A1A80", "Prefabs/Weapon/MissilePod", "Prefabs/Weapon/Shotgun_2"),
        9: (14, "#7A36CC", "#662CB0", "#181830", "#F0F0F4", "#A01A60", "Prefabs/Weapon/MissilePod", "Prefabs/Weapon/Shotgun_2"),
        10: (15, "#8A2CC0", "#7424A4", "#16142C", "#FFD23F", "#B81A40", "Prefabs/Weapon/MissilePod", "Prefabs/Weapon/Shotgun_2"),
    }
    def foot_extras(L, f, trim):
        e = [node("PauldronR", [0.62 * f, 1.63 * f, 0], 0.27 * f, mesh("Sphere", trim))]
        if L >= 7: e.append(node("Plume", [0, 2.32 * f, -0.04 * f], [0.08 * f, 0.34 * f, 0.34 * f], mesh("Box", "#E04848")))
        if L >= 8: e.append(node("ChestPlate", [0, 1.12 * f, 0.26 * f], [0.46 * f, 0.34 * f, 0.06 * f], mesh("Box", trim)))
        if L >= 9: e.append(node("Belt", [0, 0.9 * f, 0], [0.66 * f, 0.1 * f, 0.5 * f], mesh("Box", "#FFD23F")))
        if L >= 10:
            for i, x in enumerate((-0.14, 0, 0.14)):
                e.append(node("Crown%d" % i, [x * f, 2.3 * f, 0.02 * f], [0.07 * f, 0.2 * f, 0.07 * f], mesh("Cone", "#FFD23F")))
        return e

    for L, (sid, body, arm, leg, trim, cape, lw, rw) in FOOT.items():
        t = load(PL + 'Player_5.json')
        t["name"] = "Player_%d" % L
        f5, f = 1 + 4 / 24, 1 + (L - 1) / 24
        grow_humanoid(t, f5, f)
        pl = t["components"][3]
        pl["soldierID"] = sid
        pl["recover"] = 5 + (L - 1)
        model = child(t, "Model")
        set_color(child(model, "Body"), body)
        for a in ("ArmL", "ArmR"): set_color(child(model, a), arm)
        for l in ("LegL", "LegR"): set_color(child(model, l), leg)
        set_color(child(child(model, "Head"), "Helmet"), trim)
        set_color(child(model, "Cape"), cape)
        set_color(child(model, "Pauldron"), trim)
        # The backpack stays last: the stack is laid out from it.
        bp = model["children"].pop()
        model["children"] += foot_extras(L, f, trim)
        model["children"].append(bp)
        for c in t["children"]:
            if c.get("name") == "LeftWeapon": c["template"] = lw
            if c.get("name") == "RightWeapon": c["template"] = rw
        dump(PL + t["name"] + '.json', t)

    # ---------------------------------------------------------------- commander mounted, levels 6-10
    RIDE = {  # level: id, beast, beast dark, barding, trim, rider body, rider arm, cape, cannon, left weapon
        6: (16, "#9A9AA6", "#6A6A76", "#4A52F0", "#FFE27A", "#4A5AE8", "#3C4CC8", "#6A2AA8", "Prefabs/Weapon/MountCannon_2", None),
        7: (17, "#3A3A44", "#24242C", "#5A4AE0", "#FFE27A", "#5A4AE0", "#4A3CC4", "#7A2098", "Prefabs/Weapon/MountCannon_2", None),
        8: (18, "#E8E8EE", "#B8B8C4", "#6A40D8", "#F0F0F4", "#6A40D8", "#5834BC", "#8A1A80", "Prefabs/Weapon/MountCannon_2", "Prefabs/Weapon/MissilePod"),
        9: (19, "#C8A040", "#8A6A24", "#7A36CC", "#F0F0F4", "#7A36CC", "#662CB0", "#A01A60", "Prefabs/Weapon/MountCannon_3", "Prefabs/Weapon/MissilePod"),
        10: (20, "#2A1A1E", "#140C10", "#8A2CC0", "#FFD23F", "#8A2CC0", "#7424A4", "#B81A40", "Prefabs/Weapon/MountCannon_3", "Prefabs/Weapon/MissilePod"),
    }
    for L, (sid, beast, dark, barding, trim, rbody, rarm, cape, cannon, lw) in RIDE.items():
        t = load(PL + 'Riding_5.json')
        t["name"] = "Riding_%d" % L
        f = 1 + 0.04 * (L - 1)
        k = f / 1.16
        col = t["components"][1]
        col["radius"] = r3(0.9 * f); col["height"] = r3(3.4 * f); col["center"] = [0, r3(1.7 * f), 0]
        pl = t["components"][3]
        pl["soldierID"] = sid
        pl["recover"] = 5 + (L - 1)
        model = child(t, "Model")
        model["scale"] = r3(f)
        for n in ("Torso", "Neck", "BeastHead"): set_color(child(model, n), beast)
        for n in ("LegFL", "LegFR", "LegBL", "LegBR", "EarL", "EarR", "Tail"): set_color(child(model, n), dark)
        set_color(child(model, "Barding"), barding)
        for n in ("Armour", "Pennant"): set_color(child(model, n), trim)
        set_color(child(child(model, "Head"), "Helmet"), trim)
        set_color(child(model, "Rider"), rbody)
        for n in ("ArmL", "ArmR"): set_color(child(model, n), rarm)
        set_color(child(model, "Cape"), cape)
        bp = model["children"].pop()
        extra = [node("ChestGuard", [0, 1.3, 0.9], [0.8, 0.5, 0.1], mesh("Box", trim)),
                 node("HornL", [-0.2, 2.3, 1.55], [0.1, 0.34, 0.1], mesh("Cone", "#EDE3CF"), rot=[30, 0, -20]),
                 node("HornR", [0.2, 2.3, 1.55], [0.1, 0.34, 0.1], mesh("Cone", "#EDE3CF"), rot=[30, 0, 20])]
        if L >= 8:
            extra.append(node("FlankL", [-0.56, 1.15, 0], [0.05, 0.42, 1.3], mesh("Box", barding)))
            extra.append(node("FlankR", [0.56, 1.15, 0], [0.05, 0.42, 1.3], mesh("Box", barding)))
        if L >= 9:
            extra.append(node("Crest", [0, 2.45, 1.0], [0.08, 0.3, 0.7], mesh("Box", "#E04848")))
        if L >= 10:
            for i, x in enumerate((-0.12, 0, 0.12)):
                extra.append(node("Crown%d" % i, [x, 3.12, -0.06], [0.06, 0.18, 0.06], mesh("Cone", "#FFD23F")))
        model["children"] += extra
        model["children"].append(bp)
        hp = child(t, "HP"); hp["position"] = [0, r3(3.95 * f), 0]
        kids = []
        for c in t["children"]:
            if c.get("name") == "RightWeapon":
                c["template"] = cannon
                c["position"] = [r3(0.62 * f), r3(1.95 * f), r3(0.62 * f)]
            kids.append(c)
        if lw:
            kids.append({"template": lw, "name": "LeftWeapon", "position": [r3(-0.62 * f), r3(1.95 * f), r3(0.62 * f)]})
            pl["m_LeftWeapon_Obj"] = "@LeftWeapon"
            pl["m_LeftLaunchPos_Tra"] = "@LeftWeapon/Muzzle"
            # keep field order readable: right weapon fields stay last
            for key in ("m_RightWeapon_Obj", "m_RightLaunchPos_Tra"):
                pl[key] = pl.pop(key)
        t["children"] = kids
        dump(PL + t["name"] + '.json', t)

    # ---------------------------------------------------------------- portraits
    SP = 'Sprites/'
    def portrait(name, fill, body, text, outline="#FFD23F"):
        s = {"layers": [
            {"shape": "circle", "center": [50, 50], "radius": 46, "fill": fill, "outline": outline, "outlineWidth": 5},
            {"shape": "rect", "center": [50, 70], "size": [40, 30], "fill": body},
            {"shape": "circle", "center": [50, 40], "radius": 15, "fill": "#F1C8A0"},
            {"shape": "rect", "center": [50, 29], "size": [32, 9], "fill": body},
            {"shape": "glyph", "text": text, "center": [78, 80], "fontSize": 26, "fill": "#FFFFFF"}]}
        A.write(SP + name + '.json', json.dumps(s, indent=2) + '\n')
    for L, v in FOOT.items(): portrait("player_%d" % L, v[1], v[3], str(L))
    for L, v in RIDE.items(): portrait("riding_%d" % L, v[6], "#1E1E24", str(L))
    for line, base in (("infantry", "#2F6FD8"), ("cannoneer", "#2488A8"), ("swordsman", "#4452CC")):
        for tier in (4, 5):
            portrait("%s_%d" % (line, tier), base, "#22304A", str(tier), "#C0C8D8" if tier == 4 else "#FFD23F")


def main():
    global A
    A = Assets(parse_args(__doc__.split('\n')[0]))
    generate_templates()
    generate_tables()
    A.finish('player_side')


if __name__ == '__main__':
    main()
