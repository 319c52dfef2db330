#!/usr/bin/env python3
"""Load on the class server, all of it on this machine's loopback addresses: it starts
palindreto-classe on free ports of 127.0.0.1 with a database of its own (an SQLite file, or a
PostgreSQL cluster of its own made by tools/pg-cluster.sh, synced to the disk as a school's),
makes a class, watches the class's board feed, and sends verified games (made by
palindreto_class_records), each page from an address of its own in 127.0.0.0/8:
  classe        30 students' games at once;
  scuola        1000 pages over a minute;
  ritmo         50 pages sending 1000 games as fast as the servers take them, to one class and
                then to ten: games a second;
  collegamenti  1000 board feeds and 1000 pages' connections (each sending its record) held open
                at once: the server's memory (resident, from /proc) and threads; then 20 games
                sent one after the other (to the last server), and how soon every one of the
                1000 boards (on the first) has each.
It prints the latency percentiles of the submissions and of the board's update after each one
(the board on the last server, the pages spread over all of them).
  tools/class-load.py BUILD [classe|scuola|ritmo|collegamenti|tutto] [--postgres] [--server N]
"""
import argparse
import http.client
import json
import multiprocessing
import os
import re
import resource
import selectors
import socket
import subprocess
import sys
import tempfile
import threading
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def percentiles(values):
    values = sorted(values)
    if not values:
        return "nessun valore"
    pick = lambda p: values[min(len(values) - 1, int(p * len(values)))]
    return "p50 %.1f ms, p90 %.1f ms, p99 %.1f ms, max %.1f ms (%d)" % (
        pick(0.5) * 1e3, pick(0.9) * 1e3, pick(0.99) * 1e3, values[-1] * 1e3, len(values))


def page_address(i):
    """The i-th page's loopback address: 127.0.0.2, 127.0.0.3, ..."""
    n = i + 2
    return "127.%d.%d.%d" % (n // 65536 % 256, n // 256 % 256, n % 256)


class Server:
    def __init__(self, build, site, database):
        self.process = subprocess.Popen(
            [os.path.join(build, "server/palindreto-classe"), "--db", database, "--porta", "0",
             "--indirizzo", "127.0.0.1", "--sito", site, "--connessioni", "4000"],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        text = ""
        deadline = time.time() + 20
        while "Ctrl+C" not in text and time.time() < deadline:
            line = self.process.stdout.readline()
            if not line:
                break
            text += line
        self.port = int(re.search(r"http://127\.0\.0\.1:(\d+)/", text).group(1))
        key = re.search(r"Chiave del docente.*: ([A-Z0-9-]{19})", text)
        self.key = key.group(1) if key else None
        # What it says later (a fault of its database) is read so that it never blocks on it.
        threading.Thread(target=self.process.stdout.read, daemon=True).start()

    def memory(self):
        """Resident memory (kB) and threads, from /proc."""
        with open("/proc/%d/status" % self.process.pid) as status:
            fields = dict(line.split(":", 1) for line in status if ":" in line)
        return int(fields["VmRSS"].split()[0]), int(fields["Threads"])

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=30)


def request(port, method, path, body=None, headers=None, source="127.0.0.1"):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60, source_address=(source, 0))
    try:
        connection.request(method, path, body=body, headers=headers or {})
        response = connection.getresponse()
        return response.status, response.getheader("Set-Cookie"), response.read()
    finally:
        connection.close()


def make_class(server, key):
    status, cookie, body = request(server.port, "POST", "/api/docente/accesso",
                                   json.dumps({"chiave": key}), {"Content-Type": "application/json"})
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
        while True:
            chunk = response.fp.readline()
            if not chunk:
                return
            if chunk.startswith(b"data: "):
                game = json.loads(chunk[6:]).get("partita")
                if game:
                    self.seen.setdefault(game["id"], time.monotonic())


def send(port, code, record, source, results, lock, retry=False):
    name = os.path.basename(record).split("-", 1)[1][:-4]
    with open(record, "rb") as f:
        csv = f.read()
    path = "/api/classi/%s/partite?nome=%s&id=carico-%s" % (code, name, os.path.basename(record)[:-4])
    started = time.monotonic()
    while True:
        status, _, body = request(port, "POST", path, csv, {"Content-Type": "text/csv"}, source)
        if not retry or status not in (429, 503):
            break
        time.sleep(0.1)
    ended = time.monotonic()
    answer = json.loads(body)
    with lock:
        results.append((status, started, ended, answer.get("partita", {}).get("id")))


def report(label, results, board, pages, spread_s):
    statuses = {}
    for status, *_ in results:
        statuses[status] = statuses.get(status, 0) + 1
    answer = [ended - started for _, started, ended, _ in results]
    board_update = [board.seen[game] - started for status, started, _, game in results
                    if status == 201 and game in board.seen]
    print("%s: %d pagine in %.0f s, risposte %s" % (label, pages, spread_s, statuses))
    print("  invio e risposta:           " + percentiles(answer))
    print("  invio e lavagna aggiornata: " + percentiles(board_update))


def scenario(servers, key, records, pages, spread_s, label):
    code = make_class(servers[0], key)
    board = Board(servers[-1].port, code)
    board.start()
    board.ready.wait(10)
    results, lock, threads = [], threading.Lock(), []
    begin = time.monotonic()
    for i in range(pages):
        delay = begin + spread_s * i / pages - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        port = servers[i % len(servers)].port
        thread = threading.Thread(target=send, args=(port, code, records[i], page_address(i), results, lock))
        thread.start()
        threads.append(thread)
    for thread in threads:
        thread.join()
    time.sleep(1)
    report(label, results, board, pages, spread_s)


def page_share(i, port, code, records):
    """One page's games, one after the other; their results."""
    results, lock = [], threading.Lock()
    for record in records:
        send(port, code, record, page_address(i), results, lock, retry=True)
    return results


def throughput(servers, key, records, pages, classes, label):
    """pages pages, each sending its share of the records one after the other, at once, to one of
    the classes (the board watching the first)."""
    codes = [make_class(servers[0], key) for _ in range(classes)]
    board = Board(servers[-1].port, codes[0])
    board.start()
    board.ready.wait(10)
    # Each page a process of its own, so that the pages' side is never what holds them back.
    ports = [server.port for server in servers]
    begin = time.monotonic()
    with multiprocessing.Pool(pages) as pool:
        shares = pool.starmap(page_share, [(i, ports[i % len(ports)], codes[i % classes], records[i::pages])
                                           for i in range(pages)])
    elapsed = time.monotonic() - begin
    results = [result for share in shares for result in share]
    time.sleep(1)
    accepted = sum(1 for status, *_ in results if status == 201)
    print("%s: %d partite accettate in %.2f s in %d classi: %.0f partite al secondo" % (
        label, accepted, elapsed, classes, accepted / elapsed))
    report("  " + label, results, board, pages, elapsed)


def connections(servers, key, count, records):
    """count board feeds and count pages' connections held open on the first server."""
    server = servers[0]
    code = make_class(server, key)
    before, threads_before = server.memory()
    held = []
    for i in range(count):
        board = socket.create_connection(("127.0.0.1", server.port), source_address=(page_address(i), 0))
        board.sendall(("GET /api/classi/%s/eventi HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" % code).encode())
        held.append(board)
    for board in held:
        # The answer's head and the ranking may come in more than one read.
        board.settimeout(30)
        got = b""
        while b"event: classifica" not in got:
            chunk = board.recv(65536)
            if not chunk:
                raise RuntimeError("a board had no ranking: %r" % got[:300])
            got += chunk
    # Each page in the middle of sending its record: its request's headers there, its body not yet.
    pages = []
    for i in range(count):
        page = socket.create_connection(("127.0.0.1", server.port), source_address=(page_address(count + i), 0))
        page.sendall(("POST /api/classi/%s/partite?nome=Ada&id=carico-aperta-%d HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                      "Content-Type: text/csv\r\nContent-Length: 3000\r\n\r\n# Il Palindreto" % (code, i)).encode())
        pages.append(page)
    # Every connection is the server's by now: it has a thread for each.
    deadline = time.monotonic() + 20
    while server.memory()[1] < threads_before + 2 * count and time.monotonic() < deadline:
        time.sleep(0.1)
    after, threads_after = server.memory()
    print("collegamenti: %d lavagne e %d pagine aperte insieme: memoria residente %.1f MiB (%.1f MiB prima),"
          " %d thread (%d prima); %.0f kB per collegamento" % (
              count, count, after / 1024, before / 1024, threads_after, threads_before,
              (after - before) / (2 * count)))
    fan_out(servers[-1], code, held, records)
    for connection in held + pages:
        connection.close()


MARK = b"event: classifica"


def fan_out(server, code, boards, records):
    """Games sent one after the other to server while the boards are open (on the first server):
    how long from each game's sending until each board has it, and until the last board has it."""
    selector = selectors.DefaultSelector()
    seen = {}
    for board in boards:
        board.setblocking(False)
        selector.register(board, selectors.EVENT_READ)
        # Its first ranking, the feed's opening, was read: what comes now is the updates.
        seen[board] = [b"", 0]
    every, last = [], []
    results, lock = [], threading.Lock()
    for j, record in enumerate(records):
        wanted = j + 1  # the ranking's updates each board should have had by the end of this game's
        started = time.monotonic()
        sender = threading.Thread(target=send, args=(server.port, code, record, "127.0.0.1", results, lock))
        sender.start()
        waiting = set(boards)
        for board in boards:
            if seen[board][1] >= wanted:
                waiting.discard(board)
        deadline = started + 60
        while waiting and time.monotonic() < deadline:
            for key, _ in selector.select(timeout=1):
                board = key.fileobj
                chunk = board.recv(65536)
                if not chunk:
                    raise RuntimeError("a board's feed was closed")
                state = seen[board]
                # The rankings counted so far, and the end of what came, shorter than a mark.
                data = state[0] + chunk
                state[1] += data.count(MARK)
                state[0] = data[-(len(MARK) - 1):]
                if state[1] >= wanted and board in waiting:
                    waiting.discard(board)
                    every.append(time.monotonic() - started)
        sender.join()
        if waiting:
            raise RuntimeError("%d boards never had game %d" % (len(waiting), j + 1))
        last.append(time.monotonic() - started)
    statuses = sorted({status for status, *_ in results})
    counts = sorted(state[1] for state in seen.values())
    if counts[0] != len(records) or counts[-1] != len(records):
        raise RuntimeError("the boards had from %d to %d updates for %d games" % (counts[0], counts[-1], len(records)))
    print("  %d partite, una dopo l'altra, con %d lavagne aperte (risposte %s):" % (len(records), len(boards), statuses))
    print("  invio e ogni lavagna aggiornata:   " + percentiles(every))
    print("  invio e l'ultima lavagna aggiornata: " + percentiles(last))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("which", nargs="?", default="tutto",
                        choices=["classe", "scuola", "ritmo", "collegamenti", "tutto"])
    parser.add_argument("--postgres", action="store_true", help="a PostgreSQL of its own instead of SQLite")
    parser.add_argument("--server", type=int, default=1, help="servers on the database (PostgreSQL only)")
    options = parser.parse_args()
    if options.server > 1 and not options.postgres:
        parser.error("several servers share a PostgreSQL database only (--postgres)")
    build = os.path.abspath(options.build)
    which = options.which
    # Thousands of connections at once: as many open files as the system lets this have.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    with tempfile.TemporaryDirectory(prefix="palindreto-load-") as work:
        os.chmod(work, 0o755)
        records = os.path.join(work, "partite")
        subprocess.run([os.path.join(build, "tools/bench/palindreto_class_records"), records, "3100"], check=True)
        files = sorted(os.path.join(records, name) for name in os.listdir(records))
        cluster = os.path.join(work, "pg")
        if options.postgres:
            database = subprocess.run(["bash", os.path.join(TOP, "tools/pg-cluster.sh"), "start", cluster, "durable"],
                                      check=True, capture_output=True, text=True).stdout.strip().splitlines()[-1]
            # A database of the cluster's own for the class.
            subprocess.run(["psql", "-q", database, "-c", "CREATE DATABASE classe"], check=True)
            database = database.replace("/postgres?", "/classe?")
        else:
            database = os.path.join(work, "classe.db")
        servers = []
        try:
            for _ in range(options.server):
                servers.append(Server(build, os.path.join(TOP, "web"), database))
            key = servers[0].key
            label = "%s, %d server" % ("PostgreSQL" if options.postgres else "SQLite", options.server)
            print(label)
            if which in ("classe", "tutto"):
                scenario(servers, key, files[:30], 30, 0, "classe")
            if which in ("scuola", "tutto"):
                scenario(servers, key, files[30:1030], 1000, 60, "scuola")
            if which in ("ritmo", "tutto"):
                throughput(servers, key, files[1030:2030], 50, 1, "ritmo")
                throughput(servers, key, files[2030:3030], 50, 10, "ritmo")
            if which in ("collegamenti", "tutto"):
                connections(servers, key, 1000, files[3030:3050])
        finally:
            for server in servers:
                server.stop()
            if options.postgres:
                subprocess.run(["bash", os.path.join(TOP, "tools/pg-cluster.sh"), "remove", cluster], check=False)
    return 0


if __name__ == "__main__":
    sys.exit(main())
