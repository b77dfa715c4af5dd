#!/usr/bin/env python3
"""Uploads of a course file that a teacher and a student both write (the
merged path), one keep-alive client each, one after another: the student
ticks and unticks assignments of a 20-row course, the teacher grades one
every fifth upload, each from its own copy. Each program names the copy its
edit began from (the base) unless the service's build predates it, when the
same bodies go without it. Prints uploads per second and the server's CPU
time per upload (steadier than the rate when other work shares the
machine). Run by hand against any build:

  shared_uploads.py SERVER_EXE [UPLOADS] [guess|delete]

"guess" sends no base to any build (as programs from before it). "delete"
has the teacher, every fifth upload, delete an assignment or insert one (in
turn) where it grades otherwise, so that the student's next upload is
merged across a row that came or went; the student's program then also
re-plans every row with each tick, as it does, so no row is the same. ROWS (default 20) is the course's
number of assignments.

The server runs on CPUs 0-3 (SERVER_CPUS) with a cheap password hash."""
import hashlib
import json
import os
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from populate import access_key  # noqa: E402

ROWS = int(os.environ.get("ROWS", "20"))


def escape(text):
    for raw, token in (("&", "QwErTy[AND]"), ("=", "QwErTy[EQUALS]"), ("+", "QwErTy[PLUS]"), ("%", "QwErTy[PERCENT]")):
        text = text.replace(raw, token)
    return text


def course(stamp):
    rows = {str(i): [f"Assignment {i}", "", 30, 46010 + i, 1, "unticked", -1, 0, "", -1, "", 46009 + i, 0, 0]
            for i in range(ROWS)}
    return {"sync_time": [stamp], "share": [True], "content": rows,
            "settings": {"main": ["Chemistry", "", 46000, 46030, 1, "manual", 3, "", 480, 960]}}


def start_server(exe, work):
    """The service on the pinned CPUs with the configuration and data in
    `work`, listening on a port of its own: the process, its port and the
    arguments that name its configuration and data (for admin commands)."""
    pin = ["taskset", "-c", os.environ.get("SERVER_CPUS", "0-3")]
    base_args = [exe, "--config", work + "/c.conf", "--data", work + "/data"]
    server = subprocess.Popen(pin + base_args + ["--listen", "127.0.0.1:0"], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)
    port = int(server.stdout.readline().decode().strip().rsplit(":", 1)[1])
    return server, port, base_args


def teacher_and_student(c, base_args, key):
    """A teacher t@x.com and the student kid@x.com it made: the student's own
    address and the teacher's linked address of the student."""
    assert c.post("/php/login.php?", [("action", "new"), ("argument0", "t@x.com"), ("argument1", "teach1")],
                  key) == "USER CREATED"
    info = '{"sync_time":[20265140800],"main":[1,"Teacher","","t@x.com","x","1"]}'
    c.post("/php/sync.php?", [("action", "upload"), ("url", "t@x.com(teach1)/account.info"), ("text", escape(info))],
           key)
    subprocess.run(base_args + ["admin", "make-teacher", "t@x.com"], check=True, capture_output=True)
    made = c.post("/php/students.php?", [("action", "create_student"), ("email", "kid@x.com"), ("teacher", "t@x.com"),
                                         ("account", "t@x.com(teach1)"), ("welcome", "Hi"),
                                         ("student_no_email", "FALSE")], key)
    student = "kid@x.com(" + made.split("|", 1)[1] + ")"
    listed = c.post("/php/students.php?", [("action", "download_student_files"), ("account", "t@x.com(teach1)")], key)
    at = listed.index("kid@x.com(") + len("kid@x.com(")
    teacher = "kid@x.com(" + listed[at:listed.index(")", at)] + ")"
    return student, teacher


class Client:
    """One kept-alive connection to the service, one request at a time.
    TIMEOUT (seconds, None for none) bounds each read; READ is how much one
    recv asks for (large bodies want a larger one)."""

    def __init__(self, port, timeout=None, read=1 << 16):
        self.s = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        self.s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.read = read
        self.pending = b""

    def request(self, head, body=b""):
        self.s.sendall(head + b"Content-Length: %d\r\n\r\n" % len(body) + body)
        while b"\r\n\r\n" not in self.pending:
            self.pending += self.s.recv(self.read)
        head, _, rest = self.pending.partition(b"\r\n\r\n")
        length = int([h for h in head.split(b"\r\n") if h.lower().startswith(b"content-length")][0].split(b":")[1])
        # Pieces joined once at the end: a megabytes-long body read by
        # appending to one bytes object would cost its size squared.
        chunks, have = [rest], len(rest)
        while have < length:
            chunk = self.s.recv(self.read)
            if not chunk:
                raise ConnectionError("closed")
            chunks.append(chunk)
            have += len(chunk)
        rest = b"".join(chunks)
        self.pending = rest[length:]
        return rest[:length].decode()

    def post(self, path, fields, key):
        body = "&".join(f"{k}={v}" for k, v in fields) + "&key=" + key
        return self.request(b"POST %s HTTP/1.1\r\nHost: x\r\n" % path.encode(), body.encode())

    def get(self, path):
        return self.request(b"GET %s HTTP/1.1\r\nHost: x\r\n" % path.encode())


def main():
    exe = sys.argv[1]
    uploads = int(sys.argv[2]) if len(sys.argv) > 2 else 600
    key = access_key()
    work = tempfile.mkdtemp(prefix="tovarin-shared-")
    with open(work + "/c.conf", "w") as conf:
        conf.write("hash_ops = 1\nhash_memory_kib = 64\n")
    server, port, base_args = start_server(exe, work)
    c = Client(port)
    student, teacher = teacher_and_student(c, base_args, key)

    names_base = True
    programs = {who: {"address": address, "local": None, "base": None}
                for who, address in (("student", student), ("teacher", teacher))}
    clock = [202600000000]

    def send(program):
        nonlocal names_base
        clock[0] += 1
        program["local"]["sync_time"] = [clock[0]]
        text = json.dumps(program["local"], separators=(",", ":"))
        fields = [("action", "upload"), ("url", program["address"] + "/c1.course"), ("text", escape(text)),
                  ("sync_id", "1"), ("override", "true")]
        if names_base and program["base"] is not None:
            fields.append(("base", hashlib.sha256(program["base"].encode()).hexdigest()))
        reply = c.post("/php/sync.php?", fields, key)
        if reply.startswith("UPLOADED:BASE UNKNOWN"):
            reply = c.post("/php/sync.php?", fields + [("base_text", escape(program["base"]))], key)
        if reply.startswith("UPLOADED:ERROR"):
            raise SystemExit("refused: " + reply)
        program["base"] = text
        if reply.startswith("SYNC:DOWNLOAD"):
            served = c.get("/php/hidden/accounts/" + program["address"] + "/c1.course")
            program["local"], program["base"] = json.loads(served), served

    programs["teacher"]["local"] = course(clock[0])
    send(programs["teacher"])
    for program in programs.values():
        served = c.get("/php/hidden/accounts/" + program["address"] + "/c1.course")
        program["local"], program["base"] = json.loads(served), served
    # A build that predates the base answers a named one as any upload: it
    # is told apart by a base it cannot hold.
    probe = c.post("/php/sync.php?", [("action", "upload"), ("url", student + "/c1.course"),
                                      ("text", escape(programs["student"]["base"])),
                                      ("base", hashlib.sha256(b"none").hexdigest())], key)
    names_base = probe.startswith("UPLOADED:BASE UNKNOWN") and sys.argv[3:4] != ["guess"]
    structural = sys.argv[3:4] == ["delete"]

    def renumbered(rows):
        return {str(i): row for i, row in enumerate(rows)}

    def cpu():
        fields = open("/proc/%d/stat" % server.pid).read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    start, used = time.time(), cpu()
    for n in range(uploads):
        if n % 5 == 4:
            program = programs["teacher"]
            content = program["local"]["content"]
            rows = [content[str(i)] for i in range(len(content))]
            at = n % len(rows)
            if not structural:
                rows[at][9] = 50 + n % 50
            elif n % 10 == 4:
                del rows[at]
            else:
                rows.insert(at, [f"Inserted {n}", "", 30, 46020, 1, "unticked", -1, 0, "", -1, "", 0, 0, 0])
            program["local"]["content"] = renumbered(rows)
        else:
            program = programs["student"]
            content = program["local"]["content"]
            row = content[str(n % len(content))]
            row[5] = "unticked" if row[5] == "ticked" else "ticked"
            if structural:
                for planned in content.values():
                    planned[11] += 1
        send(program)
    elapsed, used = time.time() - start, cpu() - used
    server.terminate()
    server.wait()
    print(f"{'named base' if names_base else 'base guessed'}{', rows deleted and inserted' if structural else ''}, "
          f"{ROWS} rows: {uploads} uploads, {uploads / elapsed:.0f} uploads/s, "
          f"server CPU {1e6 * used / uploads:.0f} us/upload")


if __name__ == "__main__":
    main()
