#!/usr/bin/env bash
# The Debian package, as a user gets it: CPack builds the .deb from this build, dpkg unpacks
# it into a throw-away root, and the installed programs run from there: quillo-doc and
# quillo-remind answer --help, and QuilloPRJ opens its first window on an Xvfb of its own and
# finds its shipped data in the package's share/quillo (it seeds the postal codes from it).
# usage: deb-install-and-run.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
xvfb=""
program=""
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null && wait "$program" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

echo "== cpack"
# gzip: the test needs a valid package fast, not the smallest one
cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/quillo_*.deb)
echo "built $(basename "$deb")"

echo "== the package's fields"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# dpkg-shlibdeps found the libraries the programs link...
for lib in libqt6widgets6 libqt6core6 libvlc5 libcurl4 libsodium23 libqt6keychain1; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib"
done
# ...and what they only load at run time is named by hand.
grep -q "qt6-translations-l10n" <<<"$depends" || fail "Depends lacks qt6-translations-l10n"
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/QuilloPRJ ./usr/bin/Reelbox ./usr/bin/quillo-doc ./usr/bin/quillo-remind \
         ./usr/share/applications/br.com.tervia.Quillo.desktop \
         ./usr/share/metainfo/br.com.tervia.Quillo.metainfo.xml \
         ./usr/share/quillo/cep/ac.cep ./usr/share/man/man1/quillo-doc.1.gz \
         ./usr/share/doc/quillo/copyright ./usr/share/doc/quillo/changelog.gz; do
  grep -q " $f\$" <<<"$contents" || fail "the package lacks $f"
done

echo "== lintian"
# Debian's own check of the package: no error or warning, and the hardening it can see in the
# programs (fortified calls only show in an optimized build, which this one may not be).
lint=$(lintian --display-info --tag-display-limit 0 "$deb" 2>/dev/null | grep -E '^[EWI]: ' || true)
printf '%s\n' "$lint"
bad=$(grep -E '^[EW]: ' <<<"$lint" || true)
[ -z "$bad" ] || fail "lintian: $bad"
for tag in hardening-no-pie hardening-no-relro hardening-no-bindnow; do
  ! grep -q "$tag" <<<"$lint" || fail "lintian: $tag"
done

echo "== dpkg -x into a throw-away root"
root=$work/root
dpkg -x "$deb" "$root"
grep -qx "ExecStart=/usr/bin/quillo-remind" "$root/usr/lib/systemd/user/quillo-remind.service" ||
  fail "the installed timer's service does not run /usr/bin/quillo-remind"

home=$work/home
mkdir -p "$home"
export HOME=$home XDG_RUNTIME_DIR=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config
chmod 700 "$home"

echo "== quillo-doc --help"
out=$("$root/usr/bin/quillo-doc" --help) || fail "quillo-doc --help exited $?"
grep -q "quillo-doc export" <<<"$out" || fail "quillo-doc --help: $out"
echo "== quillo-remind --help"
out=$("$root/usr/bin/quillo-remind" --help) || fail "quillo-remind --help exited $?"
grep -q "quillo-remind" <<<"$out" || fail "quillo-remind --help: $out"

echo "== QuilloPRJ under Xvfb"
exec 3< <(Xvfb -displayfd 1 -noreset -screen 0 1280x900x24 -nolisten tcp 2>/dev/null & echo "pid $!")
read -r _ xvfb <&3
read -r -t 20 number <&3 || fail "Xvfb did not start"
export DISPLAY=:$number QT_QPA_PLATFORM=xcb
"$root/usr/bin/QuilloPRJ" >"$work/program.log" 2>&1 &
program=$!
# The first window with a title (the splash may come and go before it), and the postal codes
# seeded from the package's share/quillo.
shown=""
cep=""
for _ in $(seq 1 120); do
  kill -0 "$program" 2>/dev/null || { cat "$work/program.log"; fail "QuilloPRJ ended before its first window"; }
  if [ -z "$shown" ]; then
    for w in $(xdotool search --onlyvisible --pid "$program" 2>/dev/null || true); do
      name=$(LC_ALL=C.UTF-8 xdotool getwindowname "$w" 2>/dev/null || true)
      [ -n "$name" ] && { shown=$name; break; }
    done
  fi
  [ -z "$cep" ] && cep=$(find "$home" -path '*Data Manager/cep/ac.cep' 2>/dev/null | head -1)
  [ -n "$shown" ] && [ -n "$cep" ] && break
  sleep 0.5
done
[ -n "$shown" ] || { cat "$work/program.log"; fail "no window of QuilloPRJ within a minute"; }
echo "first window: $shown"
[ -z "${QUILLO_PACKAGE_SCREENSHOT:-}" ] || import -window root "$QUILLO_PACKAGE_SCREENSHOT"
[ -n "$cep" ] || fail "the postal codes were not seeded from share/quillo"
cmp -s "$cep" "$root/usr/share/quillo/cep/ac.cep" || fail "$cep differs from the shipped one"
echo "postal codes seeded from the package: $cep"
echo "package ok"
