# What `cmake --install build --prefix P` puts under P:
#   lib/libplanor.a
#   include/planor/            the units' headers ("Planor.h", "X_Bitmap.h", ...)
#   include/planor/platform/   the emulated PC ("platform/pc.h", "platform/observe.h", ...)
#   lib/cmake/planor/          find_package(planor CONFIG) -> planor::planor
#   lib/pkgconfig/planor.pc    pkg-config --cflags --libs planor
# A consumer adds the single folder include/planor to its include path; the
# CMake and pkg-config packages do that for it. All of it is the component
# "dev" (the package planor-dev); the programs are cmake/programs.cmake.
include(CMakePackageConfigHelpers)

set(PLANOR_INCLUDE_DEST ${CMAKE_INSTALL_INCLUDEDIR}/planor)
set(PLANOR_CMAKE_DEST ${CMAKE_INSTALL_LIBDIR}/cmake/planor)

install(TARGETS planor EXPORT planorTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/units/ DESTINATION ${PLANOR_INCLUDE_DEST}
  COMPONENT dev FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/ DESTINATION ${PLANOR_INCLUDE_DEST}/platform
  COMPONENT dev FILES_MATCHING PATTERN "*.h")
# Headers made at build time, for public headers that include them.
install(DIRECTORY ${PROJECT_BINARY_DIR}/generated/ DESTINATION ${PLANOR_INCLUDE_DEST}
  COMPONENT dev FILES_MATCHING PATTERN "*.h")

install(EXPORT planorTargets NAMESPACE planor:: DESTINATION ${PLANOR_CMAKE_DEST} COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/planorConfig.cmake.in
  ${PROJECT_BINARY_DIR}/planorConfig.cmake INSTALL_DESTINATION ${PLANOR_CMAKE_DEST})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/planorConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/planorConfig.cmake ${PROJECT_BINARY_DIR}/planorConfigVersion.cmake
  DESTINATION ${PLANOR_CMAKE_DEST} COMPONENT dev)

# The .pc file finds its prefix from where it lies, so it stays right for
# whatever prefix the install is given.
set(PLANOR_PC_DEST ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH PLANOR_PC_TO_PREFIX /root/${PLANOR_PC_DEST} /root)
string(REGEX REPLACE "/$" "" PLANOR_PC_TO_PREFIX "${PLANOR_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/planor.pc.in ${PROJECT_BINARY_DIR}/planor.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/planor.pc DESTINATION ${PLANOR_PC_DEST} COMPONENT dev)
