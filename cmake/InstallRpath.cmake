# Gives an installed program that links the shared engine a RUNPATH to the
# library folder, relative to the program's own place ($ORIGIN), unless that
# folder is one the dynamic linker searches anyway: a program installed
# under /usr (as Debian packages are) carries no RUNPATH at all. A
# CMAKE_INSTALL_RPATH given on the command line is kept as it is.
if(BUILD_SHARED_LIBS AND NOT DEFINED CMAKE_INSTALL_RPATH)
  set(zem_system_library_dirs
    ${CMAKE_PLATFORM_IMPLICIT_LINK_DIRECTORIES} ${CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES})
  if(NOT CMAKE_INSTALL_FULL_LIBDIR IN_LIST zem_system_library_dirs)
    file(RELATIVE_PATH zem_bin_to_lib "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBDIR}")
    set(CMAKE_INSTALL_RPATH "$ORIGIN/${zem_bin_to_lib}")
  endif()
endif()
