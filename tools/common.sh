# Shared by the build scripts: ccache settings so that a fresh clone in another
# folder reuses the cache.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"
# Units that use a precompiled header are cached too (the header is passed
# with -include, as CMake does).
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
JOBS="${QV_JOBS:-$(nproc)}"

# qv_configure <build dir> <extra cmake args...>
qv_configure() {
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$dir" -G Ninja \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache \
    -DQV_ICON_FONT="${QV_DEPS_DIR:-$ROOT/build/third_party}/phosphor/Phosphor.ttf" \
    "$@" >/dev/null
}
