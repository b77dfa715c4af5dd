#!/usr/bin/env python3
"""Readers that never read: one account's large file asked for by many GETs
from several loopback addresses whose replies are never read, an honest
sign-in timed as they are sent (while the service reads the file for them)
and again once they hold the service, then the readers dropped. Prints
the service's memory before, with the readers and once they are gone: its
own (anonymous) memory, MiB, and beside it the resident size, which also
counts the store's file pages it has mapped (the page cache's, given back by
the kernel when it needs them). Run by hand against any build:

  unread_gets.py SERVER_EXE [READERS] [FILE_MB] [ADDRESSES]

The server runs with a cheap password hash so that the sign-in's time is the
wait the readers cause, not the hash."""
import os
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from populate import access_key, reply_body  # noqa: E402


def main():
    exe = sys.argv[1]
    readers = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    file_mb = int(sys.argv[3]) if len(sys.argv) > 3 else 30
    addresses = int(sys.argv[4]) if len(sys.argv) > 4 else 4
    key = access_key().encode()
    work = tempfile.mkdtemp(prefix="tovarin-unread-")
    with open(work + "/c.conf", "w") as conf:
        conf.write("hash_ops = 1\nhash_memory_kib = 64\nbody_timeout_seconds = 3600\n")
    server = subprocess.Popen([exe, "--config", work + "/c.conf", "--data", work + "/data", "--listen", "127.0.0.1:0"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    port = int(server.stdout.readline().decode().strip().rsplit(":", 1)[1])

    def status(field):
        for line in open("/proc/%d/status" % server.pid):
            if line.startswith(field + ":"):
                return int(line.split()[1]) / 1024
        return 0

    def settled(longest=30.0):
        """Waits until the anonymous memory has not moved by 1 MiB for three
        seconds (longer than a service waits to give memory back); gives it
        and the resident size."""
        last, since, start = status("RssAnon"), time.time(), time.time()
        while time.time() - start < longest:
            time.sleep(0.1)
            now = status("RssAnon")
            if abs(now - last) >= 1:
                last, since = now, time.time()
            elif time.time() - since >= 3.0:
                break
        return last, status("VmRSS")

    def post(path, body, source="127.0.0.1"):
        s = socket.create_connection(("127.0.0.1", port), source_address=(source, 0))
        s.sendall(b"POST %s HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n\r\n" % (path, len(body)) + body)
        return reply_body(s)

    created = post(b"/php/login.php?", b"action=new&argument0=ann@x.com&argument1=secret1&key=" + key)
    assert created == b"USER CREATED", created
    text = b"b" * (file_mb << 20)
    uploaded = post(b"/php/sync.php?", b"action=upload&url=ann@x.com(secret1)/big.course&text=" + text + b"&key=" + key)
    assert uploaded == b"UPLOADED:big.course", uploaded[:80]
    del text
    before = settled()
    held = []
    for i in range(readers):
        s = socket.create_connection(("127.0.0.1", port), source_address=("127.0.0.%d" % (70 + i % addresses), 0))
        held.append(s)
    for s in held:
        s.sendall(b"GET /php/hidden/accounts/ann@x.com(secret1)/big.course HTTP/1.1\r\nHost: x\r\n\r\n")
    start = time.time()
    login = post(b"/php/login.php?", b"action=login&url=ann@x.com(secret1)&key=" + key, "127.0.0.9")
    at_once = time.time() - start
    assert login == b"LOGIN", login
    during = settled()
    start = time.time()
    login = post(b"/php/login.php?", b"action=login&url=ann@x.com(secret1)&key=" + key, "127.0.0.9")
    sign_in = time.time() - start
    assert login == b"LOGIN", login
    for s in held:
        s.close()
    after = settled()
    peak = status("VmHWM")
    server.terminate()
    server.wait()
    subprocess.run(["rm", "-rf", work])
    print("%d unread GETs of %d MB from %d addresses, anonymous MiB: before %.0f, with readers %.0f (+%.0f), "
          "after %.0f (kept +%.0f); resident: %.0f, %.0f, %.0f, peak %.0f; sign-in as they are sent %.3f s, "
          "while they are held %.3f s"
          % (readers, file_mb, addresses, before[0], during[0], during[0] - before[0], after[0], after[0] - before[0],
             before[1], during[1], after[1], peak, at_once, sign_in))


if __name__ == "__main__":
    main()
