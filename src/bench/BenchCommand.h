#pragma once
#include <ostream>
#include <string>
#include <vector>

// `garrison bench NAME [--runs N]`: runs one named benchmark several times and prints one
// JSON line of medians. Exit 2 for an unknown name.
int RunBenchCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
