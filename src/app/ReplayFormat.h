#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/services/PlatformPrefs.h"

// The replay file (`--record FILE` writes it, `--replay FILE` plays it): JSON lines, one
// JSON object a line, each line written whole and flushed as soon as it is known.
//
//   line 1, the header:
//     {"replay":"garrison","version":1,"seed":S,"lang":"English","today":"2024-03-07",
//      "scene":"" (the start scene) or a scene name,"content":"fnv1a64:<16 hex>",
//      "screen":[w,h],"save":{KEY:VALUE,...}}
//     `save` is the save store as the run found it, before the game wrote anything.
//   one line per frame, in order from 1:
//     {"f":N,"dt":SECONDS,"ev":[EVENT,...],"prefs":{KEY:VALUE or null,...},"game":{...}}
//     `dt` is the frame's real step (exact double), left out when it is the step of the frame
//     before (for frame 1: kDefaultStep). `ev` (left out when empty) is what reached
//     the game before and in this frame, in the order it is applied: ["size",w,h] (window
//     pixels), ["pause"], ["resume"], then the pointer as the input latched it, in window
//     pixels (top-left origin): ["d",x,y] down, ["m",x,y] move, ["u",x,y] up, ["c"] cancel,
//     ["n",k] fingers on the screen. `prefs` (left out when nothing changed) holds the keys
//     this frame wrote, null for a deleted one. `game` is the state dump every
//     kCheckpointFrames frames.
//   the last line, written at exit (also after SIGINT/SIGTERM or a closed window):
//     {"end":true,"frames":N,"prefs":{KEY:VALUE,...},"game":{...}}
//   A VALUE is ["int",n], ["float",x] (the float's exact value; "nan", "inf", "-inf" as
//   text) or ["string","text"].
//
// A file without the last line (the recorded run crashed) still replays, up to its last frame.
class ReplayFormat {
public:
    static constexpr int kVersion = 1;
    static constexpr const char* kMagic = "garrison";
    static constexpr int kCheckpointFrames = 600;
    static constexpr double kDefaultStep = 1.0 / 60.0;

    // A digest of every file of the asset folder the game reads (paths and bytes, in path
    // order). The fonts are left out: they come from the system and change no outcome.
    static std::string ContentDigest(const std::string& assetDir, std::string& error);

    static nlohmann::json EncodeValue(const platform::PrefsEntry& entry);
    // False with `error` set when `value` is not a VALUE as above.
    static bool DecodeValue(const std::string& key, const nlohmann::json& value, platform::PrefsEntry& out,
                            std::string& error);
    static nlohmann::json EncodeSave(const std::vector<platform::PrefsEntry>& entries);

    // The keys that changed from `before` to `after` (both sorted by key), null for deleted ones.
    static nlohmann::json Delta(const std::vector<platform::PrefsEntry>& before,
                                const std::vector<platform::PrefsEntry>& after);

    // The first leaf (in key order) where two JSON values differ, as "path: recorded vs
    // replayed"; empty when they are equal. `prefix` names the root ("prefs", "game").
    static std::string FirstDifference(const std::string& prefix, const nlohmann::json& recorded,
                                       const nlohmann::json& replayed);
};
