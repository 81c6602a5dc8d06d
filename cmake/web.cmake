# The web build: the library with the web page host in place of the window
# and headless hosts, and the programs as page code (NAME.js, NAME.wasm and
# NAME.data, the program's data preloaded). scripts/web.sh configures it
# with emscripten's toolchain and lays the pages out.
#
# What the native build makes at build time (the font tables, the game's
# art, the demos' data) is made by programs that run on the build machine,
# so it comes from a native build folder, PLANOR_NATIVE_BUILD, which web.sh
# builds first.
set(PLANOR_NATIVE_BUILD "" CACHE PATH "Native build folder holding generated/ and the programs' data in bin/")
set(PLANOR_WEB_GENERATED ${PLANOR_NATIVE_BUILD}/generated)
if(NOT EXISTS ${PLANOR_WEB_GENERATED}/bios_fonts.cpp OR NOT EXISTS ${PLANOR_NATIVE_BUILD}/bin/BLIXOR97.DAT)
  message(FATAL_ERROR "PLANOR_NATIVE_BUILD=${PLANOR_NATIVE_BUILD} is not a native build folder with its programs "
                      "built (scripts/web.sh build makes one)")
endif()

# C++ exceptions carry the run-time errors to the programs' mains: wasm
# catches them only when asked to.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# The drawing kernels' SSE2 paths, as wasm SIMD (every current browser has
# it): without them the plane interleave goes byte by byte, which took half
# of bmbench's time.
add_compile_options(-msimd128 -msse2)

set(WEB_DIR ${PROJECT_SOURCE_DIR}/platform/host/web)
file(GLOB PLANOR_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/platform/*.cpp
  ${PROJECT_SOURCE_DIR}/platform/*/*.cpp
  ${PROJECT_SOURCE_DIR}/units/*.cpp
  ${WEB_DIR}/*.cpp)
# Native only: the window host, its keys and icon, the native host choice, the
# disc image and CUE sheet readers, the PNG writer and the GIF recorder
# (web/absent_web.cpp stands in for the disc image, the PNG writer and the
# GIF recorder).
list(FILTER PLANOR_SOURCES EXCLUDE REGEX
  "/platform/host/(host_sdl|host_sdl_keys|window_icon|native_host_choice|png_writer|gif_recorder)\\.cpp$|/platform/devices/(cd_image|cue_sheet)\\.cpp$")
add_library(planor STATIC ${PLANOR_SOURCES}
  ${PLANOR_WEB_GENERATED}/bios_fonts.cpp ${PLANOR_WEB_GENERATED}/tavi_fonts.cpp
  ${PLANOR_WEB_GENERATED}/caption_font.cpp)
target_include_directories(planor PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/units ${PLANOR_WEB_GENERATED})
target_compile_features(planor PUBLIC cxx_std_20)

# The machine's waits sleep through ASYNCIFY, which gives the browser its
# turn; the page's folder in the browser's storage is IDBFS.
set(PLANOR_WEB_LINK_OPTIONS
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=131072 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sFORCE_FILESYSTEM=1
  -sENVIRONMENT=web -sEXPORTED_RUNTIME_METHODS=FS -lidbfs.js "SHELL:--pre-js ${WEB_DIR}/page_pre.js")

set(PLANOR_PAGES_DIR ${PROJECT_BINARY_DIR}/pages)
add_custom_target(programs)
# planor_web_program(NAME SOURCES src... [LIBS lib...] [DATA file...]):
# DATA are files of the native build's bin/, preloaded as /data/FILE.
function(planor_web_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS;DATA" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE planor ${P_LIBS})
  target_link_options(${name} PRIVATE ${PLANOR_WEB_LINK_OPTIONS})
  set(depends ${WEB_DIR}/page_pre.js)
  foreach(f ${P_DATA})
    target_link_options(${name} PRIVATE "SHELL:--preload-file ${PLANOR_NATIVE_BUILD}/bin/${f}@/data/${f}")
    list(APPEND depends ${PLANOR_NATIVE_BUILD}/bin/${f})
  endforeach()
  set_target_properties(${name} PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${PLANOR_PAGES_DIR}
                                           LINK_DEPENDS "${depends}")
  add_dependencies(programs ${name})
endfunction()

file(GLOB GAME_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/game/*.cpp)
list(REMOVE_ITEM GAME_SOURCES ${PROJECT_SOURCE_DIR}/game/blixor97.cpp)
add_library(planor_game STATIC ${GAME_SOURCES} ${PLANOR_WEB_GENERATED}/game_fonts.cpp)
target_include_directories(planor_game PUBLIC ${PROJECT_SOURCE_DIR}/game)
target_link_libraries(planor_game PUBLIC planor)
file(GLOB EDITOR_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/editor/*.cpp)
list(REMOVE_ITEM EDITOR_SOURCES ${PROJECT_SOURCE_DIR}/editor/tavi.cpp)
add_library(planor_editor STATIC ${EDITOR_SOURCES})
target_include_directories(planor_editor PUBLIC ${PROJECT_SOURCE_DIR}/editor)
target_link_libraries(planor_editor PUBLIC planor)

planor_web_program(blixor97 SOURCES ${PROJECT_SOURCE_DIR}/game/blixor97.cpp LIBS planor_game
  DATA BLIXOR97.DAT PALETTE.SCR TITLE1.SCR TITLE2.SCR CHEAT.RAW IAAAHOOO.RAW LETSGO.RAW PAUSE.RAW XLIFE.RAW)
planor_web_program(tavi SOURCES ${PROJECT_SOURCE_DIR}/editor/tavi.cpp LIBS planor_editor)
planor_web_program(bmbench SOURCES ${PROJECT_SOURCE_DIR}/demos/bmbench.cpp DATA Bitmap_D.dat bird.pbm)
planor_web_program(flipshow SOURCES ${PROJECT_SOURCE_DIR}/demos/flipshow.cpp DATA flipshow.dat)
foreach(demo fontshow hwshow modeshow tutordemo)
  planor_web_program(${demo} SOURCES ${PROJECT_SOURCE_DIR}/demos/${demo}.cpp)
endforeach()

# bmbench for node (not built by default): the same machine headless on the
# browsers' JavaScript engine, with the files of the current folder, linked
# as the pages are; timed against the native program it gives the machine's
# speed there (README, "In the browser"):
#   cd build/bin && time node --no-experimental-fetch ../../build-web/node/bmbench_node.js bird.pbm
add_executable(bmbench_node EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/demos/bmbench.cpp)
target_link_libraries(bmbench_node PRIVATE planor)
target_link_options(bmbench_node PRIVATE -sASYNCIFY -sASYNCIFY_STACK_SIZE=131072 -sALLOW_MEMORY_GROWTH=1
  -sEXIT_RUNTIME=1 -sENVIRONMENT=node -sNODERAWFS=1)
set_target_properties(bmbench_node PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/node)
