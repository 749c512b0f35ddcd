#!/usr/bin/python3
"""A real Dovecot IMAP server for the inbox tests, on 127.0.0.1 and free ports.

    imap_server.py serve FOLDER --cert CERT --key KEY --user U --password P
    imap_server.py deliver FOLDER [MAILBOX] < message      (doveadm save)
    imap_server.py flags FOLDER [MAILBOX]                   (one line of flags per message)
    imap_server.py renew FOLDER [MAILBOX]                   (a new UIDVALIDITY)

"serve" writes a private configuration into FOLDER (which must be reachable by Dovecot's
unprivileged users when run as root), starts Dovecot in the foreground, prints
"READY <tls port> <starttls port>" and ends it on SIGTERM. The user has a Maildir and a spam
folder named by SPECIAL-USE (\\Junk). The other commands use the configuration "serve" wrote.
"""
import grp
import os
import pwd
import signal
import socket
import subprocess
import sys
import time


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def conf(folder):
    return os.path.join(folder, "dovecot.conf")


def user_of(folder):
    with open(os.path.join(folder, "passwd"), encoding="utf-8") as f:
        return f.read().split(":", 1)[0]


def serve(folder, cert, key, user, password):
    os.chmod(folder, 0o755)
    for sub in ("run", "state", "home"):
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
    if os.geteuid() == 0:
        # Dovecot refuses root for its login and mail processes.
        mail_user, login_user = "dovecot", "dovenull"
        pw = pwd.getpwnam(mail_user)
        os.chown(os.path.join(folder, "home"), pw.pw_uid, pw.pw_gid)
    else:
        mail_user = login_user = pwd.getpwuid(os.geteuid()).pw_name
    mail_group = grp.getgrgid(pwd.getpwnam(mail_user).pw_gid).gr_name
    with open(os.path.join(folder, "passwd"), "w", encoding="utf-8") as f:
        f.write(f"{user}:{{PLAIN}}{password}\n")
    tls, plain = free_port(), free_port()
    with open(conf(folder), "w", encoding="utf-8") as f:
        f.write(f"""base_dir = {folder}/run
state_dir = {folder}/state
log_path = {folder}/dovecot.log
protocols = imap
listen = 127.0.0.1
ssl = yes
ssl_cert = <{cert}
ssl_key = <{key}
disable_plaintext_auth = yes
auth_mechanisms = plain login
auth_failure_delay = 0
first_valid_uid = 1
default_internal_user = {mail_user}
default_internal_group = {mail_group}
default_login_user = {login_user}
passdb {{
  driver = passwd-file
  args = scheme=PLAIN username_format=%u {folder}/passwd
}}
userdb {{
  driver = static
  args = uid={mail_user} gid={mail_group} home={folder}/home/%n allow_all_users=yes
}}
mail_location = maildir:~/Maildir
namespace inbox {{
  inbox = yes
  separator = /
  mailbox Junk {{
    special_use = \\Junk
    auto = create
  }}
}}
service imap-login {{
  chroot =
  inet_listener imap {{
    port = {plain}
  }}
  inet_listener imaps {{
    port = {tls}
    ssl = yes
  }}
}}
service anvil {{
  chroot =
}}
""")
    dovecot = subprocess.Popen(["/usr/sbin/dovecot", "-F", "-c", conf(folder)])

    def stop(*_):
        dovecot.terminate()
        try:
            dovecot.wait(5)
        except subprocess.TimeoutExpired:
            dovecot.kill()
        sys.exit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    end = time.time() + 15
    while time.time() < end:
        if dovecot.poll() is not None:
            break
        try:
            socket.create_connection(("127.0.0.1", tls), timeout=0.2).close()
            print(f"READY {tls} {plain}", flush=True)
            dovecot.wait()
            return 1
        except OSError:
            time.sleep(0.1)
    sys.stderr.write("dovecot does not listen\n")
    try:
        sys.stderr.write(open(os.path.join(folder, "dovecot.log"), encoding="utf-8").read())
    except OSError:
        pass
    stop()
    return 1


def doveadm(folder, *args, stdin=None):
    return subprocess.run(["/usr/bin/doveadm", "-c", conf(folder), *args], input=stdin,
                          capture_output=True, check=False)


def main():
    command, folder = sys.argv[1], os.path.abspath(sys.argv[2])
    if command == "serve":
        opts = dict(zip(sys.argv[3::2], sys.argv[4::2]))
        return serve(folder, opts["--cert"], opts["--key"], opts["--user"], opts["--password"])
    mailbox = sys.argv[3] if len(sys.argv) > 3 else "INBOX"
    user = user_of(folder)
    if command == "deliver":
        done = doveadm(folder, "save", "-u", user, "-m", mailbox, stdin=sys.stdin.buffer.read())
    elif command == "flags":
        done = doveadm(folder, "fetch", "-u", user, "flags", "mailbox", mailbox)
        for line in done.stdout.decode().splitlines():
            if line.startswith("flags:"):
                print(line[6:].strip())
    elif command == "renew":
        validity = str(int(time.time()) + 100000)
        done = doveadm(folder, "mailbox", "update", "-u", user, "--uid-validity", validity,
                       mailbox)
    else:
        sys.exit(f"imap_server.py: unknown command {command}")
    if done.returncode != 0:
        sys.stderr.write(done.stderr.decode())
    return done.returncode


if __name__ == "__main__":
    sys.exit(main())
