// Opening links on the desktop: the desktop's opener, started without a shell.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "engine/log.h"
#include "services/os.h"

extern char** environ;

namespace jade {

bool Os::OpenUrl(std::string_view url) {
  if (!IsOpenableUrl(url)) {
    Log::Write("Refused to open URL: " + std::string(url));
    return false;
  }
  const char* configured = std::getenv("JADE_URL_OPENER");
  std::string opener = configured ? configured : "";
  if (opener.empty()) opener = "xdg-open";
  std::string arg(url);
  char* argv[] = {opener.data(), arg.data(), nullptr};
  pid_t pid = 0;
  // The opener gets standard input, output and error and nothing else: descriptors that libraries
  // opened without close-on-exec (music, fonts, the HTTP client's) stay in the game.
  posix_spawn_file_actions_t* fileActions = nullptr;
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  posix_spawn_file_actions_t actions;
  if (::posix_spawn_file_actions_init(&actions) == 0) {
    fileActions = &actions;
    ::posix_spawn_file_actions_addclosefrom_np(fileActions, STDERR_FILENO + 1);
  }
#endif
  int err = ::posix_spawnp(&pid, opener.c_str(), fileActions, nullptr, argv, environ);
  if (fileActions) ::posix_spawn_file_actions_destroy(fileActions);
  if (err != 0) {
    Log::Write("Cannot start " + opener + " for " + arg + ": " + std::strerror(err));
    return false;
  }
  // The opener usually exits at once, but a fallback browser may stay in the foreground; reap it
  // off the frame loop so the game never blocks and no zombie is left.
  std::thread([pid, opener] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
      Log::Write(opener + " exited with status " + std::to_string(WEXITSTATUS(status)));
  }).detach();
  return true;
}

}  // namespace jade
