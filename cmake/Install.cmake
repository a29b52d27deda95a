# What `cmake --install` puts under the prefix, in three parts that are also
# the Debian packages (see Packaging.cmake):
#   program:     zem_rot and its manual page;
#   library:     the shared engine (a shared build only);
#   development: the header, the static library or the shared library's
#                link name, a CMake package (find_package(ZemRotate) gives
#                ZemRotate::zem_rotate), a pkg-config file and zem_rotate(3).
# Each part carries the licence as share/doc/<package>/copyright.
include(CMakePackageConfigHelpers)

set(ZEM_PROGRAM_PACKAGE zem-rot)
set(ZEM_LIBRARY_PACKAGE libzem-rotate${PROJECT_VERSION_MAJOR})
set(ZEM_DEVELOPMENT_PACKAGE libzem-rotate-dev)
set(ZEM_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/ZemRotate")

# The program.
install(TARGETS zem_rot RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT program)
configure_file("${PROJECT_SOURCE_DIR}/doc/zem_rot.1.in" "${PROJECT_BINARY_DIR}/zem_rot.1" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/zem_rot.1"
  DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT program)

# The engine library, its header and the CMake package.
install(TARGETS zem_rotate EXPORT ZemRotateTargets
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT library NAMELINK_COMPONENT development
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT development
  PUBLIC_HEADER DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}" COMPONENT development)
install(EXPORT ZemRotateTargets NAMESPACE ZemRotate::
  DESTINATION "${ZEM_CMAKE_DIR}" COMPONENT development)

configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/ZemRotateConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/ZemRotateConfig.cmake" INSTALL_DESTINATION "${ZEM_CMAKE_DIR}")
write_basic_package_version_file("${PROJECT_BINARY_DIR}/ZemRotateConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES
  "${PROJECT_BINARY_DIR}/ZemRotateConfig.cmake"
  "${PROJECT_BINARY_DIR}/ZemRotateConfigVersion.cmake"
  "${PROJECT_SOURCE_DIR}/cmake/FindFreeImage.cmake"
  DESTINATION "${ZEM_CMAKE_DIR}" COMPONENT development)

include(cmake/PkgConfigFile.cmake)
install(FILES "${PROJECT_BINARY_DIR}/zem_rotate.pc"
  DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig" COMPONENT development)

configure_file("${PROJECT_SOURCE_DIR}/doc/zem_rotate.3.in" "${PROJECT_BINARY_DIR}/zem_rotate.3" @ONLY)
# `man ZEM_RotateClassic` finds the same page.
install(FILES "${PROJECT_BINARY_DIR}/zem_rotate.3" "${PROJECT_SOURCE_DIR}/doc/ZEM_RotateClassic.3" "${PROJECT_SOURCE_DIR}/doc/ZEM_RotationPathFor.3"
  "${PROJECT_SOURCE_DIR}/doc/ZEM_RotateOnBackground.3" "${PROJECT_SOURCE_DIR}/doc/ZEM_RotationPathOnBackground.3"
  "${PROJECT_SOURCE_DIR}/doc/ZEM_RotateWith.3"
  DESTINATION "${CMAKE_INSTALL_MANDIR}/man3" COMPONENT development)

# The licence, once per part.
set(zem_parts program development)
if(BUILD_SHARED_LIBS)
  list(APPEND zem_parts library)
endif()
foreach(part IN LISTS zem_parts)
  string(TOUPPER "${part}" PART)
  install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" RENAME copyright
    DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/${ZEM_${PART}_PACKAGE}" COMPONENT ${part})
endforeach()
