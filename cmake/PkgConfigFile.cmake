# Writes zem_rotate.pc. With relative install folders the file finds the
# prefix from its own place (${pcfiledir}), so that an installed tree may be
# installed with --prefix and moved; an absolute CMAKE_INSTALL_LIBDIR or
# CMAKE_INSTALL_INCLUDEDIR is written as it is.
#
# Libs names FreeImage: a caller makes its pictures and releases the results
# with it (Debian's FreeImage has no pkg-config file for Requires to name).
# A static engine needs the C++ runtime in every link, a C program's too, so
# Libs names the runtime then; a shared engine brings its own, and only
# Libs.private names it, for `pkg-config --static`.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(ZEM_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(ZEM_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  file(RELATIVE_PATH zem_pc_to_prefix "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
  string(REGEX REPLACE "/$" "" zem_pc_to_prefix "${zem_pc_to_prefix}")
  set(ZEM_PC_PREFIX "\${pcfiledir}/${zem_pc_to_prefix}")
  set(ZEM_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(ZEM_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(ZEM_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()

set(ZEM_PC_RUNTIME "")
foreach(library IN LISTS ZEM_CXX_RUNTIME)
  string(APPEND ZEM_PC_RUNTIME " -l${library}")
endforeach()
# FFTW, for the sinc filter, is the engine's alone: in Libs for a static
# engine, in Libs.private for a shared one.
set(ZEM_PC_FFTW " -lfftw3 -lfftw3f")
if(BUILD_SHARED_LIBS)
  set(ZEM_PC_LIBS "-L\${libdir} -lzem_rotate -lfreeimage")
  set(ZEM_PC_LIBS_PRIVATE "${ZEM_PC_FFTW}${ZEM_PC_RUNTIME}")
else()
  set(ZEM_PC_LIBS "-L\${libdir} -lzem_rotate -lfreeimage${ZEM_PC_FFTW}${ZEM_PC_RUNTIME}")
  set(ZEM_PC_LIBS_PRIVATE "")
endif()
string(STRIP "${ZEM_PC_LIBS_PRIVATE}" ZEM_PC_LIBS_PRIVATE)

configure_file("${PROJECT_SOURCE_DIR}/cmake/zem_rotate.pc.in" "${PROJECT_BINARY_DIR}/zem_rotate.pc" @ONLY)
