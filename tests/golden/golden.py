#!/usr/bin/env python3
"""The golden corpus: whole-program key scripts with the screens, tones, exit status, messages
and ranking file that the program gave when they were recorded.

    golden.py record BINARY DATA [--lingua CODE] [CASE...]   runs the cases and writes their records
    golden.py check BINARY DATA CASE [--lingua CODE]         runs one case and compares it with its record

The Italian corpus, expected/CASE.txt.gz, runs the program in the C locale, which is Italian;
the corpus of another language, expected/CODE/CASE.txt.gz, runs the same scripts with
--lingua CODE, each yes ("S{Enter}" alone on its line) answered with that language's letter.

A case is cases/CASE.keys, with cases/CASE.classgio as the ranking to start from when there is
one. A screen is recorded by the SHA-256 of its screen memory (the .bin dump); on a difference
the run's folder is kept, with its PNG screens, and its path is printed.
"""
import gzip
import hashlib
import os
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


# The letter of yes in each language but Italian, for the scripts' answers.
YES = {"en": "Y"}


def script(case, language):
    text = (CASES / (case + ".keys")).read_text()
    if language == "it":
        return text
    yes = YES[language]
    lines = []
    for line in text.split("\n"):
        if line in ("S{Enter}", "s{Enter}"):
            line = (yes if line[0] == "S" else yes.lower()) + "{Enter}"
        lines.append(line)
    return "\n".join(lines)


def expected_path(case, language):
    return (EXPECTED if language == "it" else EXPECTED / language) / (case + ".txt.gz")


def run(binary, data, case, folder, language="it"):
    for f in pathlib.Path(data).iterdir():
        if f.is_file():
            shutil.copy(f, folder / f.name)
    fixture = CASES / (case + ".classgio")
    if fixture.exists():
        shutil.copy(fixture, folder / "classgio")
    for name in REMOVED.get(case, []):
        (folder / name).unlink()
    (folder / "keys.txt").write_text(script(case, language))
    command = [str(pathlib.Path(binary).resolve()), "--headless", "--time", TIME, "--keys", "keys.txt", "--screens",
               "screens", "--sound-log", "sound.log"]
    if language != "it":
        command += ["--lingua", language]
    # The locale of the run is C, whatever the developer's own: Italian unless --lingua says.
    environment = {k: v for k, v in os.environ.items() if k not in ("LANGUAGE", "LC_MESSAGES", "LANG")}
    environment["LC_ALL"] = "C.UTF-8"
    result = subprocess.run(command, cwd=folder, capture_output=True, stdin=subprocess.DEVNULL, timeout=600,
                            env=environment)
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


def record(binary, data, names, language):
    expected_path("x", language).parent.mkdir(parents=True, exist_ok=True)
    for case in cases(names):
        with tempfile.TemporaryDirectory() as folder:
            text = run(binary, data, case, pathlib.Path(folder), language)
        with open(expected_path(case, language), "wb") as out:
            # mtime 0: the same record gives the same bytes.
            with gzip.GzipFile(fileobj=out, mode="wb", mtime=0, filename="") as z:
                z.write(text.encode("utf-8"))
        print("recorded %s: %s" % (case, text.splitlines()[0]))


def check(binary, data, case, language):
    expected = gzip.decompress(expected_path(case, language).read_bytes()).decode("utf-8").splitlines()
    folder = pathlib.Path(tempfile.mkdtemp(prefix="golden-%s-%s-" % (language, case)))
    actual = run(binary, data, case, folder, language).splitlines()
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
    arguments = sys.argv[1:]
    language = "it"
    if "--lingua" in arguments:
        at = arguments.index("--lingua")
        if at + 1 >= len(arguments) or arguments[at + 1] not in YES:
            print("--lingua takes one of: %s" % ", ".join(YES))
            return 2
        language = arguments[at + 1]
        del arguments[at:at + 2]
    if len(arguments) < 3 or arguments[0] not in ("record", "check"):
        print(__doc__)
        return 2
    if arguments[0] == "record":
        record(arguments[1], arguments[2], arguments[3:], language)
        return 0
    if len(arguments) != 4:
        print(__doc__)
        return 2
    return check(arguments[1], arguments[2], arguments[3], language)


if __name__ == "__main__":
    sys.exit(main())
