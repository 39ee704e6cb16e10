#!/usr/bin/env python3
"""Follows a growing file in the real browse (F5), in a tmux pane.

usage: follow_bench.py BROWSE FILE [RATE] [GROW_SECONDS] [IDLE_SECONDS]
    writes RATE numbered lines a second (default 10000) to FILE for GROW_SECONDS (default 5)
    while browse follows it, and samples the pane meanwhile: the delay of a sample is the time
    from the writing of the first line the pane did not show yet to the end of the sample (an
    upper bound: the sample itself takes a few milliseconds). Then nothing is written for
    IDLE_SECONDS (default 10), and the CPU browse spends is measured. FILE is removed at the end.
    Prints
        follow_lines_written N
        follow_delay_max_seconds S
        follow_delay_median_seconds S
        follow_cpu_percent_while_growing P
        follow_cpu_percent_idle P
"""
import os
import subprocess
import sys
import threading
import time


def tmux(*args):
    return subprocess.run(["tmux", *args], check=True, capture_output=True, text=True).stdout


def cpu_seconds(pid):
    """Every thread's time on a processor: in nanoseconds where the system counts them, else in
    the clock ticks of the process's user and system time (too coarse for an idle second)."""
    try:
        total = 0
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
        return total / 1e9
    except (OSError, ValueError, IndexError):
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def line(number):
    return "%09d follow benchmark line\r\n" % number


class Writer(threading.Thread):
    """Appends lines in small batches so that the count written follows the rate closely."""

    def __init__(self, path, rate, seconds, first):
        super().__init__(daemon=True)
        self.path, self.rate, self.seconds = path, rate, seconds
        self.first_line = self.next = first
        self.written_at = {}  # line number -> when it was written
        self.lock = threading.Lock()

    def run(self):
        start = time.monotonic()
        with open(self.path, "ab", buffering=0) as out:
            while True:
                elapsed = time.monotonic() - start
                if elapsed >= self.seconds:
                    return
                due = self.first_line + int(elapsed * self.rate)
                if due > self.next:
                    out.write("".join(line(k) for k in range(self.next, due)).encode())
                    now = time.monotonic()
                    with self.lock:
                        for k in range(self.next, due):
                            self.written_at[k] = now
                        self.next = due
                time.sleep(0.002)

    def first_unshown(self, shown):
        with self.lock:
            return self.written_at.get(shown + 1)


def last_shown(session):
    rows = tmux("capture-pane", "-p", "-t", session).split("\n")
    # Row 24 is the last data row of the 80x25 screen.
    text = rows[23] if len(rows) > 23 else ""
    try:
        return int(text.split()[0])
    except (IndexError, ValueError):
        return None


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    browse, path = sys.argv[1], sys.argv[2]
    rate = int(sys.argv[3]) if len(sys.argv) > 3 else 10000
    grow = float(sys.argv[4]) if len(sys.argv) > 4 else 5.0
    idle = float(sys.argv[5]) if len(sys.argv) > 5 else 10.0

    first = 1000
    with open(path, "wb") as out:
        out.write("".join(line(k) for k in range(1, first)).encode())
    session = "quillet-follow-%d" % time.monotonic_ns()
    tmux("new-session", "-d", "-s", session, "-x", "80", "-y", "25", browse, path)
    try:
        deadline = time.monotonic() + 30
        while "Esc to exit" not in tmux("capture-pane", "-p", "-t", session):
            if time.monotonic() > deadline:
                raise SystemExit("browse did not start")
            time.sleep(0.01)
        tmux("send-keys", "-t", session, "F5")
        while "Following" not in tmux("capture-pane", "-p", "-t", session):
            if time.monotonic() > deadline:
                raise SystemExit("browse did not follow")
            time.sleep(0.01)
        pid = int(tmux("list-panes", "-t", session, "-F", "#{pane_pid}").split()[0])

        writer = Writer(path, rate, grow, first)
        before = cpu_seconds(pid)
        started = time.monotonic()
        writer.start()
        delays = []
        while writer.is_alive():
            shown = last_shown(session)
            ended = time.monotonic()
            if shown is not None:
                written = writer.first_unshown(shown)
                delays.append(max(0.0, ended - written) if written is not None else 0.0)
            time.sleep(0.005)
        # The last lines arrive on screen too.
        while last_shown(session) != writer.next - 1:
            if time.monotonic() - started > grow + 10:
                raise SystemExit("browse did not show the last line")
            time.sleep(0.005)
        growing_cpu = (cpu_seconds(pid) - before) / (time.monotonic() - started)

        time.sleep(1.0)
        before = cpu_seconds(pid)
        time.sleep(idle)
        idle_cpu = (cpu_seconds(pid) - before) / idle
    finally:
        tmux("send-keys", "-t", session, "Escape")
        time.sleep(0.2)
        tmux("send-keys", "-t", session, "Escape")
        time.sleep(0.2)
        subprocess.run(["tmux", "kill-session", "-t", session], capture_output=True)
        os.remove(path)

    delays.sort()
    print("follow_lines_written %d" % (writer.next - first))
    print("follow_delay_max_seconds %.3f" % (delays[-1] if delays else float("nan")))
    print("follow_delay_median_seconds %.3f" % (delays[len(delays) // 2] if delays else float("nan")))
    print("follow_cpu_percent_while_growing %.2f" % (growing_cpu * 100))
    print("follow_cpu_percent_idle %.3f" % (idle_cpu * 100))


main()
