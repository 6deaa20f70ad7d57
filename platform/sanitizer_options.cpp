// Linked into every program of the sanitizer build (-DSANITIZE=ON) only.
//
// GCC 12's AddressSanitizer takes a block of a loaded library's thread-local
// storage that happens to start 16 bytes into a page for the layout of glibc
// 2.19 and reads its bounds from the bytes before it; the leak check at the end
// then scans a range that is not there and fails with "Tracer caught signal 11".
// SDL and the graphics libraries it loads hold such storage, so the window's
// tests failed by chance. The leak check does without these blocks: pointers
// held only there are none of ours. ASAN_OPTIONS given by a user still win.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}
