#!/usr/bin/env python3
"""Creates bench accounts on a running tovarin-server and uploads their files;
writes the same bytes under a static folder for nginx. Loopback only."""
import http.client
import os
import sys

KEY_HEADER = os.path.join(os.path.dirname(__file__), "..", "..", "shared", "ServiceDefaults.h")


def access_key():
    text = open(KEY_HEADER).read()
    start = text.index("kServiceAccessKey =")
    first = text.index('"', start) + 1
    return text[first:text.index('"', first)]


def reply_body(s):
    """Reads one reply from the socket until its body is whole (or the
    service closes), closes the socket and gives the body."""
    data = b""
    while True:
        chunk = s.recv(1 << 16)
        if not chunk:
            break
        data += chunk
        if b"\r\n\r\n" in data:
            head, rest = data.split(b"\r\n\r\n", 1)
            length = [h for h in head.split(b"\r\n") if h.lower().startswith(b"content-length")]
            if length and len(rest) >= int(length[0].split(b":")[1]):
                break
    s.close()
    return data.split(b"\r\n\r\n", 1)[1]


def content(account, index):
    head = '{"sync_time":[202600000000],"account":%d,"file":%d,"pad":"' % (account, index)
    body = ("abcdefghij" * 1100)[: 10240 - len(head) - 2]
    return head + body + '"}'


def main():
    if sys.argv[1:] == ["--key"]:
        print(access_key())
        return
    host, port, accounts, files, static = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
    uploaders = int(sys.argv[6]) if len(sys.argv) > 6 else 0
    key = access_key()
    conn = http.client.HTTPConnection(host, port)

    def post(path, body):
        conn.request("POST", path, body.encode(), {"Content-Type": "application/x-www-form-urlencoded"})
        return conn.getresponse().read().decode()

    for a in range(accounts):
        name = "bench%d@example.com" % a
        reply = post("/php/login.php?", "action=new&argument0=%s&argument1=benchpass%d&key=%s" % (name, a, key))
        assert reply == "USER CREATED", reply
        folder = os.path.join(static, "bench%d" % a)
        os.makedirs(folder, exist_ok=True)
        for i in range(files):
            text = content(a, i)
            url = "%s(benchpass%d)/f%03d.course" % (name, a, i)
            reply = post("/php/sync.php?", "action=upload&url=%s&text=%s&key=%s" % (url, text, key))
            assert reply.startswith("UPLOADED:f"), reply
            with open(os.path.join(folder, "f%03d.course" % i), "w") as out:
                out.write(text)
    # Empty accounts that the mixed run uploads new files to.
    for u in range(uploaders):
        reply = post("/php/login.php?", "action=new&argument0=load%d@example.com&argument1=loadpass%d&key=%s" % (u, u, key))
        assert reply == "USER CREATED", reply
        # Signed in once, as a client is before it syncs: the run measures
        # steady traffic, not the first password check of 100 accounts at once.
        reply = post("/php/login.php?", "action=login&url=load%d@example.com(loadpass%d)&key=%s" % (u, u, key))
        assert reply == "LOGIN", reply


if __name__ == "__main__":
    main()
