# Sanitizer settings shared by the tests and the fuzz targets (sourced by tools/test.sh and
# tools/fuzz.sh): leaks are reported, undefined behaviour stops the program with a stack, and
# what system libraries do is suppressed by the files beside this one.
sanitizer_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The leak checker finds the dynamic TLS blocks of loaded libraries (the GL driver's) through the
# heap without watching __tls_get_addr; watching it, this clang's runtime misreads glibc's blocks
# now and then (a range at 0x15f3 of 96 GB) and its tracer dies scanning it, which depends only on
# where the heap happens to put things.
export ASAN_OPTIONS="detect_leaks=1:intercept_tls_get_addr=0:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$sanitizer_dir/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$sanitizer_dir/ubsan.supp:${UBSAN_OPTIONS:-}"
