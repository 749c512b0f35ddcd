#!/usr/bin/env python3
"""Two computers sharing the data folder through Syncthing (Debian's), on 127.0.0.1 with no
discovery or relays: each saves a different loan while they are apart; once they connect,
Syncthing keeps one register and leaves the other as a conflict copy, the user takes the copy's
loan in, and both loans end up in both registers.

usage: syncthing_e2e.py BUILD_DIR
"""
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

BUILD = sys.argv[1]
TOOL = os.path.join(BUILD, "tests", "tools", "quillo_register_tool")
API_KEY = "quillo-e2e"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait(what, predicate, seconds=90):
    end = time.time() + seconds
    while time.time() < end:
        if predicate():
            return
        time.sleep(0.5)
    raise TimeoutError(f"syncthing_e2e: não aconteceu em {seconds} s: {what}")


def tool(*args):
    out = subprocess.run([TOOL, *args], check=True, capture_output=True, text=True)
    return out.stdout


def loans(folder):
    return sorted(tool("loans", folder).split())


class Peer:
    def __init__(self, root, name):
        self.name = name
        self.home = os.path.join(root, name, "syncthing")
        self.data = os.path.join(root, name, "Quillo Algo")
        os.makedirs(os.path.join(self.data, "FControle"))
        env = dict(os.environ, STNODEFAULTFOLDER="1", HOME=os.path.join(root, name))
        self.env = env
        out = subprocess.run(["syncthing", "generate", f"--home={self.home}"], check=True,
                             capture_output=True, text=True, env=env)
        self.id = re.search(r"Device ID: (\S+)", out.stdout + out.stderr).group(1)
        self.port = free_port()
        self.gui = free_port()
        self.process = None
        self.log = open(os.path.join(root, name, "syncthing.log"), "w")

    def configure(self, other):
        devices = "".join(
            f'<device id="{p.id}" name="{p.name}" compression="metadata" introducer="false">'
            f"<address>tcp://127.0.0.1:{p.port}</address></device>" for p in (self, other))
        members = "".join(f'<device id="{p.id}"></device>' for p in (self, other))
        config = f"""<configuration version="36">
    <folder id="quillo" label="Quillo" path="{self.data}" type="sendreceive"
            rescanIntervalS="3600" fsWatcherEnabled="false" ignorePerms="false">
        {members}
        <maxConflicts>10</maxConflicts>
        <versioning></versioning>
    </folder>
    {devices}
    <gui enabled="true" tls="false"><address>127.0.0.1:{self.gui}</address>
        <apikey>{API_KEY}</apikey></gui>
    <options>
        <listenAddress>tcp://127.0.0.1:{self.port}</listenAddress>
        <globalAnnounceEnabled>false</globalAnnounceEnabled>
        <localAnnounceEnabled>false</localAnnounceEnabled>
        <relaysEnabled>false</relaysEnabled>
        <natEnabled>false</natEnabled>
        <urAccepted>-1</urAccepted>
        <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
        <crashReportingEnabled>false</crashReportingEnabled>
        <startBrowser>false</startBrowser>
    </options>
</configuration>
"""
        with open(os.path.join(self.home, "config.xml"), "w") as f:
            f.write(config)

    def start(self):
        self.process = subprocess.Popen(
            ["syncthing", "serve", f"--home={self.home}", "--no-browser", "--no-restart",
             "--no-upgrade", "--skip-port-probing"],
            env=self.env, stdout=self.log, stderr=subprocess.STDOUT)
        wait(f"{self.name} responde", lambda: self.call("GET", "/rest/system/ping") is not None)

    def stop(self):
        if self.process:
            self.process.terminate()
            self.process.wait(30)
            self.process = None

    def call(self, method, path):
        request = urllib.request.Request(f"http://127.0.0.1:{self.gui}{path}", method=method,
                                         headers={"X-API-Key": API_KEY})
        try:
            with urllib.request.urlopen(request, timeout=5) as r:
                body = r.read()
                return json.loads(body) if body else {}
        except (OSError, ValueError):
            return None

    def scan(self):
        self.call("POST", "/rest/db/scan?folder=quillo")

    def in_sync_with(self, other):
        c = self.call("GET", f"/rest/db/completion?folder=quillo&device={other.id}")
        s = self.call("GET", "/rest/db/status?folder=quillo")
        return (c is not None and s is not None and c.get("completion") == 100
                and s.get("state") == "idle" and s.get("needTotalItems", 1) == 0)


def conflict_copies(folder):
    return [f for f in os.listdir(folder) if ".sync-conflict-" in f]


def main():
    started = time.time()
    root = tempfile.mkdtemp(prefix="quillo-syncthing-")
    a, b = Peer(root, "a"), Peer(root, "b")
    a.configure(b)
    b.configure(a)
    try:
        # One register on both computers, as the sync left it.
        tool("add-loan", a.data, "Base")
        a.start()
        b.start()
        a.scan()
        wait("o registro chega a b", lambda: os.path.exists(
            os.path.join(b.data, "Emprestimos.empst")) and loans(b.data) == ["Base"])
        wait("a e b em dia", lambda: a.in_sync_with(b) and b.in_sync_with(a))
        a.stop()
        b.stop()

        # Apart, each computer lends something.
        tool("add-loan", a.data, "DeA")
        time.sleep(1.1)  # the later change is the newer file
        tool("add-loan", b.data, "DeB")
        a.start()
        b.start()
        a.scan()
        b.scan()
        wait("a cópia em conflito nos dois", lambda: conflict_copies(a.data)
             and conflict_copies(b.data))
        wait("a e b em dia", lambda: a.in_sync_with(b) and b.in_sync_with(a))
        kept = loans(a.data)
        print(f"syncthing_e2e: registro mantido {kept}, cópia {conflict_copies(a.data)}")
        assert kept in (["Base", "DeA"], ["Base", "DeB"]), kept

        # The user takes the copy's loan in on computer a; the copy goes.
        print(tool("take-copies", a.data), end="")
        assert loans(a.data) == ["Base", "DeA", "DeB"], loans(a.data)
        a.scan()
        wait("b recebe o registro juntado e perde a cópia",
             lambda: loans(b.data) == ["Base", "DeA", "DeB"] and not conflict_copies(b.data))
        assert not conflict_copies(a.data)
        print(f"syncthing_e2e: os dois empréstimos nos dois registros em "
              f"{time.time() - started:.0f} s")
    except BaseException:
        for p in (a, b):
            p.log.flush()
            with open(p.log.name) as f:
                print(f"--- {p.name}: syncthing\n" + "".join(f.readlines()[-12:]))
            print(f"--- {p.name}: {sorted(os.listdir(p.data))} {loans(p.data)}")
            print(p.call("GET", "/rest/db/status?folder=quillo"))
        raise
    finally:
        a.stop()
        b.stop()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
