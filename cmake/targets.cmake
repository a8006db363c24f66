# The product's libraries and the game, their sources by folder: the one graph every build uses.
# The platform picks the backend folders; what is the platform's own (packages, link options, the
# install, the web's packs and site) stays in CMakeLists.txt and cmake/web_build.cmake.
#
#   jade_leaf    the leaf services below everything: the debug log, the XML reader, atomic files
#   jade_board   src/board: the board as values, its rules, layouts, solver, verdict, history,
#                record and saved game, on jade_leaf alone, so a server or a tool links it without
#                an engine (tests/board_includes.cmake keeps its includes to the leaf headers)
#   jade_engine  src/engine, src/ui, src/services; the headless backend (every test runs frames on
#                it) and the platform's transports: backends/posix on the desktop (libcurl, flock,
#                the URL opener), backends/web in a browser
#   jade_game    the game: the folders above the board
#   jade_sdl     the window, renderer, fonts, audio and input (backends/sdl)
#   jade         the app (src/app)
# The fuzz build makes the two libraries only, whole: a reader of outside input added anywhere in
# them is in the fuzzers' reach without a list to keep (clang with every sanitizer: about 50 s on
# 2 cores, twice the hand-picked readers of before).

if(EMSCRIPTEN)
  set(JADE_TRANSPORT_BACKEND web)
else()
  set(JADE_TRANSPORT_BACKEND posix)
endif()

# The .cpp files of folders under src/ (and their subfolders).
function(jade_folder_sources out)
  set(files)
  foreach(folder ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

set(JADE_LEAF_SOURCES ${CMAKE_SOURCE_DIR}/src/engine/log.cpp ${CMAKE_SOURCE_DIR}/src/engine/xml.cpp
    ${CMAKE_SOURCE_DIR}/src/services/atomic_file.cpp)
jade_folder_sources(JADE_ENGINE_SOURCES engine ui services
                    backends/headless backends/${JADE_TRANSPORT_BACKEND})
list(REMOVE_ITEM JADE_ENGINE_SOURCES ${JADE_LEAF_SOURCES})
jade_folder_sources(JADE_BOARD_SOURCES board)
jade_folder_sources(JADE_GAME_SOURCES anim audio text game menus ads scenes)
jade_folder_sources(JADE_SDL_SOURCES backends/sdl)
jade_folder_sources(JADE_APP_SOURCES app)

add_library(jade_leaf STATIC ${JADE_LEAF_SOURCES})
target_include_directories(jade_leaf PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(jade_leaf PUBLIC pugixml::pugixml)

add_library(jade_board STATIC ${JADE_BOARD_SOURCES})
target_link_libraries(jade_board PUBLIC jade_leaf)

add_library(jade_engine STATIC ${JADE_ENGINE_SOURCES})
target_link_libraries(jade_engine PUBLIC jade_leaf)

add_library(jade_game STATIC ${JADE_GAME_SOURCES})
target_link_libraries(jade_game PUBLIC jade_board jade_engine)

if(JADE_FUZZ)
  return()
endif()

add_library(jade_sdl STATIC ${JADE_SDL_SOURCES})
target_link_libraries(jade_sdl PUBLIC jade_engine)

add_executable(jade ${JADE_APP_SOURCES})
target_link_libraries(jade PRIVATE jade_game jade_sdl)
