#!/usr/bin/env python3
"""Whole-process load on a running `quorvel-cli serve`: CLIENTS threads fetch
PATH over kept-alive connections for SECONDS and the answers per second are
printed with the server's peak memory (VmHWM of PID), so the figure is the
server's own and not the client's.

    serve-load.py URL PATH PID [CLIENTS] [SECONDS]
"""
import http.client
import sys
import threading
import time
import urllib.parse


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def main():
    url, path, pid = sys.argv[1], sys.argv[2], sys.argv[3]
    clients = int(sys.argv[4]) if len(sys.argv) > 4 else 4
    seconds = float(sys.argv[5]) if len(sys.argv) > 5 else 10
    where = urllib.parse.urlparse(url)
    done = [0] * clients
    failed = [0] * clients
    stop = time.monotonic() + seconds

    def client(k):
        connection = None
        while time.monotonic() < stop:
            try:
                if connection is None:
                    connection = http.client.HTTPConnection(where.hostname, where.port, timeout=30)
                connection.request("GET", path)
                answer = connection.getresponse()
                answer.read()
                if answer.status == 200:
                    done[k] += 1
                else:
                    failed[k] += 1
                if answer.getheader("Connection", "").lower() == "close":
                    connection.close()
                    connection = None
            except (OSError, http.client.HTTPException):
                failed[k] += 1
                connection = None

    threads = [threading.Thread(target=client, args=(k,)) for k in range(clients)]
    started = time.monotonic()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    elapsed = time.monotonic() - started
    print(f"{clients} clients, {sum(done)} answers in {elapsed:.1f} s: "
          f"{sum(done) / elapsed:.0f} requests/s, {sum(failed)} failed, "
          f"server peak memory {peak_kib(pid) / 1024:.0f} MiB")


if __name__ == "__main__":
    main()
