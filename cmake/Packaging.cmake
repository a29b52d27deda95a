# Debian packages of the install parts (Install.cmake), made by
# `cpack -G DEB` in a shared build configured for /usr with
# ZEM_DEBIAN_LAYOUT on; see scripts/make-debs.sh. Each package's
# dependencies on system libraries are read from its binaries by
# dpkg-shlibdeps; the program's on the engine and the development files' on
# the engine and FreeImage's headers are stated. Binaries are stripped.
set(CPACK_PACKAGE_NAME "${PROJECT_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "zem_rot developers")
set(CPACK_PACKAGE_CONTACT "${ZEM_MAINTAINER}")
# Each package's synopsis is the first line of its own description; an
# empty summary keeps CPack from putting the project's before it.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZEM_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_RELEASE "${ZEM_DEBIAN_REVISION}")
set(CPACK_DEBIAN_PACKAGE_SOURCE "${ZEM_PROGRAM_PACKAGE}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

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

# Descriptions: the first line is the synopsis, the rest the long text.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME "${ZEM_PROGRAM_PACKAGE}")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "rotate a raster picture by any angle
zem_rot loads one picture in any format that FreeImage reads, turns it by
any angle (exact quarter turns, three-shear rotation with sub-pixel
blending for the rest) and writes it as a TIFF, rotated.tif, or in the
format of the name given.")

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME "${ZEM_LIBRARY_PACKAGE}")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "rotation of FreeImage bitmaps by any angle
The zem_rotate engine turns a FreeImage bitmap exactly by quarter turns,
and by three shears with sub-pixel blending for any other angle.")
# The shared library's cache is brought up to date by libc's ldconfig
# trigger. (CPack adds postinst and postrm scripts that call ldconfig as
# well; scripts/make-debs.sh takes them out again.)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/cmake/debian/triggers")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME "${ZEM_DEVELOPMENT_PACKAGE}")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libfreeimage-dev, libfftw3-dev")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "rotation of FreeImage bitmaps by any angle (development files)
The header zem_rotate.h, the CMake package ZemRotate, the pkg-config file
zem_rotate.pc and the manual page zem_rotate(3) of the zem_rotate engine,
which turns a FreeImage bitmap by any angle.")

include(CPack)
