#!/usr/bin/env bash
# Programs never touch the host, checked where the toolchain sees it: every
# symbol that the program libraries (and common and launcher under them) take
# from outside the project must be the C++ run-time, the compiler's helpers,
# or the C library's string, number and math routines. A host call (a file,
# the console, the clock, the environment, a process) shows up here even
# when no grep would find it in the source.
#   check-host-symbols.sh BUILD_DIR
set -u
build=${1:?build directory}
libs="launcher common shell maintenance entry posting reports exchange"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for l in platform $libs; do
  a="$build/libinv_$l.a"
  [ -f "$a" ] || { echo "missing $a"; exit 2; }
  nm -C --defined-only "$a" 2>/dev/null | grep -E ' [TtWwVvDdBbRrSsu] ' | sed -E 's/^[0-9a-f]+ [A-Za-z] //'
done | sort -u >"$tmp/defined"
for l in $libs; do
  nm -uC "$build/libinv_$l.a" 2>/dev/null | sed -nE 's/^ *[Uw] //p'
done | sort -u >"$tmp/undefined"
# A shared_ptr's count is kept without atomics while the C library says the
# process has one thread (__libc_single_threaded).
allowed='^(std::|__gnu_cxx::|__cxa_|__cxxabiv1|__gxx_personality|_Unwind_|operator (new|delete)|typeinfo for |typeinfo name for |vtable for |VTT for |construction vtable for |guard variable for |__dso_handle|__stack_chk_fail|_GLOBAL_OFFSET_TABLE_|__once_proxy|__tls_get_addr|pthread_once|__pthread_key_create|__errno_location|__assert_fail|__libc_single_threaded)'
# clang turns a memcmp that only asks "equal?" into bcmp.
allowed+='|^(mem(cpy|move|set|cmp|chr)|bcmp|str(len|cmp|ncmp|chr|rchr|str|tod|tof|tol|toul|toll|toull)|__isoc(23|99)_str\w+)$'
allowed+='|^(floor|ceil|pow|fabs|frexp|ldexp|modf|fmod|log10|trunc|round|nearbyint|lround|llround|sqrt|exp|log|rint|lrint)[fl]?$'
allowed+='|^__(div|mod|udiv|umod|mul)[tds]i3$|^__float(un)?ti[sdx]f$|^__fix(uns)?[sdx]fti$|^__popcount[dst]i2$'
allowed+='|^__(asan|ubsan|sanitizer|lsan|sancov)_'
bad=$(comm -23 "$tmp/undefined" "$tmp/defined" | grep -vE "$allowed")
if [ -n "$bad" ]; then
  echo "The program libraries reach the host outside the platform:"
  printf '  %s\n' $bad
  for s in $bad; do
    for l in $libs; do
      nm -uCA "$build/libinv_$l.a" 2>/dev/null | grep -F " U $s" | head -1 | sed -E 's/^([^:]*:[^:]*):.*/    used by \1/'
    done
  done
  exit 1
fi
echo "the program libraries take from the host only the C++ run-time and the C library's string, number and math routines"
