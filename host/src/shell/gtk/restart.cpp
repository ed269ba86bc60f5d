#include "shell/gtk/restart.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace norva::shell::gtk {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Children of this process that have not ended (zombies have ended).
std::vector<pid_t> living_children() {
  std::vector<pid_t> children;
  const pid_t self = getpid();
  DIR* proc = opendir("/proc");
  if (!proc) return children;
  while (const dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (*end != '\0' || pid <= 0) continue;
    const std::string stat = read_file("/proc/" + std::string(entry->d_name) + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    char state = 0;
    long parent = 0;
    fields >> state >> parent;
    if (parent == self && state != 'Z') children.push_back(static_cast<pid_t>(pid));
  }
  closedir(proc);
  return children;
}

}  // namespace

Error replace_process() {
  // The arguments as this process was started with them.
  const std::string cmdline = read_file("/proc/self/cmdline");
  std::vector<std::string> args;
  for (std::size_t start = 0; start < cmdline.size();) {
    const std::size_t end = cmdline.find('\0', start);
    args.push_back(cmdline.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (args.empty()) return Error{"cannot read this program's arguments"};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  if (access("/proc/self/exe", X_OK) != 0) {
    return Error{std::string("cannot start the program again: ") + std::strerror(errno)};
  }

  // WebKit's processes end when their connections to this one close.
  syscall(SYS_close_range, 3u, ~0u, 0u);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!living_children().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The new program would never reap the ones that ended.
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  execv("/proc/self/exe", argv.data());
  // Past the point of return: nothing is left to show the failure with but stderr.
  const std::string failure =
      std::string("cannot start the program again: ") + std::strerror(errno) + "\n";
  [[maybe_unused]] auto written = write(STDERR_FILENO, failure.data(), failure.size());
  _exit(EXIT_FAILURE);
}

}  // namespace norva::shell::gtk
