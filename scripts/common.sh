# Shared by build.sh, test.sh and bench.sh: configure and build one tree.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)
# Let ccache reuse objects across clones of the repository.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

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
