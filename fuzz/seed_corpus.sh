#!/usr/bin/env bash
# Builds the seed inputs of every fuzz target from the shipped assets and a few hand-made
# cases into OUT/<target>/ (scripts/fuzz.sh makes them afresh on every run, so they follow the
# content and need not be kept).
#   fuzz/seed_corpus.sh OUT
set -euo pipefail
out="$(realpath -m "${1:?usage: fuzz/seed_corpus.sh OUT}")"
cd "$(dirname "$0")/.."
rm -rf "$out"
mkdir -p "$out"/{json_codec,saved_lists,tables,language,templates}

n=0
put() {  # put TARGET TEXT: one hand-made case
    n=$((n + 1))
    printf '%s' "$2" > "$out/$1/case_$n"
}

# The codec: the tables and settings as generic JSON, and its edge cases.
for f in assets/Config/*.json assets/Settings/*.json; do cp "$f" "$out/json_codec/$(basename "$f")"; done
put json_codec '{"a":1, "b":[true,null,"x"]}'
put json_codec '{"a":1 "b":2}'
put json_codec '{"a":1,}'
put json_codec '{"a":}'
put json_codec '{"s":"\u0041\n\t\"\\\/\q", "e":1E-05, "big":1E+15, "neg":-0.5}'
put json_codec '{"deep":[[[[{"x":[{}]}]]]], "tiny":1e-400, "huge":1e400}'
put json_codec '[1,2]'
put json_codec '{"u":"é😀", "n":123456789012345678901234567890}'
# As deep as the codec takes, and past it: built and torn down within the 1 MB stack of a run.
put json_codec "{\"a\":$(printf '[%.0s' {1..511})$(printf ']%.0s' {1..511})}"
put json_codec "{\"a\":$(printf '{"b":%.0s' {1..511})1$(printf '}%.0s' {1..511})}"
put json_codec "{\"a\":$(printf '[%.0s' {1..600})"

# The saved lists: points and soldiers as the game writes them, and damaged ones.
put saved_lists '1.5/-2.25/0/3/4/5'
put saved_lists '1E-05/1E+08/0.1/7/8'
put saved_lists '0/1/2/0/2/3/1/0/5'
put saved_lists '1//3/x/y/z/1/2/3'
put saved_lists '+1/ 2 /-3/NaN/Infinity/1e39'
put saved_lists '2147483647/-2147483648/2147483648'
put saved_lists '/'

# The tables: one byte for the table (0 level, 1 enemy, 2 weapon, 3 bullet, 4 soldier, 5 player level).
i=0
for t in LevelConfig EnemyConfig WeaponConfig BulletConfig SoldierConfig PlayerLevelConfig; do
    { printf "\\x$(printf %02x $i)"; cat "assets/Config/$t.json"; } > "$out/tables/$t"
    i=$((i + 1))
done
put tables "$(printf '\x06'){\"levels\": [{\"level\": 1, \"enemyIDs\": \"1/x\", \"sceneType\": 0, \"sceneID\": 1}]}"
put tables "$(printf '\x03'){\"bullets\": [{\"id\": 1e999, \"physicalATK\": \"10\"}]}"

# The language files.
for f in assets/Language/*.txt; do cp "$f" "$out/language/$(basename "$f")"; done
put language $'txt_a=one-two\r\nno equals\n=empty key\ntxt_b=a=b\n'

# Templates and scenes, as shipped.
for f in $(find assets/Prefabs assets/Scenes -name '*.json' | sort); do
    cp "$f" "$out/templates/$(echo "${f#assets/}" | tr '/' '_')"
done
put templates '{"name": "A", "children": [{"name": "B", "components": [{"type": "NoSuchType"}]}]}'
put templates '[{"name": "R", "position": [1, 2], "scale": 2}, {"template": "Prefabs/Missing"}]'
put templates '{"template": "../Settings/Project", "name": "X"}'
echo "seeds in $out: $(find "$out" -type f | wc -l) files"

# Dictionaries: the words the readers look for, taken from the shipped files, so the fuzzer
# spells keys, types and field names the way content does.
python3 - "$out" <<'PY'
import json, pathlib, sys
out = pathlib.Path(sys.argv[1])
def words(paths):
    found = set()
    def walk(v):
        if isinstance(v, dict):
            for k, x in v.items():
                found.add(k)
                walk(x)
        elif isinstance(v, list):
            for x in v:
                walk(x)
        elif isinstance(v, str) and len(v) <= 40:
            found.add(v)
    for p in paths:
        try:
            walk(json.loads(p.read_text(encoding="utf-8")))
        except ValueError:
            pass
    return found
def write(name, found, extra=()):
    quote = lambda w: '"' + w.replace("\\", "\\\\").replace('"', '\\"') + '"'
    lines = [quote(w) for w in sorted(found) if w and w.isascii() and w.isprintable()]
    lines += list(extra)
    (out / f"{name}.dict").write_text("\n".join(lines) + "\n", encoding="utf-8")
assets = pathlib.Path("assets")
tokens = ['"{"', '"}"', '"["', '"]"', '":"', '","', '"true"', '"false"', '"null"', '"\\\\u00e9"', '"1E+15"', '"-0"']
write("templates", words(list(assets.glob("Prefabs/**/*.json")) + list(assets.glob("Scenes/*.json"))), tokens)
write("tables", words(assets.glob("Config/*.json")), tokens)
write("json_codec", set(), tokens)
PY
