/*
 * Starts other programs with posix_spawn and waits for each to end, either dropping its output or
 * collecting it through a pipe. Collected output in the form of name=value words can then be
 * turned into a map of numbers. Both runners reap their child before they return, once it has
 * started.
 */
#include "bench/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

extern char** environ;

namespace parlivo::bench {
namespace {

// The pointers borrow from the texts, which must outlive the spawn. The closing null marks the end
// of the list for exec.
std::vector<char*> Pointers(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

int RunQuietly(const std::vector<std::string>& command, const std::vector<std::string>& environment) {
  std::vector<char*> args = Pointers(command), env = Pointers(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal has no exit status and gives -1 as well.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool RunForOutput(const std::string& program, const std::vector<std::string>& args, std::string& output) {
  int out[2];
  if (pipe(out) != 0) return false;
  std::vector<std::string> command = {program};
  command.insert(command.end(), args.begin(), args.end());
  std::vector<char*> argv = Pointers(command);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must go before the reading: while it is open, read would never report
  // the end.
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return false;
  }
  output.clear();
  char chunk[4096];
  // Read to the end before waiting: a child blocked on a full pipe would never exit.
  for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;)
    output.append(chunk, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Figures ParseFigures(const std::string& line) {
  Figures figures;
  std::istringstream words(line);
  std::string word;
  // "files=12 done" gives files 12 and skips "done"; a repeated name keeps its last value.
  while (words >> word)
    if (const std::size_t eq = word.find('='); eq != std::string::npos)
      figures[word.substr(0, eq)] = std::atof(word.c_str() + eq + 1);
  return figures;
}

std::string OwnFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path().string(); }

}  // namespace parlivo::bench
