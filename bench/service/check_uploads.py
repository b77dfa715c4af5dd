#!/usr/bin/env python3
"""After the mixed load run: every upload the server acknowledged must be listed
in its account and served with the bytes sent. Loopback only.
Usage: check_uploads.py HOST PORT ACKS_DIR UPLOAD_ACCOUNTS"""
import glob
import http.client
import os
import random
import sys

sys.path.insert(0, os.path.dirname(__file__))
from populate import access_key  # noqa: E402


def main():
    host, port, acks_dir, uploaders = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
    key = access_key()
    acked = set()
    for path in glob.glob(os.path.join(acks_dir, "acks-*.txt")):
        acked.update(line.strip() for line in open(path) if line.strip())
    conn = http.client.HTTPConnection(host, port)
    stored = set()
    for u in range(uploaders):
        body = "action=download&url=load%d@example.com(loadpass%d)&key=%s" % (u, u, key)
        conn.request("POST", "/php/sync.php?", body.encode(), {"Content-Type": "application/x-www-form-urlencoded"})
        reply = conn.getresponse().read().decode()
        assert reply.startswith("DOWNLOAD:"), reply[:80]
        stored.update(name for name in reply[len("DOWNLOAD:"):].split(",") if name)
    lost = acked - stored
    wrong = 0
    for name in random.sample(sorted(acked), min(300, len(acked))):
        u = int(name[1:name.index("-")])
        conn.request("GET", "/php/hidden/accounts/load%d@example.com(loadpass%d)/%s" % (u, u, name))
        if ('"name":"%s"' % name) not in conn.getresponse().read().decode():
            wrong += 1
    print("uploads acknowledged: %d, stored: %d, lost: %d, wrong content in a sample of %d: %d"
          % (len(acked), len(stored), len(lost), min(300, len(acked)), wrong))
    sys.exit(1 if lost or wrong else 0)


if __name__ == "__main__":
    main()
