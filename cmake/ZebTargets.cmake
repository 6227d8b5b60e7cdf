include(GNUInstallDirs)

# Warnings in our own code (errors with ZEB_WERROR); third-party headers come in as SYSTEM.
add_library(zeb_warnings INTERFACE)
target_compile_options(zeb_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wno-missing-field-initializers $<$<BOOL:${ZEB_WERROR}>:-Werror>)

add_library(zeb_sanitize INTERFACE)
if(ZEB_SANITIZE STREQUAL "address")
  target_compile_options(zeb_sanitize INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(zeb_sanitize INTERFACE -fsanitize=address,undefined)
elseif(ZEB_SANITIZE STREQUAL "thread")
  # GCC warns that TSan does not model atomic_thread_fence, which asio uses.
  target_compile_options(zeb_sanitize INTERFACE -fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
  target_link_options(zeb_sanitize INTERFACE -fsanitize=thread)
elseif(ZEB_SANITIZE STREQUAL "fuzzer")
  # The fuzz preset: all code under test carries libFuzzer's coverage
  # counters and the sanitizers; only the fuzz targets link libFuzzer's main.
  target_compile_options(zeb_sanitize INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(zeb_sanitize INTERFACE -fsanitize=address,undefined)
elseif(NOT ZEB_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ZEB_SANITIZE must be empty, address, thread or fuzzer")
endif()

# zeb_glob(<var> <dir>...) collects the .cpp files below the given folders.
function(zeb_glob var)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  set(${var} ${files} PARENT_SCOPE)
endfunction()

# zeb_module(<name> [DEPENDS <module>...] [LIBS <target>...] [DIRS <folder>...])
# Declares the static library zeb_<name> from every .cpp below the current
# folder (or the DIRS given), except folders that declare a module of their own. Modules link
# each other by name; the layering is written down in docs/structure.md.
set_property(GLOBAL PROPERTY ZEB_MODULES "")
function(zeb_module name)
  cmake_parse_arguments(M "" "" "DEPENDS;LIBS;DIRS" ${ARGN})
  if(NOT M_DIRS)
    set(M_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(srcs)
  foreach(dir IN LISTS M_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    file(GLOB_RECURSE subs LIST_DIRECTORIES false ${dir}/*/CMakeLists.txt)
    foreach(s IN LISTS subs)
      get_filename_component(sd ${s} DIRECTORY)
      list(FILTER found EXCLUDE REGEX "^${sd}/")
    endforeach()
    list(APPEND srcs ${found})
  endforeach()
  if(NOT srcs)
    set(srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(zeb_${name} STATIC ${srcs})
  target_include_directories(zeb_${name} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/zeb>)
  target_link_libraries(zeb_${name} PUBLIC zeb_common ${M_LIBS} PRIVATE zeb_warnings)
  foreach(d IN LISTS M_DEPENDS)
    target_link_libraries(zeb_${name} PUBLIC zeb_${d})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY ZEB_MODULES zeb_${name})
endfunction()

# The project's version, defined once in project(): ZEB_VERSION in "zeb/Version.h".
configure_file(${PROJECT_SOURCE_DIR}/cmake/Version.h.in ${PROJECT_BINARY_DIR}/generated/zeb/Version.h @ONLY)
add_library(zeb_version INTERFACE)
target_include_directories(zeb_version INTERFACE $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/generated>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
