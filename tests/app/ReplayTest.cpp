/*
 * Checks that recorded input reproduces a run, first at the level of the pointer and then with the
 * whole game binary. The pointer test latches raw events into one PlatformInput, passes the
 * PointerTrace of it to a second one and compares both after every frame. The ReplayCommand tests
 * share one recording of level 1, made once for the suite, and replay it as it is or as an edited
 * copy in their own folder, so the shared file must stay unchanged. A recording is one JSON value
 * per line: a header, one line per frame, and an end line with the final state, which a crashed
 * run lacks.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameRun.h"
#include "app/PointerTrace.h"
#include "platform/core/PlatformScene.h"
#include "platform/ui/PlatformInput.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// ---------------------------------------------------------------- the pointer trace

struct Raw {
    char type;  // d m u c n
    // Read for d, m and u. For n both are placeholders before the count, as in {'n', 0, 0, 2} for
    // two fingers, and c uses no field but the type.
    float x = 0, y = 0;
    int count = 0;
};

void Push(platform::PlatformInput& in, const Raw& e) {
    switch (e.type) {
        case 'd': in.PointerDown(e.x, e.y); break;
        case 'm': in.PointerMove(e.x, e.y); break;
        case 'u': in.PointerUp(e.x, e.y); break;
        case 'c': in.PointerCancel(); break;
        case 'n': in.SetTouchCount(e.count); break;
    }
}

// Puts the whole latched state into one string, so a single comparison covers it and a failure
// shows all of it. The first four digits are the down, held, up and cancelled flags.
std::string Latched(const platform::PlatformInput& in) {
    std::ostringstream s;
    s << in.IsDown() << in.IsHeld() << in.IsUp() << in.IsCancelled() << " at " << in.Position().x << ","
      << in.Position().y << " down " << in.DownPosition().x << "," << in.DownPosition().y << " up "
      << in.UpPosition().x << "," << in.UpPosition().y << " touches " << in.TouchCount() << " ref "
      << in.ReferencePosition().x << "," << in.ReferencePosition().y;
    return s.str();
}

// Whatever raw events reach the input, the trace of what it latched, played into a fresh
// input, latches the same state on every frame.
TEST(PointerTraceTest, ReplayedTraceLatchesWhatTheRecordedInputLatched) {
    struct Case {
        const char* name;
        std::vector<std::vector<Raw>> frames;
    };
    // Each inner list is what arrives before one latch; the third frame of the first case, for
    // example, gets two moves at once. An empty list still latches a frame, so state that clears
    // or arrives a frame late is compared too.
    const std::vector<Case> cases = {
        {"drag over frames", {{{'d', 10, 20}, {'n', 0, 0, 1}}, {{'m', 30, 40}}, {{'m', 35, 45}, {'m', 60, 70}}, {{'u', 61, 71}, {'n', 0, 0, 0}}, {}}},
        {"press and release in one frame", {{{'d', 5, 5}, {'m', 8, 9}, {'u', 9, 9}}, {}}},
        {"release then a new press: the press waits", {{{'d', 1, 1}}, {{'u', 2, 2}, {'d', 3, 3}, {'m', 4, 4}}, {}, {{'u', 5, 5}}, {}}},
        {"two presses in one frame", {{{'d', 1, 1}, {'u', 1, 1}, {'d', 7, 7}, {'u', 8, 8}}, {}, {}}},
        {"cancel while dragging", {{{'d', 1, 1}}, {{'m', 50, 50}, {'c'}, {'m', 90, 90}}, {}}},
        {"press then cancel in one frame", {{{'d', 4, 4}, {'m', 6, 6}, {'c'}}, {{'m', 7, 7}}}},
        {"stray release and moves while up", {{{'u', 3, 3}}, {{'m', 9, 9}}, {{'c'}}, {}}},
        {"a second finger and a repeated down", {{{'d', 1, 1}, {'n', 0, 0, 1}}, {{'n', 0, 0, 2}, {'d', 5, 5}}, {{'n', 0, 0, 1}}, {{'u', 6, 6}, {'n', 0, 0, 0}}, {}}},
        {"finger count left up after release", {{{'n', 0, 0, 2}}, {{'d', 1, 1}}, {{'u', 1, 1}}, {}}},
    };
    for (const Case& c : cases) {
        platform::PlatformScene scene;
        platform::PlatformInput recorded(scene), replayed(scene);
        // Lives as long as the case, so one trace follows the input across its frames.
        PointerTrace trace;
        for (size_t f = 0; f < c.frames.size(); ++f) {
            for (const Raw& e : c.frames[f]) Push(recorded, e);
            // The order matters: the trace is taken from what this call latched, and its events
            // have to reach the second input before that one latches the same frame.
            recorded.BeforeUpdate(0);
            const json events = trace.Events(recorded);
            for (const json& e : events) ASSERT_TRUE(PointerTrace::Apply(e, replayed)) << e.dump();
            replayed.BeforeUpdate(0);
            EXPECT_EQ(Latched(recorded), Latched(replayed)) << c.name << ", frame " << f << ", trace " << events.dump();
        }
    }
}

// ---------------------------------------------------------------- the game binary

std::vector<json> ReadLines(const fs::path& file) {
    // A file that cannot be opened gives an empty vector, while a line that is not JSON makes
    // parse throw.
    std::vector<json> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
}

// dump() without an indent keeps each value on one line, which the line-based format needs.
void WriteLines(const fs::path& file, const std::vector<json>& lines) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const json& line : lines) out << line.dump() << "\n";
}

class ReplayCommand : public ::testing::Test {
protected:
    // One autoplay run of level 1 to its win, shared by the tests that edit or break it.
    static void SetUpTestSuite() {
        // Created here rather than per test because playing the level is the costly part. It is a
        // pointer so that the folder can be made and released with the suite.
        shared = std::make_unique<testsupport::TempDir>("garrison-replay-test");
        const GameRun r = GameRun::Start(shared->Path(), "--headless --autoplay --until-level 2 --seed 7 --data-dir " +
                                                             (*shared / "data").string() + " --record " +
                                                             Level1().string());
        ASSERT_EQ(r.code, 0) << r.err;
    }
    static void TearDownTestSuite() { shared.reset(); }
    // Valid only between the suite's set-up and tear-down, since it dereferences shared.
    static fs::path Level1() { return *shared / "level1.rec"; }

    // Runs in the test's own folder, never in the shared one. env holds NAME=value settings
    // separated by spaces.
    GameRun Run(const std::string& args, const std::string& env = "") { return GameRun::Start(dir.Path(), args, env); }
    GameRun Replay(const fs::path& file, const std::string& extra = "") {
        return Run("--replay " + file.string() + (extra.empty() ? "" : " " + extra));
    }

    static inline std::unique_ptr<testsupport::TempDir> shared;
    // gtest builds a new fixture object for each test, so files with equal names in two tests do
    // not meet.
    testsupport::TempDir dir{"garrison-replay-test"};
};

TEST_F(ReplayCommand, AutoplayRunOfLevelOneReplaysWithoutThePlayerToTheSameEnd) {
    const std::vector<json> lines = ReadLines(Level1());
    // The least a finished recording can hold: header, one frame and end.
    ASSERT_GE(lines.size(), 3u);
    const json& header = lines.front();
    EXPECT_EQ(header["version"], 1);
    EXPECT_EQ(header["seed"], 7);
    EXPECT_EQ(header["save"], json::object());  // a fresh save
    const json& end = lines.back();
    ASSERT_TRUE(end.contains("end"));
    // Recorded prefs are pairs of type and value, so an int 2 is ["int", 2], unlike the plain 2
    // that --state prints below.
    EXPECT_EQ(end["prefs"]["recentlevel"], json::array({"int", 2}));  // the run did win level 1
    // All lines but the header and the end.
    const size_t frames = lines.size() - 2;
    EXPECT_EQ(end["frames"], frames);
    // Without any input event in the file, a matching replay would say nothing about replayed
    // input.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const json& l) { return l.contains("ev"); }));

    const GameRun r = Replay(Level1(), "--state");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    // With --state the report comes first and the state follows as JSON, so the text after the
    // first newline is what gets parsed.
    EXPECT_NE(r.out.find("replay: " + std::to_string(frames) + " frames, final state matches\n"), std::string::npos) << r.out;
    // No player took part: the state has no autoplay entry.
    const json state = json::parse(r.out.substr(r.out.find('\n') + 1));
    EXPECT_FALSE(state.contains("autoplay"));
    EXPECT_EQ(state["prefs"]["recentlevel"], 2);
}

TEST_F(ReplayCommand, RecordingFromAPlayedSaveReplaysFromThatSave) {
    const fs::path save = dir / "save", replayed = dir / "replayed", file = dir / "save.rec";
    const std::vector<std::string> sets = {"recentlevel int 3", "Gold_1 int 40", "Tuning float 0.1",
                                           "Name string Ana"};
    // Each string is pasted unquoted into the command line, so a value has to be a single word.
    for (const std::string& set : sets) ASSERT_EQ(Run("prefs set " + set + " --data-dir " + save.string()).code, 0);
    const GameRun rec = Run("--headless --autoplay --frames 1500 --seed 11 --data-dir " + save.string() + " --record " +
                            file.string());
    ASSERT_EQ(rec.code, 0) << rec.err;
    const json header = ReadLines(file).front();
    // The header keeps the float as the double it widens to, 0.10000000149011612, so the exact
    // stored float can be restored. The prefs command prints the same value in its shortest form,
    // 0.1.
    EXPECT_EQ(header["save"], json::parse(R"({"recentlevel":["int",3],"Gold_1":["int",40],
        "Tuning":["float",0.10000000149011612],"Name":["string","Ana"]})"));

    // The target folder does not exist yet, as a replay refuses one that already holds a save.
    const GameRun r = Replay(file, "--data-dir " + replayed.string());
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("replay: 1500 frames, final state matches"), std::string::npos) << r.out;
    // The replay played level 3 from the recorded save, in the folder it was given.
    EXPECT_EQ(Run("prefs get recentlevel --data-dir " + replayed.string()).out, "3\n");
    EXPECT_EQ(Run("prefs get Tuning --data-dir " + replayed.string()).out, "0.1\n");
}

TEST_F(ReplayCommand, EditedEventIsCaughtAsDiffering) {
    std::vector<json> lines = ReadLines(Level1());
    // The first press of the joystick goes down elsewhere: every drag of it points another way.
    bool edited = false;
    for (json& line : lines) {
        if (!line.contains("ev")) continue;
        for (json& e : line["ev"])
            if (e[0] == "d") {
                // An event is an array of kind, x and y. The press moves by 300 and -400, which is
                // 500 units in a straight line.
                e[1] = e[1].get<double>() + 300;
                e[2] = e[2].get<double>() - 400;
                edited = true;
                break;
            }
        // The inner break leaves only this frame's events; this one stops the search, so exactly
        // one press is changed.
        if (edited) break;
    }
    // With no press found the file would be unchanged and the replay would rightly match.
    ASSERT_TRUE(edited);
    const fs::path file = dir / "edited.rec";
    WriteLines(file, lines);
    const GameRun r = Replay(file);
    // 4 stands for a replay that ran but ended differently, as opposed to the 2 of a file that is
    // refused.
    EXPECT_EQ(r.code, 4) << r.out << r.err;
    // rfind from position 0 can match only at the start, so the output has to begin with this
    // text.
    EXPECT_EQ(r.out.rfind("replay: final state differs at frame ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(" vs "), std::string::npos) << r.out;
}

TEST_F(ReplayCommand, BrokenOrForeignFilesStopWithOneLineAndWriteNoSave) {
    const std::string original = GameRun::ReadFile(Level1());
    const std::vector<json> lines = ReadLines(Level1());
    // Applies the change to a fresh copy each time, so the cases do not build on one another, and
    // returns the text of the whole file.
    const auto edit = [&](const std::function<void(std::vector<json>&)>& change) {
        std::vector<json> copy = lines;
        change(copy);
        std::string text;
        for (const json& l : copy) text += l.dump() + "\n";
        return text;
    };
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"truncated", original.substr(0, original.size() / 2 + 7), "the file is truncated"},
        {"garbage", "\x7f" "ELF\x02\x01 not a recording\n\x00\x01\n", "not a replay file"},
        {"empty", "", "the file is empty"},
        {"wrong version", edit([](auto& l) { l[0]["version"] = 99; }), "replay format version 99; this game reads version 1"},
        {"other content", edit([](auto& l) { l[0]["content"] = "fnv1a64:0000000000000000"; }), "recorded on other game content"},
        {"scene outside the assets", edit([](auto& l) { l[0]["scene"] = "../../save"; }), "the header's 'scene' is missing or wrong"},
        {"frame missing", edit([](auto& l) { l.erase(l.begin() + 5); }), "line 6 is not frame 5"},
        {"bad saved value", edit([](auto& l) { l[0]["save"]["Gold_1"] = json::array({"int", "many"}); }), "the saved key 'Gold_1'"},
        {"unknown event", edit([](auto& l) { l[3]["ev"] = json::array({json::array({"zap", 1})}); }), "unknown event"},
        {"end count", edit([](auto& l) { l.back()["frames"] = 3; }), "the end line counts 3 frames"},
    };
    for (const Case& c : cases) {
        const fs::path file = dir / "broken.rec", data = dir / "never";
        // The unnamed stream closes at the end of the statement, so the text is on disk before the
        // game reads it.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        const GameRun r = Replay(file, "--data-dir " + data.string());
        EXPECT_EQ(r.code, 2) << c.name << ": " << r.out << r.err;
        EXPECT_EQ(r.err.rfind("replay: " + file.string() + ": ", 0), 0u) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
        // The file has to be checked in full before a save folder is made, even when the error is
        // in its last line.
        EXPECT_FALSE(fs::exists(data)) << c.name;
    }
}

TEST_F(ReplayCommand, RecordingWithoutAnEndReplaysWhatItHas) {
    std::vector<json> lines = ReadLines(Level1());
    lines.resize(lines.size() / 2);  // as a crash leaves it: whole lines up to the last frame run
    const fs::path file = dir / "crashed.rec";
    WriteLines(file, lines);
    const GameRun r = Replay(file);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    // Only the header is subtracted here, as this file has no end line.
    EXPECT_NE(r.out.find("replay: " + std::to_string(lines.size() - 1) + " frames, the recording has no end"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("cannot be checked"), std::string::npos) << r.out;
}

TEST_F(ReplayCommand, NeverReplaysOverAnExistingSave) {
    const fs::path save = dir / "player";
    ASSERT_EQ(Run("prefs set recentlevel int 9 --data-dir " + save.string()).code, 0);
    const GameRun r = Replay(Level1(), "--data-dir " + save.string());
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("is not empty"), std::string::npos) << r.err;
    // Compares the complete output, so an added key would show as well as a changed one.
    EXPECT_EQ(Run("prefs dump --data-dir " + save.string()).out, "{\n  \"recentlevel\": 9\n}\n");
}

TEST_F(ReplayCommand, OptionsThatWouldChangeTheRunAreRefused) {
    // The recording already fixes these choices, so each option is refused on its own, with exit
    // code 2.
    for (const char* option : {"--autoplay", "--seed 3", "--lang French", "--frames 10", "--record x.rec"}) {
        const GameRun r = Replay(Level1(), option);
        EXPECT_EQ(r.code, 2) << option;
        EXPECT_NE(r.err.find("cannot be combined with it"), std::string::npos) << option << ": " << r.err;
    }
}

// A run stopped by SIGTERM still ends its recording with the final state. The state log, read
// through a pipe, says when the game has run some frames: no clock is involved.
TEST_F(ReplayCommand, RunStoppedBySigtermEndsWithAValidRecording) {
    const fs::path file = dir / "stopped.rec", pipe = dir / "frames.pipe";
    // Opening a pipe blocks until the other end is opened too, so the child's open and the fopen
    // below wait for each other.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string data = (dir / "data").string();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Held open across exec: a child that cannot start still ends the parent's read.
        if (open(pipe.c_str(), O_WRONLY) < 0) _exit(126);
        // The child's own output is dropped; only the state log comes back, through the pipe.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(GARRISON_BINARY, GARRISON_BINARY, "--headless", "--autoplay", "--seed", "9", "--data-dir", data.c_str(),
              "--record", file.c_str(), "--state-log", pipe.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the test program's own exit handlers, which
        // must not run in the forked copy.
        _exit(127);
    }
    FILE* frames = fopen(pipe.c_str(), "r");
    ASSERT_NE(frames, nullptr);
    int ended = 0;
    char line[1 << 16];
    // Counts the lines that consist of just E, one per finished frame. If the child dies early,
    // the read ends and the check below fails instead of hanging.
    while (ended < 900 && fgets(line, sizeof line, frames))
        if (std::string(line) == "E\n") ++ended;
    EXPECT_EQ(ended, 900);
    kill(child, SIGTERM);
    // Keeps reading until the child closes the pipe. If nobody read, it could block on a full
    // pipe, or get SIGPIPE once the reader closed, before writing its end line.
    while (fgets(line, sizeof line, frames)) {
    }
    fclose(frames);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A normal exit with 0 shows that the game handled the signal; dying from it would make
    // WIFEXITED false.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const std::vector<json> lines = ReadLines(file);
    // At least the header, the 900 frames counted and the end; more frames may have run before the
    // signal took effect.
    ASSERT_GE(lines.size(), 902u);
    ASSERT_TRUE(lines.back().contains("end"));
    EXPECT_EQ(lines.back()["frames"], lines.size() - 2);
    const GameRun r = Replay(file);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("frames, final state matches"), std::string::npos) << r.out;
}

// The window's steps vary from frame to frame; the replay takes them from the file.
TEST_F(ReplayCommand, WindowRecordingReplaysHeadless) {
    const fs::path file = dir / "window.rec";
    // The SDL drivers give a window and sound without a display or audio device, so the windowed
    // path runs on any machine. The replay below gets neither setting.
    const GameRun rec = Run("--autoplay --frames 240 --seed 2 --data-dir " + (dir / "data").string() + " --record " +
                                file.string(),
                            "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy");
    ASSERT_EQ(rec.code, 0) << rec.err;
    const std::vector<json> lines = ReadLines(file);
    // A header, 240 frames and an end.
    ASSERT_EQ(lines.size(), 242u);
    // The window size is recorded as the first event of the first frame, so a replay without that
    // window gets the same 540 by 960.
    EXPECT_EQ(lines[1]["ev"][0], json::parse(R"(["size",540,960])"));
    const GameRun r = Replay(file);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("replay: 240 frames, final state matches"), std::string::npos) << r.out;
}

}  // namespace
