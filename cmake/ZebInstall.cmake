# The runtime's scripts beside the binaries, and `cmake --install`:
#   bin/zeb, bin/zeb-server
#   share/zeb/lua/        the scripts that ship with Zeb (vandu.lua), found from bin/
#   share/zeb/luals/      the Lua language server definitions of the script API (zeb.lua)
#   share/doc/zeb/        README and docs
#   include/zeb/, lib/    headers and static libraries of the modules
#   lib/cmake/Zeb/        find_package(Zeb): Zeb::framework, Zeb::platform
include(CMakePackageConfigHelpers)

# The build tree has the installed layout (build/bin, build/share/zeb/lua), so
# build/bin/zeb finds the runtime's scripts the same way an installed zeb does.
set(ZEB_RUNTIME_LUA_DEST ${CMAKE_INSTALL_DATADIR}/zeb/lua)
file(GLOB ZEB_RUNTIME_LUA CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/runtime/lua/*.lua)
foreach(f IN LISTS ZEB_RUNTIME_LUA)
  get_filename_component(n ${f} NAME)
  configure_file(${f} ${PROJECT_BINARY_DIR}/share/zeb/lua/${n} COPYONLY)
endforeach()
install(FILES ${ZEB_RUNTIME_LUA} DESTINATION ${ZEB_RUNTIME_LUA_DEST})

install(TARGETS zeb-cli zeb-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zeb)
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zeb PATTERN lua-api-reference.md EXCLUDE)

# The script API reference and the editor definitions, generated from the
# binder's registrations by the zeb just built (check_api_reference keeps the
# copy in docs/ equal to it).
set(ZEB_LUALS_DIR ${PROJECT_BINARY_DIR}/share/zeb/luals)
set(ZEB_API_REFERENCE ${PROJECT_BINARY_DIR}/share/doc/zeb/lua-api-reference.md)
add_custom_command(OUTPUT ${ZEB_LUALS_DIR}/zeb.lua ${ZEB_API_REFERENCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/share/doc/zeb
  COMMAND zeb-cli docs --luals ${ZEB_LUALS_DIR} ${ZEB_API_REFERENCE}
  DEPENDS zeb-cli
  COMMENT "Writing the script API reference and the editor definitions")
add_custom_target(zeb_api_docs ALL DEPENDS ${ZEB_LUALS_DIR}/zeb.lua ${ZEB_API_REFERENCE})
install(FILES ${ZEB_LUALS_DIR}/zeb.lua DESTINATION ${CMAKE_INSTALL_DATADIR}/zeb/luals)
install(FILES ${ZEB_API_REFERENCE} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zeb)

# The package: every module as Zeb::<module>, and the two umbrellas a host
# links. Dependencies are found again by ZebConfig.cmake.
get_property(ZEB_ALL_MODULES GLOBAL PROPERTY ZEB_MODULES)
set(ZEB_PLATFORM_MODULES ${ZEB_ALL_MODULES})
list(FILTER ZEB_PLATFORM_MODULES INCLUDE REGEX "^zeb_platform_")
set(ZEB_FRAMEWORK_MODULES ${ZEB_ALL_MODULES})
list(FILTER ZEB_FRAMEWORK_MODULES EXCLUDE REGEX "^zeb_platform_")

add_library(zeb_platform INTERFACE)
target_link_libraries(zeb_platform INTERFACE ${ZEB_PLATFORM_MODULES})
add_library(zeb_framework INTERFACE)
target_link_libraries(zeb_framework INTERFACE ${ZEB_FRAMEWORK_MODULES} zeb_platform zeb_version)
foreach(t IN LISTS ZEB_ALL_MODULES ITEMS zeb_platform zeb_framework zeb_common zeb_warnings zeb_sanitize zeb_version)
  string(REGEX REPLACE "^zeb_" "" exported ${t})
  set_target_properties(${t} PROPERTIES EXPORT_NAME ${exported})
endforeach()
install(TARGETS ${ZEB_ALL_MODULES} zeb_platform zeb_framework zeb_common zeb_warnings zeb_sanitize zeb_version
  EXPORT ZebTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY src/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zeb FILES_MATCHING PATTERN "*.h"
  PATTERN "cli" EXCLUDE)
install(FILES ${PROJECT_BINARY_DIR}/generated/zeb/Version.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zeb)

set(ZEB_CMAKE_DEST ${CMAKE_INSTALL_LIBDIR}/cmake/Zeb)
install(EXPORT ZebTargets NAMESPACE Zeb:: DESTINATION ${ZEB_CMAKE_DEST})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ZebConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ZebConfig.cmake INSTALL_DESTINATION ${ZEB_CMAKE_DEST}
  PATH_VARS ZEB_RUNTIME_LUA_DEST)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ZebConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ZebConfig.cmake ${PROJECT_BINARY_DIR}/ZebConfigVersion.cmake
  DESTINATION ${ZEB_CMAKE_DEST})
