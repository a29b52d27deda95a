# ZEM_CXX_RUNTIME: the C++ runtime libraries that the C++ compiler links by
# itself (libstdc++ or libc++, and libm), which a C program that links the
# static engine has to name.
set(ZEM_CXX_RUNTIME "")
foreach(library IN LISTS CMAKE_CXX_IMPLICIT_LINK_LIBRARIES)
  if(library MATCHES "^(stdc\\+\\+|c\\+\\+|c\\+\\+abi|m)$")
    list(APPEND ZEM_CXX_RUNTIME "${library}")
  endif()
endforeach()
