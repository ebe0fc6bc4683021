# Extracts the fenced code blocks of one Markdown page for the readme.* tests.
#
#   awk -v page=<name shown in diagnostics> -v out=<directory> -f readme_blocks.awk <page.md>
#
# Writes <out>/b<N>.cpp for the N-th ```cpp block and prints a manifest, one line each:
#   cpp <N> <line>        a C++ block (line: its opening fence), compiled and run
#   needs <folder>        an #include <folder/...> of some C++ block
#   bad <line> <label>    a block whose label is neither cpp nor one of the shown-only labels
#   unclosed <line>       a fence that is never closed
# A block containing "int main(" is a whole program and is copied as it stands. Any other
# C++ block is a fragment: its #include lines go first and the rest becomes the body of
# int main(). #line directives keep the compiler's messages at the page's own lines.
# Shown-only labels (not compiled): text, sh, bash, console, cmake.

function flush_block(    i, file, whole, expect) {
  if (label != "cpp") return
  ncpp++
  file = out "/b" ncpp ".cpp"
  whole = 0
  for (i = 1; i <= nlines; i++) if (index(text[i], "int main(") > 0) whole = 1
  printf "" > file
  if (whole) {
    expect = -1
    for (i = 1; i <= nlines; i++) {
      if (src[i] != expect) printf "#line %d \"%s\"\n", src[i], page > file
      print text[i] > file
      expect = src[i] + 1
    }
  } else {
    expect = -1
    for (i = 1; i <= nlines; i++) {
      if (!is_include[i]) continue
      if (src[i] != expect) printf "#line %d \"%s\"\n", src[i], page > file
      print text[i] > file
      expect = src[i] + 1
    }
    print "int main() {" > file
    expect = -1
    for (i = 1; i <= nlines; i++) {
      if (is_include[i]) continue
      if (src[i] != expect) printf "#line %d \"%s\"\n", src[i], page > file
      print text[i] > file
      expect = src[i] + 1
    }
    print "}" > file
  }
  close(file)
  printf "cpp %d %d\n", ncpp, fence_line
}

BEGIN { inside = 0; ncpp = 0 }

{
  sub(/\r$/, "")
}

!inside && match($0, /^[ \t]*(```+|~~~+)/) {
  line = $0
  indent = line
  sub(/[`~].*$/, "", indent)
  fence = substr(line, length(indent) + 1)
  info = fence
  sub(/^[`~]+/, "", info)
  fence = substr(fence, 1, length(fence) - length(info))
  fence_char = substr(fence, 1, 1)
  sub(/^[ \t]+/, "", info)
  label = info
  sub(/[ \t{].*$/, "", label)
  inside = 1
  fence_line = NR
  nlines = 0
  if (label != "cpp" && label != "text" && label != "sh" && label != "bash" &&
      label != "console" && label != "cmake") {
    printf "bad %d %s\n", NR, (label == "" ? "(none)" : label)
  }
  next
}

inside {
  closing = $0
  sub(/^[ \t]+/, "", closing)
  sub(/[ \t]+$/, "", closing)
  if (closing != "" && substr(closing, 1, 1) == fence_char && length(closing) >= length(fence)) {
    probe = closing
    gsub(fence_char, "", probe)
    if (probe == "") {
      flush_block()
      inside = 0
      next
    }
  }
  body = $0
  # A fence indented inside a list item indents its lines as much.
  if (length(indent) > 0 && substr(body, 1, length(indent)) == indent)
    body = substr(body, length(indent) + 1)
  nlines++
  text[nlines] = body
  src[nlines] = NR
  is_include[nlines] = (body ~ /^[ \t]*#[ \t]*include[ \t]*[<"]/)
  if (label == "cpp" && body ~ /^[ \t]*#[ \t]*include[ \t]*<[^>\/]+\//) {
    folder = body
    sub(/^[ \t]*#[ \t]*include[ \t]*</, "", folder)
    sub(/\/.*$/, "", folder)
    if (!(folder in needed)) {
      needed[folder] = 1
      printf "needs %s\n", folder
    }
  }
}

END {
  if (inside) printf "unclosed %d\n", fence_line
}
