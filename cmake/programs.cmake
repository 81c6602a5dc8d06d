# What `cmake --install` puts under the prefix for the programs (component
# "programs"; the library and its headers are component "dev",
# cmake/install.cmake):
#   bin/                          the editor, the tools and the demos
#   games/                        the game
#   share/planor/NAME/            a program's read-only data
#   share/applications/           the desktop entries of the editor and the game
#   share/icons/hicolor/NxN/apps/ their icons (assets/blixor97, drawn by artgen)
#   share/man/man1, man6          a manual page for every program
#   share/doc/planor/README.md
# The programs find their data from their own location: PREFIX is the folder
# above the executable's, and the data lies in PREFIX/share/planor/NAME
# (platform/dos/install_tree.h). So these destinations are fixed here, one
# folder below the prefix for the programs, and not taken from
# GNUInstallDirs, whose settings could move them apart.
set(PLANOR_PROGRAM_DEST bin)
set(PLANOR_GAME_DEST games)
set(PLANOR_DATA_DEST share/planor)

# Each program's one line for its manual page's NAME section; the rest of
# the page is its --help text (cmake/manpage.cmake).
set(PLANOR_SUMMARY_tavi "bitmap editor for the 256-colour Mode X screens")
set(PLANOR_SUMMARY_pageconv "convert a GIF picture into a Mode X screen file")
set(PLANOR_SUMMARY_bindall "pack files into one master file")
set(PLANOR_SUMMARY_blixor97 "fixed-screen arcade shooter")
set(PLANOR_SUMMARY_modeshow "show the fourteen Mode X resolutions")
set(PLANOR_SUMMARY_fontshow "shadowed text over palette animation")
set(PLANOR_SUMMARY_hwshow "show the hardware the detection finds")
set(PLANOR_SUMMARY_tutordemo "a tour of the planor library in four chapters")
set(PLANOR_SUMMARY_bmbench "measure how fast bitmaps are drawn")
set(PLANOR_SUMMARY_flipshow "sprite animation along a film strip")
# Section 1 for the editor and the tools, 6 for the game and the demos.
set(PLANOR_SECTION_1 tavi pageconv bindall)

# Installs `files` (built files) as the data of `program`.
function(planor_install_data program)
  install(FILES ${ARGN} DESTINATION ${PLANOR_DATA_DEST}/${program} COMPONENT programs)
  set_property(GLOBAL APPEND PROPERTY PLANOR_DATA_PROGRAMS ${program})
endfunction()

# The install rules of every program made with planor_program(), its
# manual page and, for the editor and the game, the desktop entry.
function(planor_install_programs)
  get_property(programs GLOBAL PROPERTY PLANOR_PROGRAMS)
  get_property(with_data GLOBAL PROPERTY PLANOR_DATA_PROGRAMS)
  set(pages)
  foreach(name ${programs})
    if(name STREQUAL blixor97)
      install(TARGETS ${name} RUNTIME DESTINATION ${PLANOR_GAME_DEST} COMPONENT programs)
    else()
      install(TARGETS ${name} RUNTIME DESTINATION ${PLANOR_PROGRAM_DEST} COMPONENT programs)
    endif()
    set(section 6)
    if(name IN_LIST PLANOR_SECTION_1)
      set(section 1)
    endif()
    set(summary "${PLANOR_SUMMARY_${name}}")
    if(NOT summary)
      message(WARNING "${name}: no PLANOR_SUMMARY_${name} in cmake/programs.cmake for its manual page")
      set(summary "a program made with planor")
    endif()
    set(data OFF)
    if(name IN_LIST with_data)
      set(data ON)
    endif()
    if(CMAKE_CROSSCOMPILING)
      continue()  # the page is the program's own output: it must run here
    endif()
    set(page ${PROJECT_BINARY_DIR}/man/${name}.${section})
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}> -DNAME=${name} -DSECTION=${section}
              "-DSUMMARY=${summary}" -DVERSION=${PROJECT_VERSION} -DDATA=${data} -DOUT=${page}
              -P ${PROJECT_SOURCE_DIR}/cmake/manpage.cmake
      DEPENDS ${name} ${PROJECT_SOURCE_DIR}/cmake/manpage.cmake
      COMMENT "Writing the manual page of ${name}"
      VERBATIM)
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT programs)
    list(APPEND pages ${page})
  endforeach()
  add_custom_target(manpages ALL DEPENDS ${pages})
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/desktop/tavi.desktop ${PROJECT_SOURCE_DIR}/assets/desktop/blixor97.desktop
    DESTINATION share/applications COMPONENT programs)
endfunction()

# `cpack -G DEB` in the build folder: planor_VERSION_ARCH.deb with the
# programs and everything above (Depends worked out from the shared
# libraries they link), and planor-dev_VERSION_ARCH.deb with the library,
# its headers and its CMake and pkg-config packages.
function(planor_package)
  set(CPACK_PACKAGE_NAME planor)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_CONTACT "planor developers <planor@example.org>")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Mode X graphics on an emulated PC: an editor, a game and demos")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)  # the programs without their debugging information
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL programs dev)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME planor)
  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
  set(CPACK_COMPONENT_PROGRAMS_DESCRIPTION
    "The bitmap editor tavi, the arcade game blixor97, the tools pageconv and\nbindall and six demos of the 256-colour unchained VGA modes, each running\non its own emulated PC in a window.")
  set(CPACK_DEBIAN_DEV_PACKAGE_NAME planor-dev)
  set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libsdl2-dev, libpng-dev, libgif-dev, libcue-dev, libsndfile1-dev")
  set(CPACK_COMPONENT_DEV_DESCRIPTION
    "The static library planor (the emulated PC and the Mode X units), its\nheaders and its CMake and pkg-config packages.")
  include(CPack)
endfunction()
