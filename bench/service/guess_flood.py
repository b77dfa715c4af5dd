#!/usr/bin/env python3
"""Guesses at once from many addresses, and the owner's sign-in meanwhile:
ADDRESSES loopback addresses each send GUESSES wrong passwords for one
account at once (one connection each), then its owner signs in from an
address that never failed, and the time that takes is printed beside the
bound the service promises (fail_delay_max_ms and one hash) and the time of
one uncontended sign-in. The service runs with its default limits and
password hash (the hashing threads: HASH_PARALLEL, default 4). Run by hand
against any build:

  guess_flood.py SERVER_EXE [ADDRESSES] [GUESSES]"""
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
    addresses = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    guesses = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    parallel = int(os.environ.get("HASH_PARALLEL", "4"))
    key = access_key().encode()
    work = tempfile.mkdtemp(prefix="tovarin-flood-")
    with open(work + "/c.conf", "w") as conf:
        conf.write("hash_parallel = %d\naccess_log = off\n" % parallel)
    server = subprocess.Popen([exe, "--config", work + "/c.conf", "--data", work + "/data", "--listen", "127.0.0.1:0"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    port = int(server.stdout.readline().decode().strip().rsplit(":", 1)[1])

    def send(body, source):
        s = socket.create_connection(("127.0.0.1", port), source_address=(source, 0))
        s.sendall(b"POST /php/login.php? HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
        return s

    def timed_sign_in(name, source):
        start = time.time()
        answer = reply_body(send(b"action=login&url=" + name + b"(secret1)&key=" + key, source))
        assert answer == b"LOGIN", answer
        return time.time() - start

    for name in (b"ann@x.com", b"bob@x.com"):
        created = reply_body(send(b"action=new&argument0=" + name + b"&argument1=secret1&key=" + key, "127.0.0.1"))
        assert created == b"USER CREATED", created
    uncontended = timed_sign_in(b"bob@x.com", "127.0.0.2")
    flood = []
    for a in range(addresses):
        for g in range(guesses):
            flood.append(send(b"action=login&url=ann@x.com(guess%d-%d)&key=" % (a, g) + key, "127.0.2.%d" % (a + 1)))
    owner = timed_sign_in(b"ann@x.com", "127.0.0.3")
    for s in flood:
        s.close()
    server.terminate()
    server.wait()
    subprocess.run(["rm", "-rf", work])
    print("%d guesses at once from %d addresses, %d hashing threads: the owner's sign-in %.2f s "
          "(bound: fail_delay_max_ms 3 s and one hash; uncontended %.2f s)"
          % (addresses * guesses, addresses, parallel, owner, uncontended))


if __name__ == "__main__":
    main()
