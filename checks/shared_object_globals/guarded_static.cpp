// A function-local static whose first use runs code: built under a guard, which a child
// forked while another thread was building it would wait on for ever. It has no
// destructor, so nothing is registered at exit.
// expect: fail
// prints: libcheck_so_guarded_static.so has function-local statics built under a guard, which a child forked during their building waits on for ever, in:
// prints:   cachedAnswer()
int answer();

int cachedAnswer() {
  static const int value = answer();
  return value;
}
