# Sanitizer settings shared by the tests and the fuzz targets (sourced by tools/test.sh and
# tools/fuzz.sh): leaks are reported, undefined behaviour stops the program with a stack, and
# what system libraries do is suppressed by the files beside this one.
sanitizer_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$sanitizer_dir/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$sanitizer_dir/ubsan.supp:${UBSAN_OPTIONS:-}"
