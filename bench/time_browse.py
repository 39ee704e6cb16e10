#!/usr/bin/env python3
"""Times the real browse in a tmux pane.

usage: time_browse.py open BROWSE FILE MARKER [RUNS]
           start, Ctrl-End at once, until the marker shows; prints the best time in seconds
       time_browse.py search BROWSE FILE TEXT exact|anycase [RUNS]
           once the file shows: S or F, the text, Enter, until "Not Found" shows; best seconds
       time_browse.py keys BROWSE FILE MARKER COUNT
           once the file shows: COUNT movement keys (the names in $KEYS in turn, by default
           Down PgDn Down Up PgDn PgUp Right Left), then Ctrl-End until the marker shows;
           prints the CPU seconds the browser spent per key
"""
import os
import subprocess
import sys
import time


def tmux(*args):
    return subprocess.run(["tmux", *args], check=True, capture_output=True, text=True).stdout


def wait_for(session, text, start):
    while True:
        if text in tmux("capture-pane", "-p", "-t", session):
            return time.monotonic() - start
        if time.monotonic() - start > 120:
            raise SystemExit("browse did not show " + repr(text))
        time.sleep(0.002)


def start_browse(browse, path, session):
    subprocess.run(["tmux", "kill-session", "-t", session], capture_output=True)
    start = time.monotonic()
    tmux("new-session", "-d", "-s", session, "-x", "80", "-y", "25", browse, path)
    return start


def end_browse(session):
    tmux("send-keys", "-t", session, "Escape")
    time.sleep(0.2)
    subprocess.run(["tmux", "kill-session", "-t", session], capture_output=True)


def open_run(session, browse, path, marker):
    start = start_browse(browse, path, session)
    tmux("send-keys", "-t", session, "C-End")
    elapsed = wait_for(session, marker, start)
    end_browse(session)
    return elapsed


def search_run(session, browse, path, text, mode):
    start_browse(browse, path, session)
    wait_for(session, "Esc to exit", time.monotonic())
    start = time.monotonic()
    tmux("send-keys", "-t", session, "S" if mode == "exact" else "F", "-l", text)
    tmux("send-keys", "-t", session, "Enter")
    elapsed = wait_for(session, "Not Found", start)
    end_browse(session)
    return elapsed


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def keys_run(session, browse, path, marker, count):
    start_browse(browse, path, session)
    wait_for(session, "Esc to exit", time.monotonic())
    pid = int(tmux("list-panes", "-t", session, "-F", "#{pane_pid}").split()[0])
    before = cpu_seconds(pid)
    moves = os.environ.get("KEYS", "Down PgDn Down Up PgDn PgUp Right Left").split()
    keys = [moves[i % len(moves)] for i in range(count)]
    for at in range(0, count, 50):
        tmux("send-keys", "-t", session, *keys[at:at + 50])
        time.sleep(0.01)
    tmux("send-keys", "-t", session, "C-End")
    wait_for(session, marker, time.monotonic())
    spent = cpu_seconds(pid) - before
    end_browse(session)
    return spent / (count + 1)


def main():
    what = sys.argv[1]
    session = "quillet-bench-%d" % time.monotonic_ns()
    if what == "open":
        browse, path, marker = sys.argv[2:5]
        runs = int(sys.argv[5]) if len(sys.argv) > 5 else 3
        print("%.3f" % min(open_run(session, browse, path, marker) for _ in range(runs)))
    elif what == "search":
        browse, path, text, mode = sys.argv[2:6]
        runs = int(sys.argv[6]) if len(sys.argv) > 6 else 3
        print("%.3f" % min(search_run(session, browse, path, text, mode) for _ in range(runs)))
    elif what == "keys":
        browse, path, marker, count = sys.argv[2:6]
        print("%.6f" % keys_run(session, browse, path, marker, int(count)))
    else:
        raise SystemExit(__doc__)


main()
