# Shared by build.sh, test.sh and bench.sh: configure and build one tree.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Jobs for the builds and the tests: every core, or CMAKE_BUILD_PARALLEL_LEVEL when set
# (the variable that cmake --build reads for its own default).
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
# Let ccache reuse objects across clones of the repository.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
# The test programs include a precompiled header, which ccache caches only when told
# that the header's macros and time stamps do not change a compile's output.
export CCACHE_SLOPPINESS=pch_defines,time_macros

# configure DIR [cmake args...]
configure() {
  local dir=$1; shift
  cmake -S "$root" -B "$root/$dir" -G Ninja "$@" >/dev/null
}

# configure_and_build DIR [cmake args...]: configures, then builds everything in DIR.
configure_and_build() {
  configure "$@"
  cmake --build "$root/$1" -j "$jobs"
}

# The libraries configured in build directory DIR.
configured_libs() {
  sed -n 's/^LIBS_CONFIGURED:INTERNAL=//p' "$root/$1/CMakeCache.txt" | tr ';' ' '
}
