# What every build of the game shares: the sources of the game itself, of
# the recorder and the input rules that go with every host, of the headless
# host and of the replay tool; and the game's compile options. The main
# build and the builds for other kinds of machine (tests/cross) both read
# them from here.
get_filename_component(ZELKO_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)

# Game code: everything under src/ except the hosts.
file(GLOB ZELKO_GAME_SOURCES CONFIGURE_DEPENDS
  ${ZELKO_SOURCE_DIR}/src/state/*.cpp ${ZELKO_SOURCE_DIR}/src/gfx/*.cpp ${ZELKO_SOURCE_DIR}/src/render/*.cpp
  ${ZELKO_SOURCE_DIR}/src/match/*.cpp ${ZELKO_SOURCE_DIR}/src/match/field/*.cpp ${ZELKO_SOURCE_DIR}/src/shell/*.cpp)

file(GLOB ZELKO_RECORD_SOURCES CONFIGURE_DEPENDS ${ZELKO_SOURCE_DIR}/src/record/*.cpp)
file(GLOB ZELKO_INPUT_SOURCES CONFIGURE_DEPENDS ${ZELKO_SOURCE_DIR}/src/platform/input/*.cpp)
file(GLOB ZELKO_HEADLESS_SOURCES CONFIGURE_DEPENDS ${ZELKO_SOURCE_DIR}/src/platform/headless/*.cpp)
# Shared by every host: the machine model and where the game's data files
# are found (ZELKO_DATA_FROM_PROGRAM: the installed data folder, relative to
# the program's).
set(ZELKO_SHARED_HOST_SOURCES ${ZELKO_SOURCE_DIR}/src/platform/machine.cpp ${ZELKO_SOURCE_DIR}/src/platform/data_files.cpp
  ${ZELKO_SOURCE_DIR}/src/platform/time_of_day.cpp)
set_source_files_properties(${ZELKO_SOURCE_DIR}/src/platform/data_files.cpp PROPERTIES
  COMPILE_DEFINITIONS "ZELKO_DATA_FROM_PROGRAM=\"${ZELKO_DATA_FROM_PROGRAM}\"")
set(ZELKO_HEADLESS_HOST_SOURCES ${ZELKO_SHARED_HOST_SOURCES} ${ZELKO_RECORD_SOURCES}
  ${ZELKO_INPUT_SOURCES} ${ZELKO_HEADLESS_SOURCES})

# The game's float expressions round at every step on every machine: no
# fused multiply-add, which GCC would use on AArch64 and x86-64 has not.
set(ZELKO_GAME_OPTIONS -ffp-contract=off)

# The replay tool, built for every kind of machine.
file(GLOB ZELKO_REPLAY_SOURCES CONFIGURE_DEPENDS ${ZELKO_SOURCE_DIR}/tools/replay/*.cpp)
