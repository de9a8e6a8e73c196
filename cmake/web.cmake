# The browser build: `emcmake cmake -S . -B build-web -DZELKO_PIC=build/ZELKO.PIC`
# (tools/web/build-site.sh does it all). The game with the web host becomes
# zelko.js and zelko.wasm in site/, beside the page and ZELKO.PIC: a folder
# any static web host serves as it is.
#
# No Emscripten ports: the host is our own, on emscripten/html5.h. The
# game's waits run through Asyncify, so its code stays one plain loop.
set(ZELKO_PIC "" CACHE FILEPATH "The ZELKO.PIC to put in the site (drawn by the native build's zelko-mkpic)")
set(ZELKO_ICON "" CACHE FILEPATH "The page's icon, a PNG (the native build's icons/hicolor/64x64/apps/zelko.png)")
set(ZELKO_SITE ${CMAKE_BINARY_DIR}/site)

file(GLOB_RECURSE ZELKO_WEB_SOURCES CONFIGURE_DEPENDS src/platform/web/*.cpp)
# The shared picture code by name: the folder also holds code for libraries
# the browser has no use for.
add_executable(zelko ${ZELKO_GAME_SOURCES} ${ZELKO_SHARED_HOST_SOURCES} ${ZELKO_RECORD_SOURCES}
  ${ZELKO_INPUT_SOURCES} src/platform/picture/scaler.cpp src/platform/picture/tile_areas.cpp
  src/platform/picture/picture_changes.cpp ${ZELKO_WEB_SOURCES})
target_include_directories(zelko PRIVATE src)
set_target_properties(zelko PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZELKO_SITE} SUFFIX .js)
target_compile_options(zelko PRIVATE -Os ${ZELKO_GAME_OPTIONS})
# ASYNCIFY: WaitRetrace, Delay and the key waits sleep in emscripten_sleep.
# The game reaches them only through direct calls (the keystroke gates and
# the quit handler never wait), so indirect calls need no instrumenting.
# Memory may grow: the picture is as large as the screen in full screen.
# The run-time error report names the address it was raised from
# (__builtin_return_address), which wasm finds through the offset converter.
target_link_options(zelko PRIVATE -Os -sENVIRONMENT=web -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT
  -sASYNCIFY_STACK_SIZE=16384 -sUSE_OFFSET_CONVERTER -sALLOW_MEMORY_GROWTH -sINITIAL_MEMORY=33554432
  -sEXPORTED_FUNCTIONS=_main,_zelko_web_stats,_zelko_web_shown_frame,_zelko_web_replay_report
  -sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString,HEAP32)

# The page, its script and the artwork beside the program.
set(ZELKO_PAGE_FILES ${CMAKE_SOURCE_DIR}/src/platform/web/page/index.html
  ${CMAKE_SOURCE_DIR}/src/platform/web/page/zelko-page.js)
set(ZELKO_SITE_FILES "")
foreach(file ${ZELKO_PAGE_FILES})
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${ZELKO_SITE}/${name} COMMAND ${CMAKE_COMMAND} -E copy ${file} ${ZELKO_SITE}/${name}
    DEPENDS ${file} VERBATIM)
  list(APPEND ZELKO_SITE_FILES ${ZELKO_SITE}/${name})
endforeach()
if(ZELKO_PIC)
  add_custom_command(OUTPUT ${ZELKO_SITE}/ZELKO.PIC COMMAND ${CMAKE_COMMAND} -E copy ${ZELKO_PIC} ${ZELKO_SITE}/ZELKO.PIC
    DEPENDS ${ZELKO_PIC} VERBATIM)
  list(APPEND ZELKO_SITE_FILES ${ZELKO_SITE}/ZELKO.PIC)
endif()
if(ZELKO_ICON)
  add_custom_command(OUTPUT ${ZELKO_SITE}/zelko.png COMMAND ${CMAKE_COMMAND} -E copy ${ZELKO_ICON} ${ZELKO_SITE}/zelko.png
    DEPENDS ${ZELKO_ICON} VERBATIM)
  list(APPEND ZELKO_SITE_FILES ${ZELKO_SITE}/zelko.png)
endif()
add_custom_target(zelko_site ALL DEPENDS ${ZELKO_SITE_FILES})
