#!/usr/bin/python3
"""SMTP server for the mail tests (aiosmtpd), on 127.0.0.1 and a free port.

    smtp_server.py MODE SPOOL [--cert CERT --key KEY] [--user U --password P]

MODE: plain (no TLS, no AUTH), starttls (STARTTLS, AUTH LOGIN required), smtps (TLS from
the first byte, AUTH LOGIN required). Prints "READY <port>" when listening. A recipient
whose address starts with "recusado" is refused (550), as a mailbox that does not exist. Every accepted
message is written to SPOOL/<n>.eml (raw bytes as received) and SPOOL/<n>.env (MAIL FROM,
then one RCPT TO per line); every login attempt adds a line to SPOOL/logins.
"""
import argparse
import asyncio
import os
import signal
import socket
import ssl

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword, SMTP


class Spool:
    def __init__(self, folder, delay=0.0):
        self.folder = folder
        self.count = 0
        self.delay = delay

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        # A mailbox that does not exist, as a provider answers for it.
        if address.lower().startswith("recusado"):
            return "550 5.1.1 Caixa postal inexistente"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.delay:
            await asyncio.sleep(self.delay)  # a slow provider, for the stall benchmark
        self.count += 1
        base = os.path.join(self.folder, str(self.count))
        with open(base + ".env", "w", encoding="utf-8") as f:
            f.write(envelope.mail_from + "\n")
            for rcpt in envelope.rcpt_tos:
                f.write(rcpt + "\n")
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        return "250 OK"


def authenticator_for(user, password, spool):
    def check(server, session, envelope, mechanism, auth_data):
        ok = isinstance(auth_data, LoginPassword) and auth_data.login.decode() == user \
            and auth_data.password.decode() == password
        with open(os.path.join(spool, "logins"), "a", encoding="utf-8") as f:
            f.write(("ok" if ok else "refused") + "\n")
        # handled=False: aiosmtpd itself answers 535 to a refused login
        return AuthResult(success=ok, handled=False)
    return check


def main():
    p = argparse.ArgumentParser()
    p.add_argument("mode", choices=["plain", "starttls", "smtps"])
    p.add_argument("spool")
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--user", default="conta@teste.local")
    p.add_argument("--password", default="segredo")
    p.add_argument("--delay", type=float, default=0.0, help="seconds before accepting a message")
    a = p.parse_args()

    context = None
    if a.mode != "plain":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(a.cert, a.key)

    # The controller checks its own port once started, so it needs a real one: take a free
    # port from the system first.
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    kwargs = dict(hostname="127.0.0.1", port=port, data_size_limit=10 * 1024 * 1024)
    if a.mode == "starttls":
        kwargs.update(tls_context=context, require_starttls=True, auth_required=True,
                      authenticator=authenticator_for(a.user, a.password, a.spool), auth_require_tls=True)
    elif a.mode == "smtps":
        kwargs.update(ssl_context=context, auth_required=True,
                      authenticator=authenticator_for(a.user, a.password, a.spool), auth_require_tls=False)

    controller = Controller(Spool(a.spool, a.delay), **kwargs)
    controller.start()
    print(f"READY {port}", flush=True)
    try:
        signal.sigwait({signal.SIGTERM, signal.SIGINT})
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
