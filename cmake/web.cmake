# Toolchain of the web build: Debian's Emscripten, and the libraries scripts/build-web-deps.sh
# built into its cache (pass -DJADE_WEB_DEPS=<the prefix it printed>).
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
if(NOT JADE_WEB_DEPS)
  message(FATAL_ERROR "JADE_WEB_DEPS is not set: run scripts/build-web-deps.sh and pass its prefix")
endif()
list(PREPEND CMAKE_FIND_ROOT_PATH "${JADE_WEB_DEPS}")
list(PREPEND CMAKE_PREFIX_PATH "${JADE_WEB_DEPS}")
# Emscripten's own sysroot holds a config of its SDL2 port, which downloads: ours comes first.
set(SDL2_DIR "${JADE_WEB_DEPS}/lib/cmake/SDL2" CACHE PATH "")
