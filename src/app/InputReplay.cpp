/*
 * Reads a recorded run back, checks the file before the game boots, then drives a context through
 * the same frames and compares as it goes. Prepare comes first: it parses the file and overwrites
 * the options with the header's values. SeedSave then fills the save store from `expected`, the
 * recorded save as a key map. For each frame, Play feeds in the events, runs the engine, brings
 * `expected` up to date from the line and compares it with the store. Play reads fields without
 * testing their types, so it depends on the checks made by ReadFile.
 */
#include "app/InputReplay.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/PointerTrace.h"
#include "app/ReplayFormat.h"
#include "game/GameStateDump.h"
#include "platform/core/Platform.h"

namespace fs = std::filesystem;
using nlohmann::json;
using platform::PrefsEntry;

namespace {

// NaN is unequal to itself in floating-point comparison, so a key holding NaN on both sides needs
// its own case or it would count as a mismatch.
bool SameValue(const PrefsEntry& a, const PrefsEntry& b) {
    if (a.type != b.type) return false;
    if (a.type == platform::PrefsType::Float && std::isnan(a.floatValue)) return std::isnan(b.floatValue);
    return a == b;
}

// A scene named by a file from someone else is a plain name: it never reaches outside the assets.
bool IsPlainName(const std::string& name) {
    // "Stage_2" passes, "../x" fails on its first dot. An empty name passes as well, and
    // GameApp::Boot then loads "Start". The lambda takes unsigned char because isalnum is
    // undefined for negative values.
    return name.size() <= 64 && std::all_of(name.begin(), name.end(), [](unsigned char c) {
               return std::isalnum(c) || c == '_' || c == '-';
           });
}

// The unsigned test comes first so that a seed above the int64_t maximum is not read as a negative
// number. -1 and 1.5 both fail.
bool IsUnsigned(const json& v) { return v.is_number_unsigned() || (v.is_number_integer() && v.get<int64_t>() >= 0); }

}  // namespace

// Must see the options as the user gave them: once Prepare has filled in the seed and language,
// the same test would report a conflict. Only the first conflict in table order is named.
bool InputReplay::CheckOptions(const AppOptions& o, std::string& error) {
    if (o.replay.empty()) return true;
    const std::pair<bool, const char*> conflicts[] = {
        {o.autoplay, "--autoplay"},          {!o.record.empty(), "--record"},  {o.seed.has_value(), "--seed"},
        {!o.lang.empty(), "--lang"},         {!o.today.empty(), "--today"},    {!o.scene.empty(), "--scene"},
        {o.frames.has_value(), "--frames"},  {o.untilLevel.has_value(), "--until-level"},
        {o.autoplayMinutesGiven, "--autoplay-minutes"}, {!o.screenshot.empty(), "--screenshot"},
        {!o.stateLog.empty(), "--state-log"}, {!o.stageLog.empty(), "--stage-log"},
    };
    for (const auto& [given, name] : conflicts) {
        if (!given) continue;
        error = std::string("--replay takes the seed, language, date, scene, frames and input from the file; ") +
                name + " cannot be combined with it";
        return false;
    }
    return true;
}

// Whether a data folder was given has to be noted here, because GameApp fills in the default
// folder right after constructing this object.
InputReplay::InputReplay(const AppOptions& options) : path(options.replay), dataDirGiven(!options.dataDir.empty()) {}

// Removes only a folder Prepare made itself; one given with --data-dir stays. GameApp's destructor
// releases the platform, and the save store with it, before this runs. The error_code overload
// keeps a failed removal from throwing.
InputReplay::~InputReplay() {
    std::error_code ec;
    if (!tempDataDir.empty()) fs::remove_all(tempDataDir, ec);
}

// Returns false so that a check can set the message and leave in one statement.
bool InputReplay::Fail(std::string& error, const std::string& why) const {
    error = "replay: " + path + ": " + why;
    return false;
}

// The options change only after the last check has passed, so a failed call leaves them as they
// were.
bool InputReplay::Prepare(AppOptions& options, std::string& error) {
    if (!ReadFile(error)) return false;
    std::string digestError;
    const std::string digest = ReplayFormat::ContentDigest(options.assetDir, digestError);
    if (digest.empty()) return Fail(error, digestError);
    if (header["content"] != digest)
        return Fail(error, "recorded on other game content (" + header["content"].get<std::string>() +
                               ", the assets in " + options.assetDir + " are " + digest +
                               "): it would not replay the same run");
    std::error_code ec;
    // A folder that does not exist yet is accepted. One that cannot be listed is refused, since
    // is_empty returns false on an error.
    if (dataDirGiven) {
        // The recorded save goes into the folder: never over a player's save.
        if (fs::exists(options.dataDir, ec) && !fs::is_empty(options.dataDir, ec))
            return Fail(error, "--data-dir " + options.dataDir +
                                   " is not empty; a replay writes the recorded save there, so give it a new or empty folder");
    } else {
        std::string pattern = (fs::temp_directory_path(ec) / "garrison-replay-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and
        // `pattern` holds the real path afterwards. tempDataDir is set only on success, so the
        // destructor has nothing to delete if this fails.
        if (!mkdtemp(pattern.data())) return Fail(error, "cannot make a data folder under " + fs::temp_directory_path(ec).string());
        tempDataDir = pattern;
        options.dataDir = tempDataDir;
    }
    // CheckHeader has already verified these types, so the get calls do not throw.
    options.seed = header["seed"].get<uint64_t>();
    options.lang = header["lang"].get<std::string>();
    options.today = header["today"].get<std::string>();
    options.scene = header["scene"].get<std::string>();
    // GameApp::Run decides about a window after this call, so this has to be set by now.
    options.headless = true;
    options.autoplay = false;
    return true;
}

// Accepts one header, then frames numbered from 1, then at most one end line. A file without an
// end line is valid, as a killed run leaves one; `end` then stays null and Play reports it.
bool InputReplay::ReadFile(std::string& error) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return Fail(error, "not a file that can be read");
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(error, "cannot read the file");
    std::ostringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    if (all.empty()) return Fail(error, "the file is empty, not a replay");
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < all.size()) {
        const size_t nl = all.find('\n', from);
        if (nl == std::string::npos) {
            // Every line is written whole with its newline: a missing one means lost bytes.
            return Fail(error, "line " + std::to_string(lines.size() + 1) +
                                   " is cut short: the file is truncated");
        }
        lines.push_back(all.substr(from, nl - from));
        from = nl + 1;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t lineNo = i + 1;
        // With exceptions off, bad syntax gives a discarded value, which can be reported with its
        // line number.
        json line = json::parse(lines[i], nullptr, false);
        if (line.is_discarded() || !line.is_object()) {
            if (i == 0) return Fail(error, "not a replay file (line 1 is not a replay header)");
            return Fail(error, "line " + std::to_string(lineNo) + " is not a JSON object: the file is broken");
        }
        if (i == 0) {
            if (!CheckHeader(line, error)) return false;
            header = std::move(line);
            continue;
        }
        // Tested before the line is looked at further, so a second end line is refused here too.
        if (!end.is_null()) return Fail(error, "line " + std::to_string(lineNo) + " follows the end line: the file is broken");
        if (line.contains("end")) {
            if (!CheckEnd(line, lineNo, error)) return false;
            end = std::move(line);
            continue;
        }
        if (!CheckFrame(line, lineNo, error)) return false;
        // Appended only after the check, because CheckFrame derives the number it expects from
        // frames.size().
        frames.push_back(std::move(line));
    }
    return true;
}

// Validates the header and, as a side effect, fills `expected` with the save the run started from.
// Magic and version are tested before the other fields, so a file in another format version is
// reported as that and not as a broken field.
bool InputReplay::CheckHeader(const json& h, std::string& error) {
    if (!h.contains("replay") || h["replay"] != ReplayFormat::kMagic)
        return Fail(error, "not a replay file (line 1 is not a replay header)");
    if (!h.contains("version") || !h["version"].is_number_integer())
        return Fail(error, "the header has no format version: the file is broken");
    if (h["version"] != ReplayFormat::kVersion)
        return Fail(error, "replay format version " + h["version"].dump() + "; this game reads version " +
                               std::to_string(ReplayFormat::kVersion));
    // Looking up a missing key on a const JSON object is undefined, hence the contains test; a
    // null pointer stands for an absent field.
    const auto field = [&](const char* name) { return h.contains(name) ? &h[name] : nullptr; };
    const json* seed = field("seed");
    const json* lang = field("lang");
    const json* today = field("today");
    const json* scene = field("scene");
    const json* content = field("content");
    const json* screen = field("screen");
    const json* save = field("save");
    std::string broken;
    // The first wrong field in this order is the one named. Each null test must precede the
    // dereference. The language is tried on a temporary PlatformApp, so no running context is
    // touched. A screen of [1280, 720] passes, [0, 720] does not.
    if (!seed || !IsUnsigned(*seed)) broken = "seed";
    else if (!lang || !lang->is_string() || !platform::PlatformApp().SetDeviceLanguageFrom(lang->get<std::string>()))
        broken = "lang";
    else if (!today || !today->is_string() || !platform::PlatformApp::IsValidDate(today->get<std::string>()))
        broken = "today";
    else if (!scene || !scene->is_string() || !IsPlainName(scene->get<std::string>())) broken = "scene";
    else if (!content || !content->is_string()) broken = "content";
    else if (!screen || !screen->is_array() || screen->size() != 2 || !(*screen)[0].is_number_integer() ||
             !(*screen)[1].is_number_integer() || (*screen)[0] < 1 || (*screen)[1] < 1 || (*screen)[0] > 16384 ||
             (*screen)[1] > 16384)
        broken = "screen";
    else if (!save || !save->is_object()) broken = "save";
    if (!broken.empty()) return Fail(error, "the header's '" + broken + "' is missing or wrong: the file is broken");
    expected.clear();
    if (!CheckSave(*save, 1, error)) return false;
    for (auto it = save->begin(); it != save->end(); ++it) {
        PrefsEntry e;
        // The result can be ignored: CheckSave has just decoded the same values.
        ReplayFormat::DecodeValue(it.key(), it.value(), e, error);
        expected[it.key()] = e;
    }
    return true;
}

// Decodes into throwaway entries just to learn whether each value is readable; an empty save
// passes.
bool InputReplay::CheckSave(const json& save, size_t lineNo, std::string& error) const {
    for (auto it = save.begin(); it != save.end(); ++it) {
        PrefsEntry e;
        std::string why;
        if (!ReplayFormat::DecodeValue(it.key(), it.value(), e, why))
            return Fail(error, "line " + std::to_string(lineNo) + ": " + why + ": the file is broken");
    }
    return true;
}

bool InputReplay::CheckFrame(const json& line, size_t lineNo, std::string& error) {
    const std::string where = "line " + std::to_string(lineNo);
    // With two frames stored, the next line must carry "f": 3, so a lost, repeated or swapped
    // frame line stops the load.
    if (!line.contains("f") || line["f"] != frames.size() + 1)
        return Fail(error, where + " is not frame " + std::to_string(frames.size() + 1) + ": the file is broken");
    // A missing step is fine and means the previous one still holds. Zero is allowed, a negative
    // step is not.
    if (line.contains("dt") && (!line["dt"].is_number() || !std::isfinite(line["dt"].get<double>()) ||
                                line["dt"].get<double>() < 0))
        return Fail(error, where + ": the frame has no valid step: the file is broken");
    if (line.contains("ev")) {
        const json& ev = line["ev"];
        if (!ev.is_array()) return Fail(error, where + ": the events are not a list: the file is broken");
        // A new event kind needs a case both here and in Play, whose last branch hands whatever it
        // does not recognise to PointerTrace::Apply.
        for (const json& e : ev) {
            if (PointerTrace::IsPointerEvent(e)) continue;
            if (e == json::array({"pause"}) || e == json::array({"resume"})) continue;
            if (e.is_array() && e.size() == 3 && e[0] == "size" && e[1].is_number_integer() && e[2].is_number_integer())
                continue;
            return Fail(error, where + ": unknown event " + e.dump() + ": the file is broken");
        }
    }
    if (line.contains("prefs")) {
        const json& prefs = line["prefs"];
        if (!prefs.is_object()) return Fail(error, where + ": the saved keys are not an object: the file is broken");
        for (auto it = prefs.begin(); it != prefs.end(); ++it) {
            PrefsEntry e;
            std::string why;
            // Null marks a key deleted during the frame, so it is not decoded. CheckSave makes no
            // such exception, since a full save has no deletions to express.
            if (!it.value().is_null() && !ReplayFormat::DecodeValue(it.key(), it.value(), e, why))
                return Fail(error, where + ": " + why + ": the file is broken");
        }
    }
    if (line.contains("game") && !line["game"].is_object())
        return Fail(error, where + ": the game state is not an object: the file is broken");
    return true;
}

bool InputReplay::CheckEnd(const json& line, size_t lineNo, std::string& error) {
    const std::string where = "line " + std::to_string(lineNo);
    if (line["end"] != true || !line.contains("frames") || !line.contains("prefs") || !line["prefs"].is_object() ||
        !line.contains("game") || !line["game"].is_object())
        return Fail(error, where + ": the end line is incomplete: the file is broken");
    // Catches frame lines lost just before the end, which the numbering alone cannot: frames 1 to
    // 98 followed by an end line counting 100 fails here.
    if (line["frames"] != frames.size())
        return Fail(error, where + ": the end line counts " + line["frames"].dump() + " frames but the file holds " +
                               std::to_string(frames.size()) + ": the file is broken");
    return CheckSave(line["prefs"], lineNo, error);
}

// Has to run after the save store is open and before the start scene loads, so that the game
// starts from the recorded keys and screen size.
bool InputReplay::SeedSave(platform::Platform& context, std::string& error) {
    platform::PlatformPrefs& prefs = context.Prefs();
    for (const auto& [key, e] : expected) {
        switch (e.type) {
            case platform::PrefsType::Int: prefs.SetInt(key, e.intValue); break;
            case platform::PrefsType::Float: prefs.SetFloat(key, e.floatValue); break;
            case platform::PrefsType::String: prefs.SetString(key, e.stringValue); break;
        }
    }
    // One look at the failure count after the loop covers all the writes above.
    if (prefs.FailedWrites() > 0) {
        error = "replay: the recorded save could not be written to the data folder";
        return false;
    }
    const json& screen = header["screen"];
    context.Ui().SetScreenSize(screen[0].get<int>(), screen[1].get<int>());
    return true;
}

// The first key where the store and the recording part, or empty.
std::string InputReplay::PrefsDifference(platform::Platform& context) const {
    // Pairs entries by position, which is cheap enough to do on every frame. A mismatch here is
    // not final: the JSON comparison below decides and names the difference.
    const std::vector<PrefsEntry> actual = context.Prefs().Entries();
    bool same = actual.size() == expected.size();
    if (same) {
        auto it = expected.begin();
        for (size_t i = 0; same && i < actual.size(); ++i, ++it)
            same = actual[i].key == it->first && SameValue(actual[i], it->second);
    }
    if (same) return "";
    json recorded = json::object();
    for (const auto& [key, e] : expected) recorded[key] = ReplayFormat::EncodeValue(e);
    return ReplayFormat::FirstDifference("prefs", recorded, ReplayFormat::EncodeSave(actual));
}

// Returns 0 when the run matches or the recording has no end line, 2 when stopped early, and 4 at
// the first difference. `framesRun` counts the frames actually run, including the one that
// differed.
int InputReplay::Play(platform::Platform& context, long& framesRun, std::ostream& out,
                      const std::function<bool()>& stop) {
    PointerTrace trace;
    platform::PlatformInput& input = context.Input();
    const auto differs = [&](long frame, const std::string& what) {
        out << "replay: final state differs at frame " << frame << ": " << what << std::endl;
        return 4;
    };
    const auto gameDifference = [](const json& recorded) {
        // Through text, as the recording went: a double reads back as the same double.
        return ReplayFormat::FirstDifference("game", recorded, json::parse(GameStateDump::Build().dump()));
    };
    // Starts from the same default the recorder compares against, so a first line without "dt"
    // means this value. A "dt" on frame 3 holds until another line changes it.
    double step = ReplayFormat::kDefaultStep;
    for (const json& line : frames) {
        const long f = line["f"].get<long>();
        if (line.contains("dt")) step = line["dt"].get<double>();
        // Asked before frame f runs, so a stop ahead of frame 5 reports frame 4.
        if (stop && stop()) {
            out << "replay: stopped at frame " << f - 1 << " of " << frames.size() << std::endl;
            return 2;
        }
        // Collects just the pointer events, because the trace compared after the frame knows
        // nothing of size changes or pauses.
        json pointer = json::array();
        if (line.contains("ev")) {
            for (const json& e : line["ev"]) {
                // Events go in before the frame and in recorded order, so the engine step below
                // sees them.
                if (e[0] == "size") context.Ui().SetScreenSize(e[1].get<int>(), e[2].get<int>());
                else if (e[0] == "pause") context.App().SendPause(true);
                else if (e[0] == "resume") context.App().SendPause(false);
                else {
                    PointerTrace::Apply(e, input);
                    pointer.push_back(e);
                }
            }
        }
        context.Frame(step);
        ++framesRun;
        // The input must latch what it latched when recorded; if not, the replay itself is wrong.
        const json latched = trace.Events(input);
        // Compared before the save and the game state, so that a wrong input is reported as the
        // cause and not as one of its later effects.
        if (latched != pointer) return differs(f, "input: " + pointer.dump() + " vs " + latched.dump());
        if (line.contains("prefs")) {
            for (auto it = line["prefs"].begin(); it != line["prefs"].end(); ++it) {
                if (it.value().is_null()) {
                    expected.erase(it.key());
                    continue;
                }
                PrefsEntry e;
                std::string unused;
                // CheckFrame has already decoded this value successfully, so neither the result
                // nor the message matters.
                ReplayFormat::DecodeValue(it.key(), it.value(), e, unused);
                expected[it.key()] = e;
            }
        }
        // Runs even when the line has no "prefs": a key the game writes now but did not write in
        // the recording shows up on that very frame.
        if (std::string d = PrefsDifference(context); !d.empty()) return differs(f, d);
        if (line.contains("game"))
            if (std::string d = gameDifference(line["game"]); !d.empty()) return differs(f, d);
    }
    if (end.is_null()) {
        out << "replay: " << frames.size()
            << " frames, the recording has no end (its run stopped before writing it), so the final state "
               "cannot be checked"
            << std::endl;
        return 0;
    }
    // With no frames this is 0, and the comparisons below are the only ones made.
    const long last = static_cast<long>(frames.size());
    if (std::string d = ReplayFormat::FirstDifference("prefs", end["prefs"], ReplayFormat::EncodeSave(context.Prefs().Entries()));
        !d.empty())
        return differs(last, d);
    if (std::string d = gameDifference(end["game"]); !d.empty()) return differs(last, d);
    out << "replay: " << frames.size() << " frames, final state matches" << std::endl;
    return 0;
}
