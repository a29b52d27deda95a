# What `cmake --install` puts under the prefix, in three parts that are also
# the Debian packages (see Packaging.cmake):
#   program:     zem_rot and its manual page;
#   library:     the shared engine (a shared build only);
#   development: the header, the static library or the shared library's
#                link name, a CMake package (find_package(ZemRotate) gives
#                ZemRotate::zem_rotate), a pkg-config file and zem_rotate(3).
# Each part carries the licence as share/doc/<package>/copyright.
#
# ZEM_DEBIAN_LAYOUT (scripts/make-debs.sh turns it on) installs the way
# Debian packages are laid out: manual pages compressed with gzip, and a
# changelog.Debian.gz beside each copyright file.
include(CMakePackageConfigHelpers)

option(ZEM_DEBIAN_LAYOUT "Install as the Debian packages are laid out (compressed manual pages, changelog)" OFF)
set(ZEM_DEBIAN_REVISION 1)

# Installs a manual page into man<section>, compressed in the Debian layout
# (gzip -n, so that the file does not change with the build's time).
function(zem_install_manual_page page section component)
  get_filename_component(name "${page}" NAME)
  if(ZEM_DEBIAN_LAYOUT)
    set(compressed "${PROJECT_BINARY_DIR}/man/${name}.gz")
    add_custom_command(OUTPUT "${compressed}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/man"
      COMMAND gzip -9 -n -c "${page}" > "${compressed}"
      DEPENDS "${page}" VERBATIM)
    string(MAKE_C_IDENTIFIER "${name}" target)
    add_custom_target("zem_man_${target}" ALL DEPENDS "${compressed}")
    set(page "${compressed}")
  endif()
  install(FILES "${page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man${section}" COMPONENT ${component})
endfunction()

set(ZEM_PROGRAM_PACKAGE zem-rot)
set(ZEM_LIBRARY_PACKAGE libzem-rotate${PROJECT_VERSION_MAJOR})
set(ZEM_DEVELOPMENT_PACKAGE libzem-rotate-dev)
set(ZEM_MAINTAINER "zem_rot developers <zem-rot@users.noreply.invalid>")
set(ZEM_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/ZemRotate")

# The program.
install(TARGETS zem_rot RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT program)
configure_file("${PROJECT_SOURCE_DIR}/doc/zem_rot.1.in" "${PROJECT_BINARY_DIR}/zem_rot.1" @ONLY)
zem_install_manual_page("${PROJECT_BINARY_DIR}/zem_rot.1" 1 program)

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
zem_install_manual_page("${PROJECT_BINARY_DIR}/zem_rotate.3" 3 development)
# `man ZEM_RotateClassic` and the other calls' names find the same page.
foreach(call IN ITEMS ZEM_RotateClassic ZEM_RotationPathFor ZEM_RotateOnBackground
                      ZEM_RotationPathOnBackground ZEM_RotateWith ZEM_FilterCount ZEM_FilterName
                      ZEM_FilterFromName ZEM_RotationBytes
                      ZEM_RotationBytesWith ZEM_Orient ZEM_PlanTurn ZEM_RotateWindowStatus
                      ZEM_OrientStatus ZEM_StartRowsStatus ZEM_FindSkew ZEM_CropWindowFor ZEM_CropWindowWith
                      ZEM_RotateWindow ZEM_StartRows ZEM_RowsSize ZEM_RowsPicture ZEM_MakeRows ZEM_EndRows)
  zem_install_manual_page("${PROJECT_SOURCE_DIR}/doc/${call}.3" 3 development)
endforeach()

# The licence, once per part.
set(zem_parts program development)
if(BUILD_SHARED_LIBS)
  list(APPEND zem_parts library)
endif()
foreach(part IN LISTS zem_parts)
  string(TOUPPER "${part}" PART)
  install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" RENAME copyright
    DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/${ZEM_${PART}_PACKAGE}" COMPONENT ${part})
  if(ZEM_DEBIAN_LAYOUT)
    set(package "${ZEM_${PART}_PACKAGE}")
    install(FILES "${PROJECT_BINARY_DIR}/changelog.Debian.gz"
      DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}" COMPONENT ${part})
    # The packages are not uploads to Debian's archive, whose bug reports a
    # first changelog entry would close.
    file(WRITE "${PROJECT_BINARY_DIR}/lintian/${package}" "${package}: initial-upload-closes-no-bugs\n")
    install(FILES "${PROJECT_BINARY_DIR}/lintian/${package}"
      DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides" COMPONENT ${part})
  endif()
endforeach()

# The packages' changelog: one entry, for this version, dated from
# SOURCE_DATE_EPOCH when it is set, else from the time of configuring.
if(ZEM_DEBIAN_LAYOUT)
  string(TIMESTAMP zem_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  file(WRITE "${PROJECT_BINARY_DIR}/changelog.Debian"
"${ZEM_PROGRAM_PACKAGE} (${PROJECT_VERSION}-${ZEM_DEBIAN_REVISION}) unstable; urgency=medium

  * Release ${PROJECT_VERSION}.

 -- ${ZEM_MAINTAINER}  ${zem_changelog_date}
")
  add_custom_command(OUTPUT "${PROJECT_BINARY_DIR}/changelog.Debian.gz"
    COMMAND gzip -9 -n -f -k "${PROJECT_BINARY_DIR}/changelog.Debian"
    DEPENDS "${PROJECT_BINARY_DIR}/changelog.Debian" VERBATIM)
  add_custom_target(zem_debian_changelog ALL DEPENDS "${PROJECT_BINARY_DIR}/changelog.Debian.gz")
endif()
