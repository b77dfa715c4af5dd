#!/usr/bin/env python3
"""The cost on the service of the steady beat on which signed-in programs
ask whether their course files changed: PROGRAMS programs (default 1,000),
each signed in with FILES course files of about 10 KB (default 3), each
asking for every file every BEAT seconds (default 4, as Tovarin does) on a
keep-alive connection of its own, with the digest of the copy it holds
("action=download" with "&base="). Nothing changes while it runs, so every
answer is the empty "DOWNLOAD:" list. Prints the questions answered per
second, their latency (p50, p99) and the server's CPU time (all its
threads) as a share of one core and per question. Run by hand:

  beat.py SERVER_EXE [SECONDS] [get]

"get" has every program fetch each file whole on the beat instead (what a
beat without the conditional question would cost), for comparison.

The server runs on CPUs 0-3 (SERVER_CPUS) with a cheap password hash; the
programs are one asyncio client (one process), which must keep up: the
rate asked is printed beside the rate answered."""
import asyncio
import hashlib
import os
import random
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from populate import access_key, content  # noqa: E402

PROGRAMS = int(os.environ.get("PROGRAMS", "1000"))
FILES = int(os.environ.get("FILES", "3"))
BEAT = float(os.environ.get("BEAT", "4"))


class Connection:
    def __init__(self, reader, writer):
        self.reader, self.writer = reader, writer

    async def request(self, head, body=b""):
        self.writer.write(head + b"Content-Length: %d\r\n\r\n" % len(body) + body)
        status = await self.reader.readuntil(b"\r\n\r\n")
        length = 0
        for line in status.split(b"\r\n"):
            if line.lower().startswith(b"content-length:"):
                length = int(line.split(b":")[1])
        return (await self.reader.readexactly(length)).decode(errors="replace")


async def connect(port):
    reader, writer = await asyncio.open_connection("127.0.0.1", port)
    return Connection(reader, writer)


async def populate(port, key):
    c = await connect(port)

    async def post(path, body):
        return await c.request(b"POST %s HTTP/1.1\r\nHost: x\r\n" % path.encode(), body.encode())

    digests = {}
    for a in range(PROGRAMS):
        name, password = "beat%d@example.com" % a, "beatpass%d" % a
        made = await post("/php/login.php?", "action=new&argument0=%s&argument1=%s&key=%s" % (name, password, key))
        assert made == "USER CREATED", made
        for i in range(FILES):
            text = content(a, i)
            url = "%s(%s)/f%03d.course" % (name, password, i)
            reply = await post("/php/sync.php?", "action=upload&url=%s&text=%s&key=%s" % (url, text, key))
            assert reply.startswith("UPLOADED:f"), reply
            digests[url] = hashlib.sha256(text.encode()).hexdigest()
        # Signed in once, as a program is before its beat starts.
        assert (await post("/php/login.php?", "action=login&url=%s(%s)&key=%s" % (name, password, key))) == "LOGIN"
    c.writer.close()
    return digests


async def program(port, key, urls, digests, until, fetch, latencies, counts):
    c = await connect(port)
    await asyncio.sleep(random.uniform(0, BEAT))
    while time.monotonic() < until:
        started = time.monotonic()
        for url in urls:
            t = time.monotonic()
            if fetch:
                reply = await c.request(b"GET /php/hidden/accounts/%s HTTP/1.1\r\nHost: x\r\n" % url.encode())
                ok = reply.startswith('{"sync_time"')
            else:
                body = "action=download&url=%s&base=%s&key=%s" % (url, digests[url], key)
                reply = await c.request(b"POST /php/sync.php? HTTP/1.1\r\nHost: x\r\n", body.encode())
                ok = reply == "DOWNLOAD:"
            latencies.append(time.monotonic() - t)
            counts["answered" if ok else "wrong"] += 1
        await asyncio.sleep(max(0.0, BEAT - (time.monotonic() - started)))
    c.writer.close()


def cpu_seconds(pid):
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


async def main():
    exe = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 30
    fetch = sys.argv[3:4] == ["get"]
    key = access_key()
    work = tempfile.mkdtemp(prefix="tovarin-beat-")
    with open(work + "/c.conf", "w") as conf:
        # Every program comes from one address: its registrations are not
        # limited here, nor its connections; a connection idles a beat
        # between its questions.
        conf.write("hash_ops = 1\nhash_memory_kib = 64\naccount_actions_per_address = 1000000\n"
                   "keep_alive_seconds = 60\nhead_timeout_seconds = 61\nmax_connections_per_address = 16000\n")
    pin = ["taskset", "-c", os.environ.get("SERVER_CPUS", "0-3")]
    server = subprocess.Popen(pin + [exe, "--config", work + "/c.conf", "--data", work + "/data", "--listen",
                                     "127.0.0.1:0"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    port = int(server.stdout.readline().decode().strip().rsplit(":", 1)[1])
    try:
        digests = await populate(port, key)
        urls = list(digests)
        latencies, counts = [], {"answered": 0, "wrong": 0}
        # A first round warms the connections and the service's memory of
        # the accounts; the measure is of the rounds after it.
        warm = time.monotonic() + BEAT + 1
        until = warm + seconds
        tasks = [program(port, key, urls[p * FILES:(p + 1) * FILES], digests, until, fetch, latencies, counts)
                 for p in range(PROGRAMS)]
        runner = asyncio.gather(*tasks)
        await asyncio.sleep(max(0.0, warm - time.monotonic()))
        latencies.clear()
        counts.update(answered=0, wrong=0)
        used, start = cpu_seconds(server.pid), time.monotonic()
        await runner
        elapsed, used = time.monotonic() - start, cpu_seconds(server.pid) - used
    finally:
        server.terminate()
        server.wait()
    latencies.sort()
    done = counts["answered"] + counts["wrong"]
    p = lambda q: 1000 * latencies[min(len(latencies) - 1, int(q * len(latencies)))] if latencies else 0  # noqa: E731
    print(f"{'whole GET' if fetch else 'conditional question'}: {PROGRAMS} programs x {FILES} files every {BEAT:g} s "
          f"(asked {PROGRAMS * FILES / BEAT:.0f}/s): {done / elapsed:.0f} answered/s ({counts['wrong']} wrong), "
          f"p50 {p(0.5):.2f} ms, p99 {p(0.99):.2f} ms; server CPU {100 * used / elapsed:.1f}% of a core, "
          f"{1e6 * used / max(done, 1):.0f} us per question")


if __name__ == "__main__":
    asyncio.run(main())
