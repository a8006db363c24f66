# The web build (Emscripten, see cmake/web.cmake): the engine, the game and the app from the same
# target graph as the desktop (cmake/targets.cmake, which picks src/backends/web for the browser),
# and the assets the native build generated, in packs. Output: jade.js and jade.wasm in the build
# folder, and the site, site/: only the page's files, named by content and precompressed
# (web/build_site.py), which any static server or CDN can serve.
set(JADE_NATIVE_ASSETS "${CMAKE_SOURCE_DIR}/build/assets" CACHE PATH
    "The native build's generated assets, packaged for the browser")
if(NOT IS_DIRECTORY "${JADE_NATIVE_ASSETS}/Sprites")
  message(FATAL_ERROR "No generated assets in ${JADE_NATIVE_ASSETS}: build the native game first "
                      "(or pass -DJADE_NATIVE_ASSETS=DIR)")
endif()
find_program(JADE_OGGENC oggenc REQUIRED)
find_program(JADE_OPTIPNG optipng REQUIRED)
find_program(JADE_PYFTSUBSET pyftsubset REQUIRED)
find_program(JADE_BROTLI brotli REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(JADE_NATIVE_WEB_ICONS "${JADE_NATIVE_ASSETS}/../web_icons" CACHE PATH
    "The web page's icons the native build drew (jade_uiart web)")
set(JADE_FONT_DIR /usr/share/fonts/truetype/dejavu CACHE PATH "Where DejaVuSans.ttf and DejaVuSans-Bold.ttf are")
set(JADE_WEB_JOBS 4 CACHE STRING "Parallel jobs of the asset and site steps")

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
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/src/backends/web/include)
# Exceptions stay off as Emscripten builds by default (no thread can fail to start: none is).
add_compile_options(-Wno-deprecated-experimental-coroutine)

include(${CMAKE_SOURCE_DIR}/cmake/targets.cmake)
# The browser's versions leave some of the desktop versions' members unused.
file(GLOB JADE_WEB_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/backends/web/*.cpp)
set_source_files_properties(${JADE_WEB_SOURCES} PROPERTIES COMPILE_OPTIONS -Wno-unused-private-field)
# The SDL2 family from the cache, linked in whole.
target_link_libraries(jade_sdl PUBLIC SDL2::SDL2-static SDL2_image::SDL2_image-static
                      SDL2_ttf::SDL2_ttf-static SDL2_mixer::SDL2_mixer-static)

# The packaged assets: the native ones, with the music as Ogg Vorbis (a tenth of the WAV's bytes)
# and every picture's compressed data packed tighter, the pixels and their format unchanged
# (optipng without its reductions: -nc -nb -np).
set(JADE_WEB_ASSETS "${CMAKE_BINARY_DIR}/assets")
file(GLOB_RECURSE JADE_NATIVE_ASSET_FILES CONFIGURE_DEPENDS "${JADE_NATIVE_ASSETS}/*")
add_custom_command(
  OUTPUT "${CMAKE_BINARY_DIR}/assets.stamp"
  COMMAND ${CMAKE_COMMAND} -E rm -rf "${JADE_WEB_ASSETS}"
  COMMAND ${CMAKE_COMMAND} -E copy_directory "${JADE_NATIVE_ASSETS}" "${JADE_WEB_ASSETS}"
  COMMAND ${JADE_OGGENC} -Q -q 2 -o "${JADE_WEB_ASSETS}/Sounds/music.ogg" "${JADE_WEB_ASSETS}/Sounds/music.wav"
  COMMAND ${CMAKE_COMMAND} -E rm -f "${JADE_WEB_ASSETS}/Sounds/music.wav"
  COMMAND sh -c "find \"$0\" -name '*.png' -print0 | xargs -0 -P \"$1\" -n 16 \"$2\" -quiet -o2 -nc -nb -np -strip all"
          "${JADE_WEB_ASSETS}" "${JADE_WEB_JOBS}" "${JADE_OPTIPNG}"
  COMMAND ${CMAKE_COMMAND} -E touch "${CMAKE_BINARY_DIR}/assets.stamp"
  DEPENDS ${JADE_NATIVE_ASSET_FILES}
  COMMENT "Packaging the native assets for the web"
  VERBATIM)
add_custom_target(jade_web_assets DEPENDS "${CMAKE_BINARY_DIR}/assets.stamp")

# The text's fonts, cut to the scripts of the game's languages and those a promotion's text may
# use (Latin, Greek, Cyrillic, punctuation and common symbols): a third of their bytes.
set(JADE_WEB_FONT_RANGES "U+0020-007E,U+00A0-024F,U+0300-036F,U+0370-03FF,U+0400-052F,U+1E00-1EFF,U+2000-206F,U+20A0-20CF,U+2100-214F,U+2190-21FF,U+2200-22FF,U+2300-23FF,U+25A0-25FF,U+2600-26FF,U+2700-27BF,U+FFFD")
set(JADE_WEB_FONTS)
set(JADE_WEB_FONT_ARGS)
foreach(font DejaVuSans.ttf DejaVuSans-Bold.ttf)
  set(cut "${CMAKE_BINARY_DIR}/fonts/${font}")
  add_custom_command(OUTPUT "${cut}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/fonts"
    COMMAND ${JADE_PYFTSUBSET} "${JADE_FONT_DIR}/${font}" "--unicodes=${JADE_WEB_FONT_RANGES}"
            "--layout-features=*" "--output-file=${cut}"
    DEPENDS "${JADE_FONT_DIR}/${font}"
    COMMENT "Cutting ${font} to the game's scripts"
    VERBATIM)
  list(APPEND JADE_WEB_FONTS "${cut}")
  # Where the desktop build finds them (fonts-dejavu-core).
  list(APPEND JADE_WEB_FONT_ARGS --font "/usr/share/fonts/truetype/dejavu/${font}=${cut}")
endforeach()

set_target_properties(jade PROPERTIES SUFFIX ".js")
target_compile_definitions(jade PRIVATE JADE_DEFAULT_ASSETS="/assets" JADE_INSTALLED_ASSETS="assets")
# SDL's audio on Web Audio calls these helpers of Emscripten's library from its JavaScript (a file,
# as the names' dollar signs would not survive the shell).
file(WRITE ${CMAKE_BINARY_DIR}/library_funcs.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
target_link_options(jade PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
  -sENVIRONMENT=web -sEXIT_RUNTIME=0 -sFORCE_FILESYSTEM=1 -lidbfs.js -sFETCH=1
  -sEXPORTED_RUNTIME_METHODS=callMain,FS,IDBFS,ENV
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/library_funcs.json")
# The data folder's JavaScript half: mounted on IndexedDB and read in before main() runs
# (src/backends/web/web_storage.h). Replies are never cached in IndexedDB, so the fetch library
# need not open a database of its own before the game starts.
set(JADE_WEB_PRE_JS ${CMAKE_SOURCE_DIR}/src/backends/web/web_storage.js)
target_link_options(jade PRIVATE "SHELL:--pre-js ${JADE_WEB_PRE_JS}" -sFETCH_SUPPORT_INDEXEDDB=0)
set_property(TARGET jade APPEND PROPERTY LINK_DEPENDS ${JADE_WEB_PRE_JS})
# The assets' JavaScript half: the packs read in before main() runs and those fetched later.
set(JADE_WEB_ASSETS_JS ${CMAKE_SOURCE_DIR}/src/backends/web/web_assets.js)
target_link_options(jade PRIVATE "SHELL:--pre-js ${JADE_WEB_ASSETS_JS}")
set_property(TARGET jade APPEND PROPERTY LINK_DEPENDS ${JADE_WEB_ASSETS_JS})

# The site: the page, its service worker and manifest, the code and the packs of assets.
set(JADE_WEB_SCORES_SERVER "" CACHE STRING "best-times server the web game posts daily results to (empty: none)")
set(JADE_SITE "${CMAKE_BINARY_DIR}/site")
set(JADE_SITE_SOURCES ${CMAKE_SOURCE_DIR}/web/build_site.py ${CMAKE_SOURCE_DIR}/web/index.html
    ${CMAKE_SOURCE_DIR}/web/sw.js ${CMAKE_SOURCE_DIR}/web/manifest.webmanifest)
add_custom_command(
  OUTPUT "${CMAKE_BINARY_DIR}/site.stamp"
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/web/build_site.py
          --js $<TARGET_FILE:jade> --wasm "${CMAKE_BINARY_DIR}/jade.wasm" --assets "${JADE_WEB_ASSETS}"
          ${JADE_WEB_FONT_ARGS} --icons "${JADE_NATIVE_WEB_ICONS}" --web "${CMAKE_SOURCE_DIR}/web"
          --brotli "${JADE_BROTLI}" --cache "${CMAKE_BINARY_DIR}/site-cache" --out "${JADE_SITE}"
          --jobs "${JADE_WEB_JOBS}" --scores-server "${JADE_WEB_SCORES_SERVER}"
  COMMAND ${CMAKE_COMMAND} -E touch "${CMAKE_BINARY_DIR}/site.stamp"
  DEPENDS jade "${CMAKE_BINARY_DIR}/assets.stamp" ${JADE_WEB_FONTS} ${JADE_SITE_SOURCES}
          "${JADE_NATIVE_WEB_ICONS}/icon-512.png"
  COMMENT "Building the site"
  VERBATIM)
add_custom_target(jade_site ALL DEPENDS "${CMAKE_BINARY_DIR}/site.stamp")
