# Shared by build.sh, test.sh and bench.sh: configure and build one tree.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)
# Let ccache reuse objects across clones of the repository.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

# configure_and_build DIR [cmake args...]
configure_and_build() {
  local dir=$1; shift
  cmake -S "$root" -B "$root/$dir" -G Ninja "$@" >/dev/null
  cmake --build "$root/$dir" -j "$jobs"
}
