#!/usr/bin/env python3
"""Writes the key scripts of the golden corpus into tests/golden/cases/.

The forces of each game come from palindreto_golden_forces (MakeScripts.cpp), which plays a
rule on the game's own model; the rest of each script is the pages, the names and the answers.
Run it again only to change the corpus; the recorded results then need recording again.

    python3 tests/golden/make_corpus.py BUILD_FOLDER
"""
import pathlib
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
CASES = HERE / "cases"


def forces(tool, *rule):
    out = subprocess.run([tool, *rule], check=True, capture_output=True, text=True).stdout
    return out.split()


def one_per_line(texts):
    return [t + "{Enter}" for t in texts]


def batched(texts, first, size):
    """The first forces one a line, each typed at its own wait; the rest typed ahead in lines of
    `size`, so that the keys wait in the buffer while the run draws."""
    lines = one_per_line(texts[:first])
    rest = texts[first:]
    for i in range(0, len(rest), size):
        lines.append("".join(t + "{Enter}" for t in rest[i:i + size]))
    return lines


INTRODUCTION = ["a", "b", "c"]  # the introduction page, after the Demo run, the explanation
LESSON = ["l%d" % i for i in range(1, 9)]  # the lesson's eight waits


def write(name, lines, ranking=None):
    (CASES / (name + ".keys")).write_text("\n".join(lines) + "\n", encoding="utf-8")
    if ranking is not None:
        (CASES / (name + ".classgio")).write_bytes(ranking)


def ranking_file(entries):
    return b"".join(b'"%s",%d\r\n' % (n.encode("cp437"), p) for n, p in entries) + b"\x1a"


def main():
    build = pathlib.Path(sys.argv[1])
    tool = str(build / "tests" / "palindreto_golden_forces")
    CASES.mkdir(exist_ok=True)
    zeros = forces(tool, "zeros")
    law = forces(tool, "law", "0")
    time_limit = forces(tool, "law", "1")
    off_track = forces(tool, "law", "62")
    rod2_down = forces(tool, "rod1", "10", "0", "0", "-20", "1")
    on_ground = forces(tool, "rod1", "20", "0", "-0.6")

    # The tune, a player with four games: the time limit (first place), the law typed by hand
    # (second), the cart off the track (third), no force (fourth, no podium); the lesson after a
    # podium, no reset.
    write("full-session", INTRODUCTION + ["Ada{Enter}"]
          + batched(time_limit, 40, 40) + ["k", "S{Enter}"]
          + one_per_line(law) + ["k", "k", "S{Enter}"]
          + one_per_line(off_track) + ["k", "S{Enter}"]
          + one_per_line(zeros) + ["k", "N{Enter}", "N{Enter}", "S{Enter}"]
          + LESSON + ["N{Enter}"])

    # A key before the tune skips it; editing keys at the name and the force field; rod 2 past
    # straight down (first place), a new player with an accented name whose sphere 2 reaches the
    # ground (second place); no lesson, the ranking reset.
    # Each edit leaves the field empty again: a minus after a digit, Backspace and Enter on an
    # empty field, extended keys and letters, a seventh character.
    edits = ["5-{Backspace}{Backspace}{Enter}", "{Left}{Up}{F1}x{Backspace}", "1.2.3{Backspace}" * 1 + "{Backspace}" * 4,
             "1234567" + "{Backspace}" * 7]
    first = one_per_line(rod2_down)
    first[0] = edits[0] + edits[1] + edits[3] + first[0]
    first[1] = edits[2] + first[1]
    write("key-at-start", ["@0 x"] + INTRODUCTION + ["Brunno{Backspace}{Backspace}o{Enter}"]
          + first + ["k", "N{Enter}", "S{Enter}", "Chiar\u00e8 Ele\u00f3noraXYZ{Enter}"]
          + one_per_line(on_ground) + ["k", "N{Enter}", "N{Enter}", "n{Enter}", "S{Enter}"])

    # A full ranking: no force is out of the ranking; the lesson with no podium before it.
    full = ranking_file([("Campione%d" % i, 16010 - i) for i in range(1, 21)])
    write("out-of-ranking", ["@0 x"] + INTRODUCTION + ["Dino{Enter}"]
          + one_per_line(zeros) + ["k", "N{Enter}", "N{Enter}", "s{Enter}"] + LESSON + ["x{Enter}"],
          ranking=full)

    # Three better entries: fourth place, the ranking page without a podium, then the reset;
    # typed ahead through the demo and the pages.
    three = ranking_file([("Uno", 9000), ("Due", 8000), ("Tre", 7000)] + [("       ", 0)] * 17)
    write("fourth-place", ["@0 x", "@+5 abc", "@+700 de"] + INTRODUCTION + ["Elsa{Enter}"]
          + one_per_line(on_ground) + ["k", "N{Enter}", "N{Enter}", "N{Enter}", "s{Enter}"], ranking=three)

    # The files missing: the ranking (stops before the tune), the podium picture (stops at the podium).
    write("missing-ranking", [])
    write("missing-podium", ["@0 x"] + INTRODUCTION + ["Fede{Enter}"] + one_per_line(zeros))


if __name__ == "__main__":
    main()
