#!/usr/bin/env bash
# `cmake --install` into a folder of its own: the programs, their data, the desktop entries,
# icons, AppStream metadata and man pages land where a Linux desktop looks for them, and the
# desktop and AppStream files pass their validators.
# usage: installed-layout.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/usr
cmake --install "$build" --prefix "$prefix" >/dev/null

fail=0
expect() { [ -e "$prefix/$1" ] || { echo "FAIL: not installed: $1"; fail=1; }; }
for f in bin/QuilloPRJ bin/Reelbox bin/quillo-doc bin/quillo-remind \
         share/quillo/cep/ac.cep share/quillo/cep/cep_log_index.cep share/quillo/Frases.txt \
         share/quillo/help/condicoesGMail.html \
         share/applications/br.com.tervia.Quillo.desktop \
         share/applications/br.com.tervia.Reelbox.desktop \
         share/metainfo/br.com.tervia.Quillo.metainfo.xml \
         share/man/man1/QuilloPRJ.1.gz share/man/man1/Reelbox.1.gz \
         share/man/man1/quillo-doc.1.gz share/man/man1/quillo-remind.1.gz \
         share/doc/quillo/copyright share/doc/quillo/changelog.gz \
         lib/systemd/user/quillo-remind.service lib/systemd/user/quillo-remind.timer; do
  expect "$f"
done
for icon in br.com.tervia.Quillo br.com.tervia.Reelbox br.com.tervia.Quillo-tray; do
  expect "share/icons/hicolor/scalable/apps/$icon.svg"
  for size in 48 128; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png
    expect "share/icons/hicolor/${size}x${size}/apps/$icon.png"
    # a PNG of the size its folder names
    if [ -e "$png" ] && [ "$(identify -format '%wx%h' "$png")" != "${size}x${size}" ]; then
      echo "FAIL: $icon.png is $(identify -format '%wx%h' "$png"), not ${size}x${size}"; fail=1
    fi
  done
done

desktop-file-validate "$prefix"/share/applications/*.desktop || { echo "FAIL: desktop-file-validate"; fail=1; }
appstreamcli validate --no-net "$prefix/share/metainfo/br.com.tervia.Quillo.metainfo.xml" ||
  { echo "FAIL: appstreamcli validate"; fail=1; }
# "Abrir com" offers Reelbox for videos.
grep -q '^MimeType=.*video/mp4;.*video/webm;' "$prefix/share/applications/br.com.tervia.Reelbox.desktop" ||
  { echo "FAIL: Reelbox is not registered for videos"; fail=1; }
# The man pages format without warnings.
for page in QuilloPRJ Reelbox quillo-doc quillo-remind; do
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$out" ] || { echo "FAIL: man $page: $out"; fail=1; }
done
# The installed timer runs the installed quillo-remind.
grep -qx "ExecStart=$prefix/bin/quillo-remind" "$prefix/lib/systemd/user/quillo-remind.service" ||
  { echo "FAIL: quillo-remind.service does not run bin/quillo-remind"; fail=1; }
[ $fail -eq 0 ] && echo "installed layout ok"
exit $fail
