#!/usr/bin/env bash
# Checks what an installation and the Debian package hold and how they were built: the exact list of
# files that `cmake --install` and `make install` put under a prefix, the files,
# dependencies and compressed manual pages of the .deb, that its programs start,
# and lintian's verdict (errors fail the check).
#
#   tools/check_package.sh BUILD_DIR PACKAGE.deb
set -euo pipefail
build=$1
deb=$(realpath "$2")
source=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The package is built without the tests: CPack's build of every target makes the two
# programs only, and GoogleTest and Google Benchmark are not even looked for.
built=$(cd "$build/bin" && ls | tr '\n' ' ')
[ "$built" = "dorvane tollan " ] || fail "the package's build made $built"
grep -qx 'BUILD_TESTING:BOOL=OFF' "$build/CMakeCache.txt" || fail "the package's build has the tests"
if grep -v '^//' "$build/CMakeCache.txt" | grep -E 'GTest|GTEST|benchmark'; then
  fail "the package's build looked for GoogleTest or Google Benchmark"
fi
# Nor do the programs' sources include their headers, which this machine has and a user's
# need not: the compiler's list of what each object read says so.
depfiles=$(find "$build/CMakeFiles" -name '*.o.d')
if [ -z "$depfiles" ] || ! grep -q '/common/program\.h' $depfiles; then
  fail "no list of the headers the objects read"
elif grep -l -E '/(gtest|gmock|benchmark)/' $depfiles; then
  fail "a program's source includes GoogleTest or Google Benchmark"
fi

samples=$(cd "$source/data/sample" && ls)
{
  echo bin/dorvane
  echo bin/tollan
  echo share/doc/tollan/README.md
  echo share/doc/tollan/copyright
  echo share/man/man1/dorvane.1
  echo share/man/man1/tollan.1
  for f in $samples; do echo "share/tollan/sample/$f"; done
} | sort > "$work/expected-install"

# Every regular file under a directory, relative to it, sorted.
files_under() { (cd "$1" && find . -type f -o -type l | sed 's|^\./||' | sort); }

cmake --install "$build" --prefix "$work/cmake-prefix" > /dev/null
files_under "$work/cmake-prefix" > "$work/cmake-install"
diff -u "$work/expected-install" "$work/cmake-install" || fail "cmake --install put other files"

make -C "$source" --no-print-directory -s install PREFIX=/opt/tollan DESTDIR="$work/destdir" \
  > /dev/null
files_under "$work/destdir/opt/tollan" > "$work/make-install"
diff -u "$work/expected-install" "$work/make-install" || fail "make install put other files"
[ "$(cd "$work/destdir" && ls)" = opt ] || fail "make install wrote outside DESTDIR/PREFIX"

# The manual pages carry the version and name the sample directory under the prefix installed to.
version=$(sed -n 's/^project([A-Za-z]* VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
for page in tollan dorvane; do
  sed -n 1p "$work/destdir/opt/tollan/share/man/man1/$page.1" | grep -q "\"$page $version\"" \
    || fail "$page.1 does not carry version $version"
done
grep -q '^\.I /opt/tollan/share/tollan/sample/$' "$work/destdir/opt/tollan/share/man/man1/tollan.1" \
  || fail "tollan.1 of make install PREFIX=/opt/tollan does not name /opt/tollan/share/tollan/sample/"
if grep -r -l '@[A-Z_]\+@' "$work/destdir/opt/tollan/share/man" "$work/cmake-prefix/share/man"; then
  fail "a page was left unconfigured"
fi

sed -e 's|^share/man/man1/\(.*\)\.1$|share/man/man1/\1.1.gz|' "$work/expected-install" \
  | { cat; echo share/doc/tollan/changelog.gz; } | sed 's|^|usr/|' | sort > "$work/expected-deb"
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | sort > "$work/deb"
diff -u "$work/expected-deb" "$work/deb" || fail "the package holds other files"

depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
[[ $depends == *libncursesw6* ]] || fail "curses is not in Depends"
[[ $depends != *sdl* && $depends != *SDL* ]] || fail "SDL is in Depends"
[[ $recommends == *libsdl2-2.0-0* ]] || fail "SDL is not in Recommends"
[[ $depends != *libpng* ]] || fail "libpng is in Depends"
[[ $recommends == *libpng16-16* ]] || fail "libpng is not in Recommends"

mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
for page in tollan dorvane; do
  gzip -t "$work/root/usr/share/man/man1/$page.1.gz" || fail "$page.1.gz is not gzip"
  zcat "$work/root/usr/share/man/man1/$page.1.gz" | sed -n 1p | grep -q "\"$page $version\"" \
    || fail "the package's $page.1 does not carry version $version"
  "$work/root/usr/bin/$page" --version | grep -qx "$page $version" || fail "$page --version"
done
zcat "$work/root/usr/share/man/man1/tollan.1.gz" | grep -q '^\.I /usr/share/tollan/sample/$' \
  || fail "the package's tollan.1 does not name /usr/share/tollan/sample/"

if command -v lintian > /dev/null; then
  lintian --fail-on error "$deb" || fail "lintian found errors"
else
  echo "lintian is not installed; its check was left out"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures package checks failed"
  exit 1
fi
echo "package checks passed: $(basename "$deb")"
