#!/usr/bin/env python3
"""Whether the window showed a run at its pace: the times (s) at which its picture changed, one a
line, hold a stretch of at least MIN_GAPS changes a check (0.05 s) apart, whose mean gap is
0.05 s within 2 ms, and the median of all the gaps of a check is 0.05 s within 5 ms.

    frame_pace.py FRAMES_FILE MIN_GAPS       exits 0 when so, 1 when not, saying the figures
"""
import statistics
import sys


def main():
    frames, min_gaps = sys.argv[1], int(sys.argv[2])
    times = [float(line) for line in open(frames) if line.strip()]
    gaps = [b - a for a, b in zip(times, times[1:])]
    steady = [g for g in gaps if 0.025 <= g <= 0.075]
    if not steady:
        print(f"{len(times)} changes, no steady gaps")
        return 1
    print(f"{len(times)} changes; {len(steady)} gaps of a check; median {statistics.median(steady) * 1000:.1f} ms")
    # The longest stretch of changes a check apart: its mean gap is the run's pace.
    best, run = [], []
    for g in gaps:
        run = run + [g] if 0.025 <= g <= 0.075 else []
        best = run if len(run) > len(best) else best
    mean = sum(best) / len(best)
    print(f"longest stretch: {len(best)} gaps, mean {mean * 1000:.2f} ms")
    ok = len(best) >= min_gaps and 0.048 <= mean <= 0.052 and 0.045 <= statistics.median(steady) <= 0.055
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
