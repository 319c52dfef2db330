#!/usr/bin/env python3
"""Load on the class server, all of it on this machine's loopback addresses: it starts
palindreto-classe on a free port of 127.0.0.1 with a database of its own, makes a class, watches
the class's board feed, and sends verified games (made by palindreto_class_records):
  classe  30 students' games at once;
  scuola  1000 pages over a minute, each from an address of its own in 127.0.0.0/8.
It prints the latency percentiles of the submissions and of the board's update after each one.
  tools/class-load.py BUILD [classe|scuola|tutto]
"""
import http.client
import json
import os
import re
import subprocess
import sys
import tempfile
import threading
import time


def percentiles(values):
    values = sorted(values)
    if not values:
        return "nessun valore"
    pick = lambda p: values[min(len(values) - 1, int(p * len(values)))]
    return "p50 %.1f ms, p90 %.1f ms, p99 %.1f ms, max %.1f ms (%d)" % (
        pick(0.5) * 1e3, pick(0.9) * 1e3, pick(0.99) * 1e3, values[-1] * 1e3, len(values))


class Server:
    def __init__(self, build, site, work):
        self.process = subprocess.Popen(
            [os.path.join(build, "server/palindreto-classe"), "--db", os.path.join(work, "classe.db"),
             "--porta", "0", "--indirizzo", "127.0.0.1", "--sito", site],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        text = ""
        deadline = time.time() + 20
        while "Ctrl+C" not in text and time.time() < deadline:
            line = self.process.stdout.readline()
            if not line:
                break
            text += line
        self.port = int(re.search(r"http://127\.0\.0\.1:(\d+)/", text).group(1))
        self.key = re.search(r"Chiave del docente.*: ([A-Z0-9-]{19})", text).group(1)

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=20)


def request(port, method, path, body=None, headers=None, source="127.0.0.1"):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60, source_address=(source, 0))
    try:
        connection.request(method, path, body=body, headers=headers or {})
        response = connection.getresponse()
        return response.status, response.getheader("Set-Cookie"), response.read()
    finally:
        connection.close()


def make_class(server):
    status, cookie, body = request(server.port, "POST", "/api/docente/accesso",
                                   json.dumps({"chiave": server.key}), {"Content-Type": "application/json"})
    headers = {"Cookie": cookie.split(";")[0], "X-CSRF-Token": json.loads(body)["csrf"],
               "Content-Type": "application/json"}
    status, _, body = request(server.port, "POST", "/api/docente/classi", json.dumps({"nome": "carico"}), headers)
    return json.loads(body)["codice"]


class Board(threading.Thread):
    """The board's feed: when each game's event came, by the game's id."""

    def __init__(self, port, code):
        super().__init__(daemon=True)
        self.port, self.code, self.seen = port, code, {}
        self.ready = threading.Event()

    def run(self):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=120)
        connection.request("GET", "/api/classi/%s/eventi" % self.code)
        response = connection.getresponse()
        self.ready.set()
        data = b""
        while True:
            chunk = response.fp.readline()
            if not chunk:
                return
            if chunk.startswith(b"data: "):
                event = json.loads(chunk[6:])
                game = event.get("partita")
                if game:
                    self.seen[game["id"]] = time.monotonic()


def send(server, code, record, source, results, lock):
    name = os.path.basename(record).split("-", 1)[1][:-4]
    with open(record, "rb") as f:
        csv = f.read()
    started = time.monotonic()
    status, _, body = request(server.port, "POST", "/api/classi/%s/partite?nome=%s&id=carico-%s" % (
        code, name, os.path.basename(record)[:-4]), csv, {"Content-Type": "text/csv"}, source)
    ended = time.monotonic()
    answer = json.loads(body)
    with lock:
        results.append((status, started, ended, answer.get("partita", {}).get("id")))


def scenario(server, records, pages, spread_s, label):
    code = make_class(server)
    board = Board(server.port, code)
    board.start()
    board.ready.wait(10)
    results, lock, threads = [], threading.Lock(), []
    begin = time.monotonic()
    for i in range(pages):
        # Each page from an address of its own: 127.0.0.2 to 127.3.231.233.
        n = i + 2
        source = "127.%d.%d.%d" % (n // 65536 % 256, n // 256 % 256, n % 256)
        delay = begin + spread_s * i / pages - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        thread = threading.Thread(target=send, args=(server, code, records[i], source, results, lock))
        thread.start()
        threads.append(thread)
    for thread in threads:
        thread.join()
    time.sleep(1)
    statuses = {}
    for status, *_ in results:
        statuses[status] = statuses.get(status, 0) + 1
    answer = [ended - started for _, started, ended, _ in results]
    board_update = [board.seen[game] - started for status, started, _, game in results
                    if status == 201 and game in board.seen]
    print("%s: %d pagine in %.0f s, risposte %s" % (label, pages, spread_s, statuses))
    print("  invio e risposta:           " + percentiles(answer))
    print("  invio e lavagna aggiornata: " + percentiles(board_update))


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    build = os.path.abspath(sys.argv[1])
    which = sys.argv[2] if len(sys.argv) == 3 else "tutto"
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with tempfile.TemporaryDirectory() as work:
        records = os.path.join(work, "partite")
        subprocess.run([os.path.join(build, "tools/bench/palindreto_class_records"), records, "1030"], check=True)
        files = sorted(os.path.join(records, name) for name in os.listdir(records))
        server = Server(build, os.path.join(top, "web"), work)
        try:
            if which in ("classe", "tutto"):
                scenario(server, files[:30], 30, 0, "classe")
            if which in ("scuola", "tutto"):
                scenario(server, files[30:1030], 1000, 60, "scuola")
        finally:
            server.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
