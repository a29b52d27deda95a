# What `cmake --install` puts under the prefix: the program and its manual
# page, the engine library with its header, a CMake package
# (find_package(ZemRotate) gives ZemRotate::zem_rotate) and a pkg-config file.
include(CMakePackageConfigHelpers)

set(ZEM_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/ZemRotate")

if(BUILD_SHARED_LIBS)
  set_target_properties(zem_rot PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
endif()
install(TARGETS zem_rot RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
configure_file("${PROJECT_SOURCE_DIR}/doc/zem_rot.1.in" "${PROJECT_BINARY_DIR}/zem_rot.1" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/zem_rot.1" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

install(TARGETS zem_rotate EXPORT ZemRotateTargets
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  PUBLIC_HEADER DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
install(EXPORT ZemRotateTargets NAMESPACE ZemRotate:: DESTINATION "${ZEM_CMAKE_DIR}")

configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/ZemRotateConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/ZemRotateConfig.cmake" INSTALL_DESTINATION "${ZEM_CMAKE_DIR}")
write_basic_package_version_file("${PROJECT_BINARY_DIR}/ZemRotateConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES
  "${PROJECT_BINARY_DIR}/ZemRotateConfig.cmake"
  "${PROJECT_BINARY_DIR}/ZemRotateConfigVersion.cmake"
  "${PROJECT_SOURCE_DIR}/cmake/FindFreeImage.cmake"
  DESTINATION "${ZEM_CMAKE_DIR}")

# The pkg-config file finds the prefix from its own place, so that the tree
# may be installed with --prefix and moved.
file(RELATIVE_PATH ZEM_PC_TO_PREFIX "/root/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/root")
configure_file("${PROJECT_SOURCE_DIR}/cmake/zem_rotate.pc.in" "${PROJECT_BINARY_DIR}/zem_rotate.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/zem_rotate.pc" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
