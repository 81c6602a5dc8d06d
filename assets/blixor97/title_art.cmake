# The title and high-score pictures (titlegen.cpp), packed into BLIXOR97.DAT
# with the rest of the game's art.
add_executable(titlegen ${CMAKE_CURRENT_SOURCE_DIR}/titlegen.cpp)
target_link_libraries(titlegen PRIVATE planor)
set(TITLE_FILES TITLE1.SCR TITLE2.SCR TITLE3.SCR)
set(TITLE_OUTPUTS)
foreach(f ${TITLE_FILES})
  list(APPEND TITLE_OUTPUTS ${BLIXOR97_ART_DIR}/${f})
endforeach()
add_custom_command(
  OUTPUT ${TITLE_OUTPUTS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${BLIXOR97_ART_DIR}
  COMMAND ${CMAKE_COMMAND} -E env PLANOR_HOST=headless $<TARGET_FILE:titlegen>
  DEPENDS titlegen
  WORKING_DIRECTORY ${BLIXOR97_ART_DIR}
  COMMENT "Drawing blixor97's title and high-score pictures"
  VERBATIM)
list(APPEND BLIXOR97_DATA_FILES ${TITLE_FILES})
list(APPEND BLIXOR97_DATA_OUTPUTS ${TITLE_OUTPUTS})
# The first title sequence runs before the first game opens the master file,
# so the two title pictures also lie loose beside the game.
set(LOOSE_TITLES)
foreach(f TITLE1.SCR TITLE2.SCR)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/bin/${f}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin
    COMMAND ${CMAKE_COMMAND} -E copy ${BLIXOR97_ART_DIR}/${f} ${CMAKE_BINARY_DIR}/bin/${f}
    DEPENDS ${BLIXOR97_ART_DIR}/${f} VERBATIM)
  list(APPEND LOOSE_TITLES ${CMAKE_BINARY_DIR}/bin/${f})
endforeach()
add_custom_target(blixor97_titles ALL DEPENDS ${LOOSE_TITLES})
planor_install_data(blixor97 ${LOOSE_TITLES})
add_dependencies(programs blixor97_titles)
