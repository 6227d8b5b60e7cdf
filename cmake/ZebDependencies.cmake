# Every dependency is a Debian package installed by scripts/bootstrap.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(simdjson REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(glm REQUIRED)
find_package(ZXing REQUIRED)
find_package(CLI11 REQUIRED)
find_package(OpenSSL REQUIRED)
# The pkg-config modules, as PREFIX=module: the installed package's config
# (cmake/ZebConfig.cmake.in) finds the same list for the libraries a host
# links. FREETYPE and FONTCONFIG: glyph metrics for interface text and the
# system's fonts. LIBDEFLATE: whole reply bodies (zlib inflates streams). CAIRO and CAIRO_FT: the software renderer and its
# glyphs; SDL2: its desktop window. Debian's cpp-httplib is a compiled library; its flags fix
# the class layout.
set(ZEB_PKG_MODULES LUAJIT=luajit LIBZIP=libzip CURL=libcurl SQLITE3=sqlite3 ZLIB=zlib
  LIBDEFLATE=libdeflate FREETYPE=freetype2 FONTCONFIG=fontconfig HTTPLIB=cpp-httplib
  CAIRO=cairo CAIRO_FT=cairo-ft SDL2=sdl2)
foreach(entry IN LISTS ZEB_PKG_MODULES)
  string(REPLACE "=" ";" pair ${entry})
  list(GET pair 0 prefix)
  list(GET pair 1 module)
  pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET ${module})
endforeach()

# lua-cjson ships a static archive only; its pkg-config file wants plain Lua 5.1.
find_library(LUA_CJSON_LIBRARY NAMES liblua5.1-cjson.a REQUIRED)

find_path(HTTPLIB_INCLUDE_DIR httplib.h REQUIRED)
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
find_path(STB_INCLUDE_DIR stb/stb_image.h REQUIRED)

if(ZEB_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(ZEB_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
