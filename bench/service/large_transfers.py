#!/usr/bin/env python3
"""Large files through the service: COUNT uploads of SIZE-byte account files,
then a GET of each, one keep-alive client, one after another. Prints MB/s of
each phase and the server's CPU time per 100 MB (user and system; steadier
than MB/s when other work shares the machine). Run by hand against any build:

  large_transfers.py SERVER_EXE [SIZE] [COUNT]

The server runs on CPUs 0-3 (SERVER_CPUS) with a cheap password hash."""
import os
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from populate import access_key  # noqa: E402


def main():
    exe = sys.argv[1]
    size = int(sys.argv[2]) if len(sys.argv) > 2 else 30_000_000
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 6
    key = access_key().encode()
    work = tempfile.mkdtemp(prefix="tovarin-large-")
    with open(work + "/c.conf", "w") as conf:
        conf.write("hash_ops = 1\nhash_memory_kib = 64\n")
    pin = ["taskset", "-c", os.environ.get("SERVER_CPUS", "0-3")]
    server = subprocess.Popen(pin + [exe, "--config", work + "/c.conf", "--data", work + "/data",
                                     "--listen", "127.0.0.1:0"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    port = int(server.stdout.readline().decode().strip().rsplit(":", 1)[1])
    s = socket.create_connection(("127.0.0.1", port))
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    pending = bytearray()

    def reply():
        nonlocal pending
        while b"\r\n\r\n" not in pending:
            pending += s.recv(1 << 20)
        head, _, rest = bytes(pending).partition(b"\r\n\r\n")
        length = int([h for h in head.split(b"\r\n") if h.lower().startswith(b"content-length")][0].split(b":")[1])
        body = bytearray(rest)
        while len(body) < length:
            body += s.recv(1 << 22)
        pending = body[length:]
        return bytes(body[:length])

    def post(path, body):
        s.sendall(b"POST %s HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n\r\n" % (path, len(body)))
        s.sendall(body)
        return reply()

    def cpu():
        fields = open("/proc/%d/stat" % server.pid).read().rsplit(")", 1)[1].split()
        tick = os.sysconf("SC_CLK_TCK")
        return int(fields[11]) / tick, int(fields[12]) / tick

    created = post(b"/php/login.php?", b"action=new&argument0=ann@x.com&argument1=secret1&key=" + key)
    assert created == b"USER CREATED", created
    texts = [bytes([97 + i % 26]) * size for i in range(count)]
    c0, t0 = cpu(), time.time()
    for i, text in enumerate(texts):
        body = b"action=upload&url=ann@x.com(secret1)/f%d.course&text=" % i + text + b"&key=" + key
        answer = post(b"/php/sync.php?", body)
        assert answer == b"UPLOADED:f%d.course" % i, answer[:80]
    c1, t1 = cpu(), time.time()
    for i, text in enumerate(texts):
        s.sendall(b"GET /php/hidden/accounts/ann@x.com(secret1)/f%d.course HTTP/1.1\r\nHost: x\r\n\r\n" % i)
        assert reply() == text
    c2, t2 = cpu(), time.time()
    server.terminate()
    server.wait()
    subprocess.run(["rm", "-rf", work])
    per = 100e6 / (size * count)
    mb = size * count / 1e6
    print("%d x %d bytes: upload %6.1f MB/s, server CPU per 100 MB user %.2f s sys %.2f s;"
          "  GET %6.1f MB/s, user %.2f s sys %.2f s"
          % (count, size, mb / (t1 - t0), (c1[0] - c0[0]) * per, (c1[1] - c0[1]) * per,
             mb / (t2 - t1), (c2[0] - c1[0]) * per, (c2[1] - c1[1]) * per))


if __name__ == "__main__":
    main()
