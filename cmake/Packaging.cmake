# Debian packages of the install parts (Install.cmake), made by
# `cpack -G DEB` in a shared build configured for /usr; see
# scripts/make-debs.sh. Each package's dependencies on system libraries are
# read from its binaries by dpkg-shlibdeps; the program's on the engine and
# the development files' on the engine and FreeImage's headers are stated.
set(CPACK_PACKAGE_NAME "${PROJECT_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "the zem_rot authors")
set(CPACK_PACKAGE_CONTACT "the zem_rot authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program development)
if(BUILD_SHARED_LIBS)
  list(APPEND CPACK_COMPONENTS_ALL library)
  set(CPACK_COMPONENT_PROGRAM_DEPENDS library)
  set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS library)
endif()
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The engine the program links is found in the build tree, not in a package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${PROJECT_BINARY_DIR}/rotate")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME "${ZEM_PROGRAM_PACKAGE}")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "rotate a raster picture by any angle
 zem_rot loads one picture in any format that FreeImage reads, turns it by
 any angle (exact quarter turns, three-shear rotation for the rest) and
 writes rotated.tif. MIT licence.")

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME "${ZEM_LIBRARY_PACKAGE}")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "rotation of FreeImage bitmaps by any angle
 The zem_rotate engine: ZEM_RotateClassic turns a FreeImage bitmap exactly
 by quarter turns and by three shears for any other angle. MIT licence.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME "${ZEM_DEVELOPMENT_PACKAGE}")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS libfreeimage-dev)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "rotation of FreeImage bitmaps by any angle (development files)
 The header zem_rotate.h, the CMake package ZemRotate, the pkg-config file
 zem_rotate.pc and the manual page zem_rotate(3). MIT licence.")

include(CPack)
