// Running the other programs of a measurement: grep, the walk-and-read floor
// and this benchmark itself in a fresh process, each to its end.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace parlivo::bench {

// Runs a command with its output to /dev/null; its exit status, or -1.
int RunQuietly(const std::vector<std::string>& command, const std::vector<std::string>& environment);

// Runs a program with the environment of this one and gives what it wrote to
// its output; false when it could not run or did not end with status 0.
bool RunForOutput(const std::string& program, const std::vector<std::string>& args, std::string& output);

// "name=value name=value ..." as the measuring processes print their figures.
using Figures = std::map<std::string, double>;
Figures ParseFigures(const std::string& line);

// The folder of this program's own file, where the other benchmark programs lie.
std::string OwnFolder();

}  // namespace parlivo::bench
