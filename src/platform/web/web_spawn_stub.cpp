// A browser page starts no programs: the desktop's URL opener, built here until the page opens
// links itself, is told so and logs the refusal.
#include <spawn.h>

#include <cerrno>

extern "C" int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                            char* const[], char* const[]) {
  return ENOSYS;
}
