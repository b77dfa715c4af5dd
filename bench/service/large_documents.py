#!/usr/bin/env python3
"""The cost of account files with many JSON members, one client, one request
at a time: the merge of a course file a teacher and a student both write
(ROWS rows each; the teacher's grade merged into a copy the student changed
since the teacher's base) and the GET of an account.info of MEMBERS small
members (its proof not the service's, so every copy handed out is read and
written again). Prints, for each size, the file's megabytes, the median
seconds and server CPU time of ROUNDS requests, and the CPU time per
megabyte: a cost that grows with the size's square shows as a per-megabyte
figure that grows with the size. Run by hand against any build:

  large_documents.py SERVER_EXE [ROWS,...] [MEMBERS,...]

defaults 2000,16000,100000 and 10000,150000; ROUNDS (default 3) requests
of each; TIMEOUT (default 600) seconds before a request counts as
unanswered (then the larger sizes of that kind are skipped). The server
runs on CPUs 0-3 (SERVER_CPUS) with a cheap password hash."""
import hashlib
import json
import os
import socket
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from populate import access_key  # noqa: E402
from shared_uploads import Client, escape, start_server, teacher_and_student  # noqa: E402

ROUNDS = int(os.environ.get("ROUNDS", "3"))
TIMEOUT = float(os.environ.get("TIMEOUT", "600"))


def course(rows, stamp):
    content = {str(i): [f"Assignment {i}", "", 30, 46010 + i % 300, 1, "unticked", -1, 0, "", -1, "",
                        46009 + i % 300, 0, 0] for i in range(rows)}
    return {"sync_time": [stamp], "share": [True], "content": content,
            "settings": {"main": ["Chemistry", "", 46000, 46030, 1, "manual", 3, "", 480, 960]}}


def account_info(members, stamp):
    info = {"sync_time": [stamp], "main": [1, "Ann", "not the proof", "ann@x.com", "x", "1"]}
    for i in range(members):
        info[f"k{i}"] = i
    return json.dumps(info, separators=(",", ":"))


def main():
    exe = sys.argv[1]
    row_counts = [int(n) for n in (sys.argv[2] if len(sys.argv) > 2 else "2000,16000,100000").split(",")]
    member_counts = [int(n) for n in (sys.argv[3] if len(sys.argv) > 3 else "10000,150000").split(",")]
    key = access_key()
    work = tempfile.mkdtemp(prefix="tovarin-large-")
    with open(work + "/c.conf", "w") as conf:
        conf.write("hash_ops = 1\nhash_memory_kib = 64\nbody_timeout_seconds = 3600\n")
    server, port, base_args = start_server(exe, work)

    def cpu():
        fields = open("/proc/%d/stat" % server.pid).read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    c = Client(port, TIMEOUT, 1 << 20)
    student, teacher = teacher_and_student(c, base_args, key)
    clock = [202600000000]

    def upload(address, name, doc, base):
        clock[0] += 1
        doc["sync_time"] = [clock[0]]
        text = json.dumps(doc, separators=(",", ":"))
        fields = [("action", "upload"), ("url", address + "/" + name), ("text", escape(text)), ("sync_id", "1"),
                  ("override", "true"), ("base", hashlib.sha256(base.encode()).hexdigest())]
        reply = c.post("/php/sync.php?", fields, key)
        if reply.startswith("UPLOADED:BASE UNKNOWN"):
            reply = c.post("/php/sync.php?", fields + [("base_text", escape(base))], key)
        if reply.startswith("UPLOADED:ERROR"):
            raise SystemExit("refused: " + reply)
        return reply, len(text)

    print(f"{'request':<32} {'MB':>6} {'seconds':>9} {'CPU s':>8} {'CPU s/MB':>9}")

    def report(label, size, seconds, cpus):
        mb = size / 1e6
        s, u = statistics.median(seconds), statistics.median(cpus)
        print(f"{label:<32} {mb:>6.2f} {s:>9.3f} {u:>8.3f} {u / mb:>9.3f}", flush=True)

    for rows in row_counts:
        name = f"c{rows}.course"
        try:
            stored = json.dumps(course(rows, clock[0]), separators=(",", ":"))
            upload(teacher, name, course(rows, clock[0]), stored)
            seconds, cpus, size = [], [], 0
            for n in range(ROUNDS):
                base = c.get("/php/hidden/accounts/" + teacher + "/" + name)
                # The student ticks a row since the teacher's copy: the
                # teacher's grade is merged into it.
                mine = json.loads(c.get("/php/hidden/accounts/" + student + "/" + name))
                mine["content"][str(n)][5] = "ticked"
                upload(student, name, mine, base)
                theirs = json.loads(base)
                theirs["content"][str(rows - 1 - n)][9] = 90
                start, used = time.time(), cpu()
                reply, size = upload(teacher, name, theirs, base)
                seconds.append(time.time() - start)
                cpus.append(cpu() - used)
                assert reply == "UPLOADED:" + name, reply
            report(f"merge of a {rows:,}-row course", size, seconds, cpus)
        except (socket.timeout, TimeoutError):
            print(f"merge of a {rows:,}-row course: no answer within {TIMEOUT:.0f} s", flush=True)
            break

    assert c.post("/php/login.php?", [("action", "new"), ("argument0", "ann@x.com"), ("argument1", "secret1")],
                  key) == "USER CREATED"
    for members in member_counts:
        name = "account.info"
        try:
            clock[0] += 1
            text = account_info(members, clock[0])
            reply = c.post("/php/sync.php?", [("action", "upload"), ("url", "ann@x.com(secret1)/" + name),
                                              ("text", escape(text))], key)
            assert reply == "UPLOADED:" + name, reply
            seconds, cpus = [], []
            for _ in range(ROUNDS):
                start, used = time.time(), cpu()
                served = c.get("/php/hidden/accounts/ann@x.com(secret1)/" + name)
                seconds.append(time.time() - start)
                cpus.append(cpu() - used)
                assert '"main":[1,"Ann","",' in served, served[:200]
            report(f"GET of a {members:,}-member file", len(text), seconds, cpus)
        except (socket.timeout, TimeoutError):
            print(f"GET of a {members:,}-member file: no answer within {TIMEOUT:.0f} s", flush=True)
            break
    server.terminate()
    server.wait()


if __name__ == "__main__":
    main()
