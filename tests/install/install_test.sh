#!/bin/bash
# cmake --install into a scratch prefix, then from that tree only: the
# binaries, a new game run by the installed zeb (vandu.lua from share/zeb/lua,
# its .luarc.json naming share/zeb/luals),
# and a one-file host built with find_package(Zeb).
# install_test.sh BUILD_DIR SOURCE_DIR SCRATCH
set -euo pipefail
build=$1 src=$2 tmp=$3
rm -rf "$tmp"
mkdir -p "$tmp"
prefix=$tmp/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/zeb bin/zeb-server share/zeb/lua/vandu.lua share/zeb/luals/zeb.lua share/doc/zeb/README.md \
    share/doc/zeb/lua-api-reference.md lib/cmake/Zeb/ZebConfig.cmake include/zeb/platform/lua/LuaState.h \
    include/zeb/Version.h; do
    [[ -e $prefix/$f ]] || { echo "missing from the installed tree: $f"; exit 1; }
done

version=$(sed -n 's/^project(Zeb VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
[[ $("$prefix/bin/zeb" --version) == "zeb $version" ]] || { echo "zeb --version: not $version"; exit 1; }
[[ $("$prefix/bin/zeb-server" --version) == "zeb-server $version" ]] || { echo "zeb-server --version"; exit 1; }

# A game without its own vandu.lua runs on the installed tree's copy (marked
# here, so that the source tree's copy cannot stand in for it).
"$prefix/bin/zeb" new "$tmp/game" >/dev/null
rm "$tmp/game/Assets/Lua/vandu.lua"
# Its editor settings name the installed definitions.
grep -q "\"$prefix/share/zeb/luals\"" "$tmp/game/.luarc.json" ||
    { cat "$tmp/game/.luarc.json"; echo ".luarc.json does not point at the installed definitions"; exit 1; }
echo 'InstalledRuntime = true' >>"$prefix/share/zeb/lua/vandu.lua"
echo 'if InstalledRuntime then print("installed runtime") end' >>"$tmp/game/Assets/Lua/Main.lua"
"$prefix/bin/zeb" run "$tmp/game" --frames 3 --data-dir "$tmp/data" >"$tmp/run.txt" 2>&1 ||
    { cat "$tmp/run.txt"; echo "installed zeb run failed"; exit 1; }
grep -q "installed runtime" "$tmp/run.txt" || { cat "$tmp/run.txt"; echo "not the installed vandu.lua"; exit 1; }

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$src/tests/install/consumer" -B "$tmp/consumer" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$prefix" >"$tmp/configure.txt" 2>&1 || { cat "$tmp/configure.txt"; exit 1; }
cmake --build "$tmp/consumer" >"$tmp/build.txt" 2>&1 || { cat "$tmp/build.txt"; exit 1; }
"$tmp/consumer/consumer"

rm -rf "$prefix"  # the libraries are large; keep the logs
