#!/usr/bin/env python3
"""Times the real browse in a tmux pane: start, Ctrl-End at once, until the marker shows.

usage: time_browse.py BROWSE FILE MARKER [RUNS]   prints the best time in seconds
"""
import subprocess
import sys
import time


def tmux(*args):
    return subprocess.run(["tmux", *args], check=True, capture_output=True, text=True).stdout


def one_run(browse, path, marker, session):
    subprocess.run(["tmux", "kill-session", "-t", session], capture_output=True)
    start = time.monotonic()
    tmux("new-session", "-d", "-s", session, "-x", "80", "-y", "25", browse, path)
    tmux("send-keys", "-t", session, "C-End")
    while True:
        screen = tmux("capture-pane", "-p", "-t", session)
        if marker in screen:
            elapsed = time.monotonic() - start
            break
        if time.monotonic() - start > 120:
            raise SystemExit("browse did not show " + repr(marker))
        time.sleep(0.002)
    tmux("send-keys", "-t", session, "Escape")
    time.sleep(0.2)
    subprocess.run(["tmux", "kill-session", "-t", session], capture_output=True)
    return elapsed


def main():
    browse, path, marker = sys.argv[1:4]
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    session = "quillet-bench-%d" % time.monotonic_ns()
    print("%.3f" % min(one_run(browse, path, marker, session) for _ in range(runs)))


main()
