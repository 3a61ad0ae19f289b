#!/usr/bin/env python3
"""The four base scenes, assets/Scenes/GameScene_0..3.json: ground, walls, decor and the base items'
layout of each theme.

The base items themselves (their components and overrides) are read from the SceneTra of
GameScene_1.json, the first level's base, which keeps its items as they are; the other three scenes
place copies of them by LAYOUTS. The third barracks and its grid are made here in every scene.

    python3 tools/content/base_scenes.py            # all four
    python3 tools/content/base_scenes.py 0 2        # some of them
"""
import copy
import json
import math
import os
import random

import sys
sys.dont_write_bytecode = True  # keep the checkout free of __pycache__

from contentlib import Assets, parse_args

HERE = os.path.dirname(os.path.abspath(__file__))
SCENE_ROOTS = ["Ground", "Walls", "Decor", "SceneTra"]
THIRD_BARRACKS = ("SoldierPos_3", "Barracks_3")
# filled by load_inputs()
SRC_ITEMS = []          # the first level's base items, in scene order, without the third barracks
ZONE_ITEMS = {}
MEADOW_DECOR = []       # the first level's hand-placed pines and rocks
SOLDIER_SPRITES = {}


def load_inputs(A):
    scene = A.json("Scenes/GameScene_1.json")
    names = [o.get("name") for o in scene]
    if names != SCENE_ROOTS:
        # anything else at the top would be lost on the next run: stop rather than drop it
        raise SystemExit("assets/Scenes/GameScene_1.json: expected top-level objects %s, found %s"
                         % (SCENE_ROOTS, names))
    SRC_ITEMS[:] = [o for o in scene[3]["children"] if o["name"] not in THIRD_BARRACKS]
    ZONE_ITEMS.clear()
    for o in SRC_ITEMS:
        ZONE_ITEMS[o["name"]] = o
    with open(os.path.join(HERE, "meadow_decor.json"), encoding="utf-8") as f:
        MEADOW_DECOR[:] = json.load(f)
    SOLDIER_SPRITES.clear()
    SOLDIER_SPRITES.update({r["id"]: r["sprite"] for r in A.json("Config/SoldierConfig.json")["soldiers"]})

def mesh(prim, color, shadow=None):
    c = {"type": "MeshRenderer", "primitive": prim, "color": color}
    if shadow:
        c["castShadow"] = True; c["shadowRadius"] = shadow
    return c

def obj(name, pos, scale, prim, color, shadow=None, children=None, rot=None):
    o = {"name": name, "position": [round(v, 3) for v in pos], "scale": [round(v, 3) for v in scale]}
    if rot: o["rotation"] = rot
    o["components"] = [mesh(prim, color, shadow)]
    if children: o["children"] = children
    return o

def flat(name, x, z, w, d, color, y=0.005, rot=None):
    # thin, so the ground layers stack a few millimetres apart and stay under the items' ground marks
    return obj(name, [x, y, z], [w, 0.002, d], "Box", color, rot=rot)

SOUTH = -20.0   # the base yard reaches further south than before to fit the third barracks
NORTH = 175.0

def ground_and_walls(theme):
    half = theme["halfWidth"]
    mid = (NORTH + SOUTH) / 2; length = NORTH - SOUTH
    ground = {"name": "Ground", "layer": "Plane", "position": [0, -0.5, mid], "scale": [2 * half, 1, length],
              "components": [{"type": "BoxCollider"}, mesh("Box", theme["ground"])]}
    wc = theme["wall"]
    def wall(n, pos, scale):
        return {"name": n, "layer": "Wall", "position": pos, "scale": scale,
                "components": [{"type": "BoxCollider"}, mesh("Box", wc)]}
    walls = {"name": "Walls", "children": [
        wall("North", [0, 1, NORTH], [2 * half + 1, 2, 1]),
        wall("South", [0, 1, SOUTH], [2 * half + 1, 2, 1]),
        wall("East", [half, 1, mid], [1, 2, length]),
        wall("West", [-half, 1, mid], [1, 2, length])]}
    return ground, walls

# ---------------------------------------------------------------- decor pieces
def tree(name, x, z, s, leaf, trunk="#6B4A2A", snow=None):
    kids = [obj("Trunk", [0, -0.8, 0], [0.2, 0.4, 0.2], "Cylinder", trunk)]
    if snow: kids.append(obj("Snow", [0, 0.35, 0], [0.55, 0.35, 0.55], "Cone", snow))
    return obj(name, [x, 1.6 * s, z], [1.6 * s] * 3, "Cone", leaf, 1.0 * s, kids)

def round_tree(name, x, z, s, leaf, trunk="#6B4A2A"):
    kids = [obj("Trunk", [0, -0.75, 0], [0.18, 0.5, 0.18], "Cylinder", trunk)]
    return obj(name, [x, 1.9 * s, z], [1.7 * s] * 3, "Sphere", leaf, 1.1 * s, kids)

def cactus(name, x, z, s):
    g = "#5E9A3E"
    kids = [obj("ArmL", [-0.55, 0.1, 0], [0.35, 0.45, 0.35], "Capsule", g),
            obj("ArmR", [0.55, 0.25, 0], [0.35, 0.35, 0.35], "Capsule", g)]
    return obj(name, [x, 1.0 * s, z], [0.55 * s, 1.0 * s, 0.55 * s], "Capsule", g, 0.5 * s, kids)

def rock(name, x, z, s, color):
    return obj(name, [x, 0.3 * s, z], [1.4 * s, 0.7 * s, 1.1 * s], "Sphere", color, 0.8 * s)

def crates(name, x, z, color="#A9793F"):
    kids = [obj("Top", [0.2, 0.95, 0.1], [0.9, 0.9, 0.9], "Box", color)]
    return obj(name, [x, 0.45, z], [1.0, 0.9, 1.0], "Box", color, 0.8, kids)

def sandbags(name, x, z, length, along_x=True, color="#B8A57A"):
    sc = [length, 0.6, 0.7] if along_x else [0.7, 0.6, length]
    return obj(name, [x, 0.3, z], sc, "Box", color, None)

def fence(name, x0, z0, x1, z1, color):
    n = max(2, int(math.hypot(x1 - x0, z1 - z0) / 1.6) + 1)
    kids = []
    for i in range(n):
        t = i / (n - 1)
        kids.append(obj("Post_%d" % i, [x0 + (x1 - x0) * t, 0.5, z0 + (z1 - z0) * t], [0.16, 0.5, 0.16], "Cylinder", color))
    ang = math.degrees(math.atan2(x1 - x0, z1 - z0))
    rail = obj("Rail", [(x0 + x1) / 2, 0.75, (z0 + z1) / 2], [0.08, 0.1, math.hypot(x1 - x0, z1 - z0)], "Box", color,
               rot=[0, round(ang, 2), 0])
    return {"name": name, "children": kids + [rail]}

def bush(name, x, z, s, color):
    return obj(name, [x, 0.45 * s, z], [1.4 * s, 0.9 * s, 1.2 * s], "Sphere", color, 0.8 * s)

def snowman(name, x, z):
    kids = [obj("Head", [0, 0.95, 0], [0.62, 0.62, 0.62], "Sphere", "#F7FAFC"),
            obj("Nose", [0, 0.95, -0.4], [0.1, 0.1, 0.3], "Cone", "#E8782A", rot=[-90, 0, 0]),
            obj("Hat", [0, 1.32, 0], [0.4, 0.2, 0.4], "Cylinder", "#2A2A30")]
    return obj(name, [x, 0.55, z], [1.1, 1.1, 1.1], "Sphere", "#F7FAFC", 0.7, kids)

def lamp(name, x, z, color):
    return obj(name, [x, 1.1, z], [0.12, 1.1, 0.12], "Cylinder", "#5A5A5A", None,
               [obj("Light", [0, 1.05, 0], [2.6, 0.22, 2.6], "Sphere", color)])

def flagpole(name, x, z, color):
    return obj(name, [x, 1.6, z], [0.1, 1.6, 0.1], "Cylinder", "#D9D9D9", None,
               [obj("Flag", [4.2, 0.75, 0], [7.0, 0.3, 0.4], "Box", color)])

# ---------------------------------------------------------------- base items

def recruit_signs(barracks):
    """The sign over each level's pay zone shows the soldier that level recruits."""
    comp = next(c for c in barracks["components"] if c.get("type") == "MM_CreateSoldier")
    ov = barracks.setdefault("overrides", {})
    for i, sid in enumerate(comp["createSoldierIDs"]):
        ov["Zone_%d/Recruit/Image#UiImage" % i] = {"sprite": SOLDIER_SPRITES[sid]}
    return barracks

# The campaign's schedule: the game level (and commander level) from which each base item is
# offered, so a new thing arrives every level or two and each stays in use for most of the
# campaign. Every scene gets the same schedule, applied over the items' own values.
SCHEDULE = {
    "Barracks_1": {"MM_CreateSoldier": {"unlockLevels": [1, 2, 3], "unlockPlayerLevels": [1, 1, 1],
                                        "unlockGolds": [10, 20, 40]}},
    "SoldierPos_1": {"MM_SoldierPos_Manager": {"unlockGameLevelList": [1, 1, 2], "unlockPlayerLevelList": [1, 1, 1]}},
    "Barracks_2": {"MM_CreateSoldier": {"unlockLevels": [2, 3, 4], "unlockPlayerLevels": [1, 1, 2],
                                        "unlockGolds": [15, 30, 50]}},
    "SoldierPos_2": {"MM_SoldierPos_Manager": {"unlockGameLevelList": [2, 3, 8], "unlockPlayerLevelList": [1, 1, 1]}},
    "ChangeGold": {"MM_ChangeGold": {"unlockLevel": 3, "unlockPlayerLevel": 2}},
    "Riding": {"MM_Riding": {"unlockLevel": 3, "unlockPlayerLevel": 2, "unlockGold": 15}},
    "UpgradeSoldier": {"MM_UpgradeSoldier": {"unlockLevels": [4, 6, 11, 18], "unlockPlayerLevels": [2, 3, 5, 7],
                                             "unlockGolds": [15, 30, 50, 80]}},
    "Barracks_3": {"MM_CreateSoldier": {"unlockLevels": [5, 9, 15], "unlockPlayerLevels": [2, 3, 4],
                                        "unlockGolds": [45, 80, 120]}},
    "SoldierPos_3": {"MM_SoldierPos_Manager": {"unlockGameLevelList": [5, 9, 15], "unlockPlayerLevelList": [1, 2, 3]}},
    "ADsDrawGold": {"MM_ADsDrawGold": {"unlockLevel": 5, "unlockPlayerLevel": 1}},
    "SupportWeapon": {"MM_SupportWeapon": {"unlockLevels": [6, 13, 22], "unlockPlayerLevels": [3, 5, 7],
                                           "unlockGolds": [15, 40, 60]}},
    "Nbomb": {"MM_Nbomb": {"unlockLevel": 7, "unlockPlayerLevel": 3}},
}

def scheduled(o):
    """The item with its schedule written over its own values (its component, or a new override)."""
    for ctype, fields in SCHEDULE.get(o["name"], {}).items():
        comps = o.setdefault("components", [])
        comp = next((c for c in comps if c.get("type") == ctype), None)
        if comp is None:
            comp = {"type": ctype}
            comps.append(comp)
        comp.update(copy.deepcopy(fields))
    return o

def item(name, pos, extra=None):
    if name not in ZONE_ITEMS:
        raise SystemExit("assets/Scenes/GameScene_1.json: SceneTra has no base item named %s to copy" % name)
    o = copy.deepcopy(ZONE_ITEMS[name])
    o["position"] = [pos[0], 0, pos[1]]
    if extra: o.update(extra)
    return o

BARRACKS_3_ROOF = "#8E4FD6"

def third_barracks(bpos, ppos):
    grid = {"template": "Prefabs/Base/SoldierPos_Manager", "name": "SoldierPos_3", "position": [ppos[0], 0, ppos[1]],
            "components": [{"type": "MM_SoldierPos_Manager", "itemID": 2, "itemName": "SoldierPos_Manager_3",
                            "unlockPlayerLevelList": [1, 2, 3], "unlockGameLevelList": [5, 9, 15],
                            "unlockPosTraList": ["0/1/2", "3/4/5", "6/7/8"]}],
            "overrides": {}}
    for i in range(9):
        grid["overrides"]["Pos_%d#MM_SoldierPosItem" % i] = ({"isStartUnlock": True} if i < 3 else
                                                            {"unlockGold": 12 if i < 6 else 18})
    b = {"template": "Prefabs/Base/Barracks", "name": "Barracks_3", "position": [bpos[0], 0, bpos[1]],
         "components": [{"type": "MM_CreateSoldier", "itemID": 3, "itemName": "CreateSoldier_3", "isStartShow": False,
                         "m_SoldierPosManager_Tra": "@SceneTra/SoldierPos_3",
                         "unlockLevels": [5, 9, 15], "unlockPlayerLevels": [2, 3, 4],
                         "unlockGolds": [45, 80, 120], "createSoldierIDs": [121, 122, 123], "createInterval": 4.5,
                         "m_Upgrade_Obj": "@SceneTra/UpgradeSoldier"}],
         "overrides": {"Model_%d/Roof#MeshRenderer" % i: {"color": BARRACKS_3_ROOF} for i in range(3)}}
    recruit_signs(b)
    return grid, b

def base_items(L):
    out = []
    for n in ["SoldierPos_1", "SoldierPos_2"]:
        out.append(item(n, L[n]))
    g3, b3 = third_barracks(L["Barracks_3"], L["SoldierPos_3"])
    out.append(g3)
    for n in ["Barracks_1", "Barracks_2"]:
        out.append(item(n, L[n]))
    out.append(b3)
    for o in out:
        if o["name"].startswith("Barracks"): recruit_signs(o)
    for n in ["StartGold", "ChangeGold", "StartAttack", "Nbomb", "UpgradeSoldier", "UpgradePlayerLevel",
              "SupportWeapon", "Riding", "ADsDrawGold"]:
        out.append(item(n, L[n]))
    return [scheduled(o) for o in out]

# ---------------------------------------------------------------- output in the house style
def dump(scene):
    lines = ["["]
    for ti, top in enumerate(scene):
        comma = "," if ti < len(scene) - 1 else ""
        if "children" in top and top["name"] in ("Decor", "SceneTra", "Walls"):
            head = {k: v for k, v in top.items() if k != "children"}
            h = json.dumps(head)[1:-1]
            lines.append("  {" + h + ", \"children\": [")
            kids = top["children"]
            for ci, c in enumerate(kids):
                lines.append("    " + json.dumps(c) + ("," if ci < len(kids) - 1 else ""))
            lines.append("  ]}" + comma)
        else:
            lines.append("  " + json.dumps(top) + comma)
    lines.append("]")
    return "\n".join(lines) + "\n"



LAYOUTS = {
 0: {"SoldierPos_1": (3.5, -2), "SoldierPos_2": (-8.5, -1.5), "SoldierPos_3": (-9, -11),
     "Barracks_1": (4.5, 6.5), "Barracks_2": (-8.5, 7.5), "Barracks_3": (-2.5, -8.5),
     "StartGold": (0, 2.0), "ChangeGold": (-3.5, 4.5), "StartAttack": (0, 11),
     "Nbomb": (10, -6), "UpgradeSoldier": (11.5, 3), "UpgradePlayerLevel": (11.5, 9.5),
     "SupportWeapon": (-12.5, 1), "Riding": (5, -9), "ADsDrawGold": (-4.5, -4.5)},
 1: {"SoldierPos_3": (3.5, -10.5), "Barracks_3": (10.5, -8.5)},
 2: {"SoldierPos_1": (-5, 1.5), "SoldierPos_2": (5, 1.5), "SoldierPos_3": (11.5, 1.5),
     "Barracks_1": (-5, 8), "Barracks_2": (5, 8), "Barracks_3": (11.5, 8),
     "StartGold": (0, 1.5), "ChangeGold": (-4, -5), "StartAttack": (0, 12.5),
     "Nbomb": (-11.5, -13), "UpgradeSoldier": (-10, -6), "UpgradePlayerLevel": (-12, 7),
     "SupportWeapon": (12, -9), "Riding": (0, -12), "ADsDrawGold": (4, -5.5)},
 3: {"SoldierPos_1": (-11, 9), "SoldierPos_2": (-11.5, 0), "SoldierPos_3": (-11.5, -9),
     "Barracks_1": (-5.5, 9), "Barracks_2": (-6, 0), "Barracks_3": (-6, -9),
     "StartGold": (0, 2), "ChangeGold": (3.5, 6), "StartAttack": (0, 12),
     "Nbomb": (5, -11), "UpgradeSoldier": (9, 5), "UpgradePlayerLevel": (12.5, 10),
     "SupportWeapon": (11.5, -4), "Riding": (12, -12), "ADsDrawGold": (4, -4.5)},
}
THEMES = {
 0: {"halfWidth": 16, "ground": "#D9C27E", "wall": "#B08A5C", "road": "#EAD9A6", "yard": "#CDB06A", "path": "#B8965C"},
 1: {"halfWidth": 16, "ground": "#A8C878", "wall": "#9A8A74", "road": "#D8C48E", "yard": "#9DBE6C", "path": "#C9B27E"},
 2: {"halfWidth": 17, "ground": "#B9C9D6", "wall": "#7D8C9C", "road": "#B3C1CD", "yard": "#DCE5EC", "path": "#9DB0C0"},
 3: {"halfWidth": 16, "ground": "#B09A5E", "wall": "#6E5B45", "road": "#C8A878", "yard": "#A48F55", "path": "#7E6642"},
}

def layout_of(n):
    if n == 1:
        L = {o["name"]: (o["position"][0], o["position"][2]) for o in SRC_ITEMS}
        L.update(LAYOUTS[1])
        return L
    return LAYOUTS[n]

def paths(n, L, th):
    """Walkways from the start pile to what it pays for, so the first steps read from the ground."""
    c = th["path"]
    out = []
    def seg(name, a, b, w=1.4):
        (x0, z0), (x1, z1) = a, b
        if abs(x1 - x0) > abs(z1 - z0):
            out.append(flat(name + "_X", (x0 + x1) / 2, z0, abs(x1 - x0) + w, w, c, 0.008))
            if abs(z1 - z0) > 0.01: out.append(flat(name + "_Z", x1, (z0 + z1) / 2, w, abs(z1 - z0) + w, c, 0.008))
        else:
            out.append(flat(name + "_Z", x0, (z0 + z1) / 2, w, abs(z1 - z0) + w, c, 0.008))
            if abs(x1 - x0) > 0.01: out.append(flat(name + "_X", (x0 + x1) / 2, z1, abs(x1 - x0) + w, w, c, 0.008))
    start = L["StartGold"]
    seg("Path_Attack", start, L["StartAttack"])
    for i in (1, 2, 3):
        bx, bz = L["Barracks_%d" % i]
        seg("Path_Barracks_%d" % i, start, (bx, bz - 3.6))
    seg("Path_Upgrade", start, L["UpgradeSoldier"])
    seg("Path_Gunship", start, L["SupportWeapon"])
    return out

def decor(n, L, th):
    rnd = random.Random(100 + n)
    d = [flat("Road", {0: -2.0, 1: 0.0, 2: 0.0, 3: 2.0}[n], 52, 5, 70, th["road"]),
         flat("BaseLine", 0, 15, 2 * th["halfWidth"] - 2, 0.4, th["wall"]),
         flat("Yard", 0, (15 + SOUTH) / 2 - 0.25, 2 * th["halfWidth"] - 2, 15 - SOUTH - 1.5, th["yard"], 0.002)]
    # the walk between two enemy bases crosses this stretch of road: keep it clear and marked
    d.append(flat("PassWalk", 0, 40, 4.4, 14, th["path"], 0.010))
    d += paths(n, L, th)
    # a dark plaza under the start pile, so its gold ring stands out from the paths that meet there
    sx, sz = L["StartGold"]
    d.append(obj("Plaza", [sx, 0.012, sz], [2.6, 0.002, 2.6], "Cylinder", th["wall"]))
    hw = th["halfWidth"]
    side = [(-hw + 2.5, z) for z in range(22, 90, 12)] + [(hw - 2.5, z + 6) for z in range(22, 90, 12)]
    if n == 0:    # desert fort: cacti and sandstone, sandbags at the base line
        for i, (x, z) in enumerate(side):
            d.append(cactus("Cactus_%d" % i, x + rnd.uniform(-1, 1), z, rnd.uniform(0.8, 1.2)))
        for i, (x, z) in enumerate([(6, 28), (-8, 44), (9, 60), (-5, 70)]):
            d.append(rock("Rock_%d" % i, x, z, rnd.uniform(0.9, 1.4), "#C29A66"))
        for i, x in enumerate([-11, -5.5, 5.5, 11]):
            d.append(sandbags("Sandbags_%d" % i, x, 16.2, 3.4))
        d += [crates("Crates_0", 14, -16), crates("Crates_1", -14, 13), crates("Crates_2", 14, 13.5)]
        d += [cactus("Cactus_Yard_0", -4.8, 9.2, 0.8), cactus("Cactus_Yard_1", 7.2, 10.2, 0.9)]
        d += [flagpole("Flag_0", -14.5, -18.5, "#E0B040"), flagpole("Flag_1", 14.5, -18.5, "#E0B040")]
    elif n == 1:  # green meadow: the original pines and rocks, a fence round the yard
        d += copy.deepcopy(MEADOW_DECOR)
        d.append(fence("Fence_W", -15, -19, -15, 14, "#8A6A44"))
        d.append(fence("Fence_E", 15, -19, 15, 14, "#8A6A44"))
        d += [bush("Bush_0", -7, 1.5, 1.0, "#5E9A48"), bush("Bush_1", 6.5, 11.5, 0.9, "#5E9A48"),
              bush("Bush_2", -6.5, 12.2, 0.8, "#6CA854")]
        d += [round_tree("Oak_0", -14, -17, 1.0, "#4E8A3A"), round_tree("Oak_1", 14, -17, 1.0, "#4E8A3A")]
    elif n == 2:  # snow camp: snowy pines, ice blocks, lamps along the barracks row
        for i, (x, z) in enumerate(side):
            d.append(tree("Pine_%d" % i, x + rnd.uniform(-1, 1), z, rnd.uniform(0.9, 1.3), "#2F5E4A", snow="#F4F8FA"))
        for i, (x, z) in enumerate([(7, 30), (-9, 46), (6, 62), (-6, 78)]):
            d.append(rock("Ice_%d" % i, x, z, rnd.uniform(0.9, 1.5), "#BFDCEB"))
        for i, x in enumerate([-10, 0, 10]):
            d.append(lamp("Lamp_%d" % i, x + 2.5, 13.5, "#FFE7A0"))
        d += [snowman("Snowman_0", -1.9, 9.2), snowman("Snowman_1", 2.0, 6.0)]
        d += [tree("Pine_Yard_0", -15, -18, 1.0, "#2F5E4A", snow="#F4F8FA"),
              tree("Pine_Yard_1", 15, -18, 1.0, "#2F5E4A", snow="#F4F8FA"),
              crates("Crates_0", 8, -17, "#7C8A96")]
    else:         # autumn woods: round orange and red trees, a rail fence, hay bales
        colors = ["#D9822B", "#C4502E", "#E0B040"]
        for i, (x, z) in enumerate(side):
            d.append(round_tree("Maple_%d" % i, x + rnd.uniform(-1, 1), z, rnd.uniform(0.85, 1.2), colors[i % 3]))
        for i, (x, z) in enumerate([(6, 30), (-8, 50), (8, 66)]):
            d.append(rock("Rock_%d" % i, x, z, rnd.uniform(0.9, 1.3), "#7D766C"))
        d.append(fence("Fence_W", -15, -19, -15, 13.5, "#6B4A2A"))
        d.append(fence("Fence_YardW", -14.5, 13.8, -3.5, 13.8, "#6B4A2A"))
        d.append(fence("Fence_YardE", 3.5, 13.8, 14.5, 13.8, "#6B4A2A"))
        for i, (x, z) in enumerate([(14.5, 1.5), (7.5, -17.5), (14.5, -17.5)]):
            d.append(obj("Hay_%d" % i, [x, 0.5, z], [1.0, 1.0, 1.0], "Cylinder", "#D8B44A", 0.7, rot=[90, 0, 0]))
        d.append(flagpole("Flag_0", -14.5, 14, "#C4502E"))
        d += [round_tree("Maple_Yard_1", 6, 12.3, 0.75, "#C4502E"),
              obj("Hay_Yard", [-2.5, 0.5, 13.2], [1.0, 1.0, 1.0], "Cylinder", "#D8B44A", 0.7, rot=[90, 0, 0])]
    return d

def build(n):
    th = THEMES[n]
    L = layout_of(n)
    ground, walls = ground_and_walls(th)
    scene_tra = {"name": "SceneTra", "components": [{"type": "MM_SceneTra"}], "children": base_items(L)}
    if n == 1:
        # the first level's base keeps its items exactly as they were
        kept = copy.deepcopy(SRC_ITEMS)
        g3, b3 = third_barracks(L["Barracks_3"], L["SoldierPos_3"])
        i2 = [o["name"] for o in kept].index("SoldierPos_2")
        kept.insert(i2 + 1, g3)
        ib = [o["name"] for o in kept].index("Barracks_2")
        kept.insert(ib + 1, b3)
        for o in kept:
            if o["name"].startswith("Barracks"): recruit_signs(o)
        scene_tra["children"] = [scheduled(o) for o in kept]
    return [ground, walls, {"name": "Decor", "children": decor(n, L, th)}, scene_tra]

def main():
    args = parse_args(__doc__.split("\n")[0], lambda p: p.add_argument(
        "scenes", nargs="*", type=int, help="scene numbers 0-3 (default: all)"))
    bad = [n for n in args.scenes if n not in THEMES]
    if bad:
        raise SystemExit("no base scene %s: the scenes are %s" % (bad, sorted(THEMES)))
    A = Assets(args)
    load_inputs(A)
    # every scene is built before any is written: the first level's scene is also the input
    out = {n: dump(build(n)) for n in (args.scenes or sorted(THEMES))}
    for n, text in out.items():
        A.write("Scenes/GameScene_%d.json" % n, text)
    A.finish("base_scenes")


if __name__ == "__main__":
    main()
