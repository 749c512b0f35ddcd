#!/usr/bin/env bash
# Runs a Python AT-SPI script against the installed-layout QuilloPRJ: `cmake --install` of the
# build into a throw-away prefix, a private session bus with the accessibility bus and an
# unlocked keyring on it (as a desktop session has), an Xvfb of its own and a fresh home; the
# program starts with Qt's accessibility always on.
# usage: run-with-atspi.sh BUILD_DIR SCRIPT.py [--mail]
# --mail: a real SMTP server (aiosmtpd, implicit TLS with AUTH) on 127.0.0.1 for the script, its
# certificate trusted by the program as the mail tests trust it (Mail.ini's ExtraCaFile). The
# script finds it in QUILLO_SMTP_PORT, QUILLO_SMTP_USER, QUILLO_SMTP_PASSWORD and the folder
# QUILLO_SMTP_SPOOL, where each message lands as <n>.eml with its envelope in <n>.env. A real
# Dovecot (tests/servers/imap_server.py) serves the inbox on QUILLO_IMAP_PORT (implicit TLS) to
# QUILLO_IMAP_USER and QUILLO_IMAP_PASSWORD; messages go in with "imap_server.py deliver
# QUILLO_IMAP_FOLDER".
# The script also gets QUILLO_PREFIX (the installed tree) and QUILLO_WORK (the scratch folder).
set -euo pipefail
build=$1
script=$2
mail=${3:-}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
xvfb=""
smtp=""
imap=""
imapdir=""
cleanup() {
  [ -n "$smtp" ] && kill "$smtp" 2>/dev/null || true
  if [ -n "$imap" ]; then kill "$imap" 2>/dev/null || true; sleep 1; fi
  [ -n "$imapdir" ] && rm -rf "$imapdir"
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cmake --install "$build" --prefix "$work/usr" >/dev/null
export HOME=$work/home XDG_RUNTIME_DIR=$work/home/run XDG_DATA_HOME=$work/home/.local/share \
  XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

if [ "$mail" = "--mail" ]; then
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" \
    -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 2>/dev/null
  settings="$HOME/Documents/Tervia/Apps/Quillo Algo"
  mkdir -p "$settings" "$work/spool"
  printf '[Mail]\nExtraCaFile=%s\n' "$work/cert.pem" >"$settings/Mail.ini"
  export QUILLO_SMTP_USER=conta@teste.local QUILLO_SMTP_PASSWORD=segredo \
    QUILLO_SMTP_SPOOL=$work/spool
  exec 4< <(/usr/bin/python3 "$source_dir/tests/servers/smtp_server.py" smtps "$work/spool" \
    --cert "$work/cert.pem" --key "$work/key.pem" --user "$QUILLO_SMTP_USER" \
    --password "$QUILLO_SMTP_PASSWORD" 2>"$work/smtp.log" & echo "pid $!")
  read -r _ smtp <&4
  read -r -t 30 ready port <&4 && [ "$ready" = READY ] ||
    { echo "FAIL: the SMTP server did not start"; cat "$work/smtp.log"; exit 1; }
  export QUILLO_SMTP_PORT=$port
  # The inbox: a real Dovecot, in a folder of its own that its unprivileged users can reach.
  imapdir=$(mktemp -d)
  export QUILLO_IMAP_USER=ana@teste.local QUILLO_IMAP_PASSWORD=caixa-secreta \
    QUILLO_IMAP_FOLDER=$imapdir QUILLO_SOURCE_DIR=$source_dir
  exec 5< <(/usr/bin/python3 "$source_dir/tests/servers/imap_server.py" serve "$imapdir" \
    --cert "$work/cert.pem" --key "$work/key.pem" --user "$QUILLO_IMAP_USER" \
    --password "$QUILLO_IMAP_PASSWORD" 2>"$work/imap.log" & echo "pid $!")
  read -r _ imap <&5
  read -r -t 30 ready imapport _ <&5 && [ "$ready" = READY ] ||
    { echo "FAIL: the IMAP server did not start"; cat "$work/imap.log"; exit 1; }
  export QUILLO_IMAP_PORT=$imapport
fi

exec 3< <(Xvfb -displayfd 1 -noreset -screen 0 1280x900x24 -nolisten tcp 2>/dev/null & echo "pid $!")
read -r _ xvfb <&3
read -r -t 20 number <&3 || { echo "FAIL: Xvfb did not start"; exit 1; }
# As its users run it: in Brazilian Portuguese (the locale comes from scripts/install-deps.sh).
unset LC_ALL LANGUAGE
export LANG=pt_BR.UTF-8
export DISPLAY=:$number QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
  QUILLO_PROGRAM=$work/usr/bin/QuilloPRJ QUILLO_SCRIPT=$script QUILLO_WORK=$work \
  QUILLO_PREFIX=$work/usr
# The keyring is unlocked before the program starts: one started on demand would ask for a new
# keyring's password in a prompt that takes the keyboard. It leaves the session as a daemon of
# its own, so it is ended by the process id the bus knows it by.
dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  launcher=$!
  printf %s e2e | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  keyring=""
  for _ in $(seq 50); do
    keyring=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
      org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets \
      2>/dev/null | awk "/uint32/ {print \$2}")
    [ -n "$keyring" ] && break
    sleep 0.1
  done
  # Under gdb when there is one, so that a crash leaves the stacks of every thread in the log
  # instead of a bare "Segmentation fault".
  if command -v gdb >/dev/null; then
    gdb -q -batch -ex "set pagination off" -ex "set print thread-events off" \
      -ex "handle SIGPIPE nostop noprint pass" -ex run -ex "thread apply all bt 40" \
      --args "$QUILLO_PROGRAM" >"$QUILLO_WORK/program.log" 2>&1 </dev/null &
  else
    "$QUILLO_PROGRAM" >"$QUILLO_WORK/program.log" 2>&1 &
  fi
  program=$!
  status=0
  /usr/bin/python3 "$QUILLO_SCRIPT" || status=$?
  kill "$program" 2>/dev/null; wait "$program" 2>/dev/null
  [ -n "$keyring" ] && kill "$keyring" 2>/dev/null
  kill "$launcher" 2>/dev/null
  if [ $status -ne 0 ]; then
    echo "--- the program said:"
    if grep -q "received signal" "$QUILLO_WORK/program.log"; then
      sed -n "/received signal/,\$p" "$QUILLO_WORK/program.log" | head -400
    else
      tail -20 "$QUILLO_WORK/program.log"
    fi
  fi
  exit $status'
