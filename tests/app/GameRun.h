#pragma once
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Runs the game binary as a player or a tester would, capturing what it printed.
struct GameRun {
    int code = -1;
    std::string out;
    std::string err;

    static std::string ReadFile(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // `env` is put before the command (for example "SDL_VIDEODRIVER=offscreen"); the output
    // files go into `dir`, which the test owns.
    static GameRun Start(const std::filesystem::path& dir, const std::string& args, const std::string& env = "") {
        const std::filesystem::path out = dir / "stdout.txt", err = dir / "stderr.txt";
        const std::string command = (env.empty() ? "" : "env " + env + " ") + std::string(GARRISON_BINARY) + " " +
                                    args + " >" + out.string() + " 2>" + err.string();
        const int status = std::system(command.c_str());
        GameRun r;
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadFile(out);
        r.err = ReadFile(err);
        return r;
    }
};
