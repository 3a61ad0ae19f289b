/*
 * Chooses what the process does by its first argument: a tool's word runs that tool on the
 * arguments after it, with standard output and error to write to, and its status becomes the
 * process's. With another first argument, or none, the whole list goes to ParseCommandLine and the
 * game runs.
 */
#include <iostream>
#include <string>
#include <vector>

#include "bench/BenchCommand.h"
#include "app/CommandLine.h"
#include "app/GameApp.h"
#include "app/PrefsTool.h"
#include "app/SaveCheck.h"
#include "app/SimulateCommand.h"
#include "app/ValidateContent.h"
#include "platform/core/Log.h"

int main(int argc, char** argv) {
    platform::UseStandardErrorLog();
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "prefs")
        return platform::RunPrefsTool(std::vector<std::string>(args.begin() + 1, args.end()), std::cout, std::cerr);
    if (!args.empty() && args[0] == "validate")
        return ValidateContent::RunCommand(std::vector<std::string>(args.begin() + 1, args.end()), std::cout, std::cerr);
    if (!args.empty() && args[0] == "simulate")
        return SimulateCommand::RunCommand(std::vector<std::string>(args.begin() + 1, args.end()), std::cout, std::cerr);
    if (!args.empty() && args[0] == "check-save")
        return SaveCheck::RunCommand(std::vector<std::string>(args.begin() + 1, args.end()), std::cout, std::cerr);
    if (!args.empty() && args[0] == "bench")
        return RunBenchCommand(std::vector<std::string>(args.begin() + 1, args.end()), std::cout, std::cerr);

    AppOptions options;
    int exitCode = 0;
    // False ends the process before GameApp is built, with the status the parser left in exitCode,
    // or 0 if it set none.
    if (!ParseCommandLine(args, options, exitCode)) return exitCode;
    GameApp app(options);
    return app.Run();
}
