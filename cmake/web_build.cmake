# The web build (Emscripten, see cmake/web.cmake): the engine, the game and the app from the same
# sources as the desktop, the platform parts a browser lacks swapped for those in src/platform/web,
# and the assets the native build generated, packaged as jade.data. Output: jade.js, jade.wasm,
# jade.data and the page, in the build folder.
set(JADE_NATIVE_ASSETS "${CMAKE_SOURCE_DIR}/build/assets" CACHE PATH
    "The native build's generated assets, packaged for the browser")
if(NOT IS_DIRECTORY "${JADE_NATIVE_ASSETS}/Sprites")
  message(FATAL_ERROR "No generated assets in ${JADE_NATIVE_ASSETS}: build the native game first "
                      "(or pass -DJADE_NATIVE_ASSETS=DIR)")
endif()
find_program(JADE_OGGENC oggenc REQUIRED)
set(JADE_FONT_DIR /usr/share/fonts/truetype/dejavu CACHE PATH "Where DejaVuSans.ttf and DejaVuSans-Bold.ttf are")

find_package(SDL2 CONFIG REQUIRED)
# SDL2_image 2.6.3's config asks for libjpeg and libpng even when stb_image reads both formats,
# as in this build: empty stand-ins answer for them.
foreach(stand_in JPEG::JPEG PNG::PNG)
  if(NOT TARGET ${stand_in})
    add_library(${stand_in} INTERFACE IMPORTED)
  endif()
endforeach()
find_package(SDL2_image CONFIG REQUIRED)
find_package(SDL2_ttf CONFIG REQUIRED)
find_package(SDL2_mixer CONFIG REQUIRED)
find_package(pugixml CONFIG REQUIRED)

# Found before libc++'s headers: the <coroutine> shim.
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/src/platform/web/include)
# Exceptions stay off as Emscripten builds by default (no thread can fail to start: none is).
add_compile_options(-Wno-deprecated-experimental-coroutine)

file(GLOB JADE_ENGINE_SOURCES CONFIGURE_DEPENDS src/platform/*.cpp src/platform/headless/*.cpp)
# Desktop-only: libcurl, flock, the desktop's URL opener. Their browser versions are in web/.
list(FILTER JADE_ENGINE_SOURCES EXCLUDE REGEX "/src/platform/(http|data_folder_lock|os_open_url)\\.cpp$")
file(GLOB JADE_WEB_SOURCES CONFIGURE_DEPENDS src/platform/web/*.cpp)
# The browser's versions leave some of the desktop versions' members unused.
set_source_files_properties(${JADE_WEB_SOURCES} PROPERTIES COMPILE_OPTIONS -Wno-unused-private-field)
add_library(jade_engine STATIC ${JADE_ENGINE_SOURCES} ${JADE_WEB_SOURCES})
target_include_directories(jade_engine PUBLIC src)
target_link_libraries(jade_engine PUBLIC pugixml::pugixml)

file(GLOB_RECURSE JADE_GAME_SOURCES CONFIGURE_DEPENDS
     src/board/*.cpp src/anim/*.cpp src/audio/*.cpp src/text/*.cpp src/game/*.cpp
     src/menus/*.cpp src/ads/*.cpp src/scenes/*.cpp)
add_library(jade_game STATIC ${JADE_GAME_SOURCES})
target_link_libraries(jade_game PUBLIC jade_engine)

file(GLOB JADE_SDL_SOURCES CONFIGURE_DEPENDS src/platform/sdl/*.cpp)
add_library(jade_sdl STATIC ${JADE_SDL_SOURCES})
target_link_libraries(jade_sdl PUBLIC jade_engine SDL2::SDL2-static SDL2_image::SDL2_image-static
                      SDL2_ttf::SDL2_ttf-static SDL2_mixer::SDL2_mixer-static)

# The packaged assets: the native ones, with the music as Ogg Vorbis (a tenth of the WAV's bytes).
set(JADE_WEB_ASSETS "${CMAKE_BINARY_DIR}/assets")
file(GLOB_RECURSE JADE_NATIVE_ASSET_FILES CONFIGURE_DEPENDS "${JADE_NATIVE_ASSETS}/*")
add_custom_command(
  OUTPUT "${CMAKE_BINARY_DIR}/assets.stamp"
  COMMAND ${CMAKE_COMMAND} -E rm -rf "${JADE_WEB_ASSETS}"
  COMMAND ${CMAKE_COMMAND} -E copy_directory "${JADE_NATIVE_ASSETS}" "${JADE_WEB_ASSETS}"
  COMMAND ${JADE_OGGENC} -Q -q 2 -o "${JADE_WEB_ASSETS}/Sounds/music.ogg" "${JADE_WEB_ASSETS}/Sounds/music.wav"
  COMMAND ${CMAKE_COMMAND} -E rm -f "${JADE_WEB_ASSETS}/Sounds/music.wav"
  COMMAND ${CMAKE_COMMAND} -E touch "${CMAKE_BINARY_DIR}/assets.stamp"
  DEPENDS ${JADE_NATIVE_ASSET_FILES}
  COMMENT "Packaging the native assets for the web")
add_custom_target(jade_web_assets DEPENDS "${CMAKE_BINARY_DIR}/assets.stamp")

file(GLOB JADE_APP_SOURCES CONFIGURE_DEPENDS src/app/*.cpp)
add_executable(jade ${JADE_APP_SOURCES})
set_target_properties(jade PROPERTIES SUFFIX ".js")
target_link_libraries(jade PRIVATE jade_game jade_sdl)
target_compile_definitions(jade PRIVATE JADE_DEFAULT_ASSETS="/assets" JADE_INSTALLED_ASSETS="assets")
add_dependencies(jade jade_web_assets)
# SDL's audio on Web Audio calls these helpers of Emscripten's library from its JavaScript (a file,
# as the names' dollar signs would not survive the shell).
file(WRITE ${CMAKE_BINARY_DIR}/library_funcs.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
target_link_options(jade PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
  -sENVIRONMENT=web -sEXIT_RUNTIME=0 -sFORCE_FILESYSTEM=1 -lidbfs.js -sFETCH=1
  -sEXPORTED_RUNTIME_METHODS=callMain,FS,IDBFS,ENV
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/library_funcs.json"
  "--preload-file=${JADE_WEB_ASSETS}@/assets")
# The text's fonts, where the desktop build finds them (fonts-dejavu-core).
foreach(font DejaVuSans.ttf DejaVuSans-Bold.ttf)
  target_link_options(jade PRIVATE "--preload-file=${JADE_FONT_DIR}/${font}@/usr/share/fonts/truetype/dejavu/${font}")
endforeach()
# The page and its script beside the build's output, so the folder is what a server serves.
foreach(page index.html)
  configure_file(${CMAKE_SOURCE_DIR}/web/${page} ${CMAKE_BINARY_DIR}/${page} COPYONLY)
endforeach()
# The data folder's JavaScript half: mounted on IndexedDB and read in before main() runs
# (src/platform/web/web_storage.h). Replies are never cached in IndexedDB, so the fetch library
# need not open a database of its own before the game starts.
set(JADE_WEB_PRE_JS ${CMAKE_SOURCE_DIR}/src/platform/web/web_storage.js)
target_link_options(jade PRIVATE "SHELL:--pre-js ${JADE_WEB_PRE_JS}" -sFETCH_SUPPORT_INDEXEDDB=0)
set_property(TARGET jade APPEND PROPERTY LINK_DEPENDS ${JADE_WEB_PRE_JS})
