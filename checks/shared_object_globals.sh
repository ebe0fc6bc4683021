#!/usr/bin/env bash
# shared_object_globals.sh LIBRARY.so
#
# Fails when the shared object runs code of its own as it is loaded or unloaded,
# registers code to run at exit, or builds a function-local static under a guard: every
# global of the libraries is constant-initialised or held in orlith::NeverDestroyed, so
# that another library's globals can use it while they are built and destroyed, in
# whatever order the loader runs them, and every function-local static is constant or
# an orlith::BuiltOnce.
#
# Read from the built object with GNU binutils (x86-64 ELF):
#  - .init_array and .fini_array: each entry is resolved to its function. The only
#    entries allowed are the toolchain's own, from crtbeginS.o: frame_dummy (init) and
#    __do_global_dtors_aux (fini). Any other is a static initialiser
#    (_GLOBAL__sub_I_<file>, which g++ and clang emit for the dynamic initialisation of
#    a file's globals, including the header inline variables and template static
#    members the file instantiates) or a constructor or destructor function.
#  - the imports __cxa_atexit, atexit, on_exit, __cxa_at_quick_exit, at_quick_exit: a
#    global with a destructor registers it with __cxa_atexit from its initialiser, and a
#    function-local static with a destructor from the function that makes it, at its
#    first use; either way the call is compiled into this object. (__cxa_thread_atexit
#    is not among them: it runs a thread_local's destructor when its thread ends.)
#  - the import __cxa_guard_acquire: a function-local static whose first use runs code
#    (a dynamic initialiser) is built under a guard, and a child forked while another
#    thread was building it finds the guard held and waits for ever at its own first
#    use. Such a static is an orlith::BuiltOnce, or constant.
# Each finding names the function: a file's initialiser (_GLOBAL__sub_I_<file>), or the
# function whose static registers at exit or is guarded. A sanitized build adds initialisers of the
# sanitizers' own to every object: the check is for a plain build.
set -euo pipefail

so=$1
for tool in nm objdump readelf; do
  command -v "$tool" >/dev/null || { echo "$0: $tool (GNU binutils) not found" >&2; exit 2; }
done
[ -f "$so" ] || { echo "$0: no such file: $so" >&2; exit 2; }
name=$(basename "$so")

# For the awk programs below (mawk has no strtonum): hex digits as a number, and hex
# digits without leading zeros, to compare addresses as text.
awk_lib='
function hex(s,   i, v) {
  s = tolower(s); sub(/^0x/, "", s); v = 0
  for (i = 1; i <= length(s); ++i) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
  return v
}
function norm(s) { s = tolower(s); sub(/^0x/, "", s); sub(/^0+/, "", s); return s == "" ? "0" : s }
function rest(from,   i, s) { s = ""; for (i = from; i <= NF; ++i) s = s (i > from ? " " : "") $i; return s }
'

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Relative relocations: "offset target" (the slot holds the address target).
readelf -rW "$so" | awk "$awk_lib"'$1 ~ /^[0-9a-f]+$/ && $3 ~ /_RELATIVE$/ { print norm($1), norm($4) }' >"$tmp/relocs"
# Functions: "address name".
nm -C --defined-only "$so" | awk "$awk_lib"'$2 ~ /^[tTwWi]$/ { print norm($1), rest(3) }' >"$tmp/functions"
# The two arrays' words (64-bit little-endian): "section address value".
: >"$tmp/arrays"
readelf -SW "$so" | grep -E ' \.(init|fini)_array ' >/dev/null && objdump -s -j .init_array -j .fini_array "$so" | awk "$awk_lib"'
  /^Contents of section/ { sec = $4; sub(/:$/, "", sec); next }
  sec != "" && $1 ~ /^[0-9a-f]+$/ {
    n = 0
    for (i = 2; i <= 5 && i <= NF; ++i) if ($i ~ /^[0-9a-f]+$/ && length($i) == 8) w[n++] = $i; else break
    for (j = 0; j + 1 < n; j += 2) {
      le = w[j] w[j + 1]; v = ""
      for (k = 15; k >= 1; k -= 2) v = v substr(le, k, 2)
      printf "%s %x %s\n", sec, hex($1) + j * 4, norm(v)
    }
  }' >>"$tmp/arrays"

exits=$(nm -D --undefined-only "$so" | awk '{ sub(/@.*/, "", $2) }
  $2 ~ /^(__cxa_atexit|atexit|on_exit|__cxa_at_quick_exit|at_quick_exit)$/ { print $2 }' | sort -u)

# The arrays' functions other than the toolchain's own. A linker that leaves the words
# zero for the dynamic loader to fill in still records them as RELATIVE relocations.
awk "$awk_lib"'
  FNR == 1 { file++ }
  file == 1 { target[$1] = $2; next }
  file == 2 { fn[$1] = rest(2); next }
  {
    v = ($2 in target) ? target[$2] : $3
    f = (v in fn) ? fn[v] : "0x" v " (no symbol)"
    if ($1 == ".init_array" && f == "frame_dummy") next
    if ($1 == ".fini_array" && f == "__do_global_dtors_aux") next
    print f
  }' "$tmp/relocs" "$tmp/functions" "$tmp/arrays" >"$tmp/entries"

guards=$(nm -D --undefined-only "$so" | awk '{ sub(/@.*/, "", $2) } $2 == "__cxa_guard_acquire" { print $2 }')

[ -s "$tmp/entries" ] || [ -n "$exits" ] || [ -n "$guards" ] || exit 0

objdump -d -C --no-show-raw-insn "$so" >"$tmp/code"
# callers NAMES: the functions that call one of NAMES (one a line). A function header
# of the disassembly gives the function (its .cold part counted with it); a call or
# jump names its target last.
callers() {
  awk -v names="$1" '
    BEGIN { n = split(names, e, "\n"); for (i = 1; i <= n; ++i) x[e[i]] = 1 }
    /^[0-9a-f]+ <.*>:$/ { cur = $0; sub(/^[0-9a-f]+ </, "", cur); sub(/>:$/, "", cur); sub(/\.cold$/, "", cur); next }
    cur ~ /@plt$/ || cur in x { next }  # the stubs through which the calls go
    /^ +[0-9a-f]+:\t(call|jmp)/ && match($0, /<[^>]*>$/) {
      c = substr($0, RSTART + 1, RLENGTH - 2); sub(/@(plt|[A-Z].*)$/, "", c); sub(/\+0x[0-9a-f]+$/, "", c)
      if (c in x && !(cur in done)) { done[cur] = 1; print cur }
    }
  ' "$tmp/code"
}
# atexit, on_exit and at_quick_exit are linked into the object (from libc_nonshared.a)
# as stubs that call the __cxa_ functions: their callers are named instead.
[ -z "$exits" ] || callers "$exits"$'\n'atexit$'\n'on_exit$'\n'at_quick_exit >"$tmp/exit_callers"
[ -z "$guards" ] || callers "$guards" >"$tmp/guard_callers"

status=0
if [ -s "$tmp/entries" ]; then
  status=1
  echo "$name runs code of its own when it is loaded or unloaded (.init_array, .fini_array):"
  sort -u "$tmp/entries" | sed 's/^/  /'
fi
# found IMPORTS HEADING CALLERS: reports the callers of the imports, if any were imported.
found() {
  [ -n "$1" ] || return 0
  status=1
  echo "$name $2"
  if [ -s "$3" ]; then
    sed 's/^/  /' "$3"
  else
    echo "  (imported, but no call found)"
  fi
}
found "$exits" "registers functions to run at exit ($(echo $exits)), from:" "$tmp/exit_callers"
found "$guards" "has function-local statics built under a guard, which a child forked during their building waits on for ever, in:" "$tmp/guard_callers"
[ "$status" -eq 0 ] || echo "Make each such object constant (constexpr, constinit), hold a global in orlith::NeverDestroyed and a function-local static in orlith::BuiltOnce."
exit "$status"
