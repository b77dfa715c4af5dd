#!/usr/bin/env python3
"""Holds many idle keep-alive connections to a running tovarin-server (each
has made one GET first, as a client between syncs would) and reports the
server's resident memory, then checks that a new client is still served.
Loopback only; spread over source addresses 127.0.1.x so that the
per-address cap does not apply. Bounded: COUNT connections, SECONDS at most.
Usage: idle.py PORT SERVER_PID COUNT [SECONDS]"""
import resource
import socket
import sys
import time


def resident_kib(pid):
    for line in open("/proc/%d/status" % pid):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return -1


def get(sock, path):
    sock.sendall(("GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" % path).encode())
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = sock.recv(65536)
        if not chunk:
            return None
        data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n"):
        if line.lower().startswith(b"content-length:"):
            length = int(line.split(b":")[1])
    while len(body) < length:
        chunk = sock.recv(65536)
        if not chunk:
            return None
        body += chunk
    return head.split(b" ")[1], body


def main():
    port, pid, count = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    seconds = float(sys.argv[4]) if len(sys.argv) > 4 else 60
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    path = "/php/hidden/accounts/bench0@example.com(benchpass0)/f000.course"
    before = resident_kib(pid)
    end = time.monotonic() + seconds
    held = []
    try:
        for i in range(count):
            if time.monotonic() > end:
                break
            s = socket.socket()
            s.bind(("127.0.1.%d" % (1 + i // 100), 0))
            s.settimeout(10)
            s.connect(("127.0.0.1", port))
            reply = get(s, path)
            if not reply or reply[0] != b"200":
                print("connection %d was not served: %r" % (i, reply and reply[0]))
                break
            held.append(s)
        time.sleep(1)
        after = resident_kib(pid)
        fresh = socket.create_connection(("127.0.0.1", port), timeout=10)
        start = time.monotonic()
        ok = get(fresh, path)
        took = (time.monotonic() - start) * 1000
        print("idle keep-alive connections held: %d; server resident memory %d MiB (%d MiB before); "
              "a new client's GET: %s in %.1f ms"
              % (len(held), after // 1024, before // 1024, ok[0].decode() if ok else "no reply", took))
        fresh.close()
    finally:
        for s in held:
            s.close()


if __name__ == "__main__":
    main()
