#!/usr/bin/env python3
"""The golden corpus: whole-program key scripts with the screens, tones, exit status, messages
and ranking file that the program gave when they were recorded.

    golden.py record BINARY DATA [CASE...]   runs the cases and writes expected/CASE.txt.gz
    golden.py check BINARY DATA CASE         runs one case and compares it with its record

A case is cases/CASE.keys, with cases/CASE.classgio as the ranking to start from when there is
one. A screen is recorded by the SHA-256 of its screen memory (the .bin dump); on a difference
the run's folder is kept, with its PNG screens, and its path is printed.
"""
import gzip
import hashlib
import pathlib
import shutil
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
CASES = HERE / "cases"
EXPECTED = HERE / "expected"
TIME = "14:25:37"
# Files taken away from the game's folder before a case runs.
REMOVED = {"missing-ranking": ["classgio"], "missing-podium": ["PODIO"]}


def run(binary, data, case, folder):
    for f in pathlib.Path(data).iterdir():
        if f.is_file():
            shutil.copy(f, folder / f.name)
    fixture = CASES / (case + ".classgio")
    if fixture.exists():
        shutil.copy(fixture, folder / "classgio")
    for name in REMOVED.get(case, []):
        (folder / name).unlink()
    shutil.copy(CASES / (case + ".keys"), folder / "keys.txt")
    result = subprocess.run([str(pathlib.Path(binary).resolve()), "--headless", "--time", TIME, "--keys", "keys.txt", "--screens", "screens",
                             "--sound-log", "sound.log"], cwd=folder, capture_output=True, stdin=subprocess.DEVNULL,
                            timeout=600)
    lines = ["exit %d" % result.returncode]
    lines += ["stdout " + l for l in result.stdout.decode("utf-8", "replace").splitlines()]
    lines += ["stderr " + l for l in result.stderr.decode("utf-8", "replace").splitlines()]
    screens = folder / "screens"
    n = 1
    while (screens / ("%04d.bin" % n)).exists():
        memory = (screens / ("%04d.bin" % n)).read_bytes()
        lines.append("screen %04d %d %s" % (n, len(memory), hashlib.sha256(memory).hexdigest()[:24]))
        n += 1
    ranking = folder / "classgio"
    if ranking.exists():
        content = ranking.read_bytes()
        lines.append("classgio %d %s" % (len(content), hashlib.sha256(content).hexdigest()[:24]))
        lines += ["classgio| " + repr(l)[2:-1] for l in content.split(b"\n")]
    else:
        lines.append("classgio missing")
    log = folder / "sound.log"
    lines += ["tone " + l for l in (log.read_text().splitlines() if log.exists() else [])]
    return "\n".join(lines) + "\n"


def cases(names):
    return names or sorted(p.stem for p in CASES.glob("*.keys"))


def record(binary, data, names):
    EXPECTED.mkdir(exist_ok=True)
    for case in cases(names):
        with tempfile.TemporaryDirectory() as folder:
            text = run(binary, data, case, pathlib.Path(folder))
        with open(EXPECTED / (case + ".txt.gz"), "wb") as out:
            # mtime 0: the same record gives the same bytes.
            with gzip.GzipFile(fileobj=out, mode="wb", mtime=0, filename="") as z:
                z.write(text.encode("utf-8"))
        print("recorded %s: %s" % (case, text.splitlines()[0]))


def check(binary, data, case):
    expected = gzip.decompress((EXPECTED / (case + ".txt.gz")).read_bytes()).decode("utf-8").splitlines()
    folder = pathlib.Path(tempfile.mkdtemp(prefix="golden-%s-" % case))
    actual = run(binary, data, case, folder).splitlines()
    if actual == expected:
        shutil.rmtree(folder)
        print("%s: %d lines as recorded" % (case, len(expected)))
        return 0
    for i, (e, a) in enumerate(zip(expected, actual)):
        if e != a:
            print("%s: line %d differs\n  recorded: %s\n  now:      %s" % (case, i + 1, e, a))
            break
    else:
        print("%s: %d lines recorded, %d now" % (case, len(expected), len(actual)))
    print("the run's folder, with its screens as PNG: %s" % folder)
    return 1


def main():
    if len(sys.argv) < 4 or sys.argv[1] not in ("record", "check"):
        print(__doc__)
        return 2
    if sys.argv[1] == "record":
        record(sys.argv[2], sys.argv[3], sys.argv[4:])
        return 0
    return check(sys.argv[2], sys.argv[3], sys.argv[4])


if __name__ == "__main__":
    sys.exit(main())
