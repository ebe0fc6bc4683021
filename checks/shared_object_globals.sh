#!/usr/bin/env bash
# shared_object_globals.sh LIBRARY.so SOURCE_ROOT
#
# Fails when the shared object runs code of its own as it is loaded or unloaded, or
# registers code to run at exit: every global of the libraries is constant-initialised
# or held in orlith::NeverDestroyed, so that another library's globals can use it while
# they are built and destroyed, in whatever order the loader runs them.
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
# Each finding names the function, the objects of this library it refers to (the
# globals it makes) and its lines under SOURCE_ROOT. A sanitized build adds
# initialisers of the sanitizers' own to every object: the check is for a plain build.
set -euo pipefail

so=$1
root=${2%/}/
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

# Relocations: "offset RELATIVE target" (the slot holds the address target) or
# "offset SYMBOL name" (the slot holds the address of the named symbol).
readelf -rW -C "$so" | awk "$awk_lib"'
  $1 !~ /^[0-9a-f]+$/ { next }
  $3 ~ /_RELATIVE$/ { print norm($1), "RELATIVE", norm($4); next }
  NF >= 5 && $3 ~ /_(GLOB_DAT|64)$/ {
    s = rest(5); sub(/ \+ [0-9a-f]+$/, "", s); print norm($1), "SYMBOL", s
  }' >"$tmp/relocs"
# Defined symbols: "address size type name", the name demangled.
nm -S -C --defined-only "$so" | awk 'NF >= 4 && $2 ~ /^[0-9a-f]+$/' >"$tmp/symbols"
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
  file == 1 { if ($2 == "RELATIVE") target[$1] = $3; next }
  file == 2 { fn[$1] = rest(2); next }
  {
    v = ($2 in target) ? target[$2] : $3
    f = (v in fn) ? fn[v] : "0x" v " (no symbol)"
    if ($1 == ".init_array" && f == "frame_dummy") next
    if ($1 == ".fini_array" && f == "__do_global_dtors_aux") next
    print f
  }' "$tmp/relocs" "$tmp/functions" "$tmp/arrays" >"$tmp/entries"

[ -s "$tmp/entries" ] || [ -n "$exits" ] || exit 0

objdump -d -l -C --no-show-raw-insn "$so" >"$tmp/disasm"

# Function headers of the disassembly give "cur", the function (its .cold part counted
# with it); "callee" is the function an instruction calls or jumps to, if any.
disasm_lib='
/^[0-9a-f]+ <.*>:$/ { cur = $0; sub(/^[0-9a-f]+ </, "", cur); sub(/>:$/, "", cur); sub(/\.cold$/, "", cur) }
function callee_of(line,   c) {
  if (!match(line, /<[^>]*>$/)) return ""
  c = substr(line, RSTART + 1, RLENGTH - 2); sub(/@(plt|[A-Z].*)$/, "", c); sub(/\+0x[0-9a-f]+$/, "", c)
  return c
}
'

# The functions that call an exit-registering function. atexit, on_exit and
# at_quick_exit are linked into the object (from libc_nonshared.a) as stubs that call
# the __cxa_ functions: their callers are named instead.
awk -v exits="$exits" "$awk_lib$disasm_lib"'
  BEGIN {
    n = split(exits, e, "\n"); for (i = 1; i <= n; ++i) x[e[i]] = 1
    x["atexit"] = x["on_exit"] = x["at_quick_exit"] = 1
  }
  cur ~ /@plt$/ || cur in x { next }  # the stubs through which the calls go
  /^ +[0-9a-f]+:\t(call|jmp)/ { c = callee_of($0); if (c in x && !(cur in done)) { done[cur] = 1; print cur } }
' "$tmp/disasm" >"$tmp/exit_callers"

# report KIND: for each function named in $tmp/wanted (with the initialisers it calls:
# clang's __cxx_global_var_init, g++'s __static_initialization_and_destruction_0 at
# -O0), the objects of this library it refers to and its lines under SOURCE_ROOT; with
# KIND "exit", only the lines of the calls that register at exit.
report() {
  awk -v kind="$1" -v root="$root" -v exits="$exits" "$awk_lib$disasm_lib"'
    BEGIN {
      n = split(exits, e, "\n"); for (i = 1; i <= n; ++i) exit_fn[e[i]] = 1
      exit_fn["atexit"] = exit_fn["on_exit"] = exit_fn["at_quick_exit"] = 1
    }
    FNR == 1 { file++ }
    file == 1 { wanted[$0] = 1; order[++count] = $0; next }
    file == 2 { if ($2 == "SYMBOL") slot[$1] = rest(3); else relslot[$1] = $3; next }
    file == 3 {
      # Writable objects; the tables the compiler emits (vtables, type information)
      # are constant data that only relocations fill.
      if ($3 !~ /^[bBdDuVv]$/ || rest(4) ~ /^(vtable|VTT|construction vtable|typeinfo|typeinfo name) for /) next
      lo[++objs] = hex($1); hi[objs] = hex($1) + hex($2); oname[objs] = rest(4); isobj[rest(4)] = 1
      next
    }
    # The first pass over the disassembly finds the initialisers the wanted functions call.
    file == 4 {
      if (cur in wanted && /^ +[0-9a-f]+:\t(call|jmp)/) {
        c = callee_of($0); if (c ~ /^(__cxx_global_var_init|__static_initialization_and_destruction_)/) owner[c] = cur
      }
      next
    }
    /^[0-9a-f]+ <.*>:$/ { fn = (cur in wanted) ? cur : ((cur in owner) ? owner[cur] : ""); line = ""; next }
    fn == "" { next }
    /^\/.*:[0-9]+/ {
      line = $1
      # objdump writes paths as the compiler was given them (build/../lib/src/x.cpp).
      while (line ~ /\/[^\/]+\/\.\.\//) sub(/\/[^\/]+\/\.\.\//, "/", line)
      line = (index(line, root) == 1) ? substr(line, length(root) + 1) : ""
      if (kind == "init" && line != "") add_line(fn, line)
      next
    }
    /^ +[0-9a-f]+:/ {
      if (kind == "exit" && line != "" && /\t(call|jmp)/ && (callee_of($0) in exit_fn)) add_line(fn, line)
      if (!match($0, /# [0-9a-f]+ </)) next
      t = norm(substr($0, RSTART + 2, RLENGTH - 4))
      if (t in slot) { if (slot[t] in isobj) add_obj(fn, slot[t]); next }
      if (t in relslot) t = relslot[t]
      x = hex(t)
      for (i = 1; i <= objs; ++i) if (x >= lo[i] && x < hi[i]) { add_obj(fn, oname[i]); break }
    }
    function add_obj(f, o) { if (!((f, o) in seen)) { seen[f, o] = 1; objects[f] = objects[f] "\n      " o } }
    # A line is shown with its text; a line of closing braces (where g++ puts the
    # initialiser of a file) says nothing and is left out.
    function add_line(f, l,   path, num, text, i) {
      if ((f, l) in seen) return
      seen[f, l] = 1
      path = l; sub(/:[0-9]+$/, "", path); num = substr(l, length(path) + 2) + 0
      text = ""; i = 0
      while (i < num && (getline text < (root path)) > 0) ++i
      close(root path)
      if (i < num) return  # past the end of the file: the entry belongs to another file
      gsub(/^[ \t]+|[ \t]+$/, "", text)
      if (text ~ /^}/ && text !~ /[^} ;]/ || text ~ /^}[ ;]*\/\//) return
      lines[f] = lines[f] "\n      " l (text == "" ? "" : ": " text)
    }
    END {
      for (i = 1; i <= count; ++i) {
        f = order[i]
        print "  " f
        if (f in objects) print "    objects:" objects[f]
        if (f in lines) print "    " (kind == "exit" ? "calls at:" : "lines:") lines[f]
      }
    }' "$tmp/wanted" "$tmp/relocs" "$tmp/symbols" "$tmp/disasm" "$tmp/disasm"
}

status=0
if [ -s "$tmp/entries" ]; then
  status=1
  echo "$name runs code of its own when it is loaded or unloaded (.init_array, .fini_array):"
  sort -u "$tmp/entries" >"$tmp/wanted"
  report init
fi
if [ -n "$exits" ]; then
  status=1
  echo "$name registers functions to run at exit ($(echo $exits)), from:"
  if [ -s "$tmp/exit_callers" ]; then
    cp "$tmp/exit_callers" "$tmp/wanted"
    report exit
  else
    echo "  (imported, but no call found)"
  fi
fi
[ "$status" -eq 0 ] || echo "Make each such object constant (constexpr, constinit) or hold it in orlith::NeverDestroyed."
exit "$status"
