#!/usr/bin/env python3
"""Two copies of the program on one document, their users clicking Add and
saving within a second of each other for minutes, as two people in an office
would; afterwards the file, copied alone, is read for invoice numbers held
twice:

    two_copies_numbers.py BILLWRIGHT DOC [SECONDS]

Run it inside an X session with a window manager (DISPLAY set), on a
document of a few invoices whose window opens on the list of invoices. The
first copy runs with the session's profile, the second with a fresh one of
its own and a session bus of its own, so that the two never hand the
document to one another. Each round both windows go back to the list, one
clicks Add, the other a moment later (0 to 0.3 s), then both save; a note
that an invoice got another number is counted and answered. Both copies
quit at the end. Prints the rounds, the notes, the invoices added and the
numbers held twice; exits 1 when any number is held twice, an invoice is
missing, or the counter stands behind a number handed out."""

import os
import random
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

# Where the window's controls are on the screen, the windows placed side by
# side at 800 x 950 from the top left corner.
WIDTH, HEIGHT = 800, 950
BACK = (234, 38)
ADD = (746, 921)


def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True).stdout.split()


def window_of(pid, title, limit=30):
    """The copy's window of the document (not the welcome window, a note,
    or another document its profile brought back)."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        for window in xdotool("search", "--all", "--onlyvisible", "--pid", pid, "--class", "billwright"):
            name = subprocess.run(["xdotool", "getwindowname", window], capture_output=True, text=True).stdout
            if name.startswith(title + " \u2014"):
                return window
        time.sleep(0.2)
    return None


def click(place, where):
    xdotool("mousemove", place * WIDTH + where[0], where[1], "click", "1")


def answer_notes(pids):
    """Answers each note on show (a small window of one of the copies);
    returns how many there were."""
    notes = 0
    for pid in pids:
        for window in xdotool("search", "--all", "--onlyvisible", "--pid", pid, "--class", "billwright"):
            name = subprocess.run(["xdotool", "getwindowname", window], capture_output=True, text=True).stdout
            if name.strip() != "Billwright":
                continue
            geometry = subprocess.run(["xdotool", "getwindowgeometry", window], capture_output=True, text=True).stdout
            size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
            if size and 100 < int(size.group(1)) < 700:
                notes += 1
                xdotool("windowactivate", "--sync", window)
                xdotool("key", "Return")
                time.sleep(0.2)
    return notes


def numbers(path):
    """The invoices' numbers and the counter, from the file copied alone."""
    folder = tempfile.mkdtemp()
    try:
        alone = os.path.join(folder, "alone.qvdb")
        shutil.copyfile(path, alone)
        db = sqlite3.connect(alone)
        rows = [r[0] for r in db.execute(
            "SELECT identification FROM Invoice WHERE z_ent = (SELECT id FROM zentity WHERE name = 'Invoice')")]
        counter = db.execute("SELECT nextInvoiceNumber FROM Preferences").fetchone()
        db.close()
        return rows, counter[0] if counter else None
    finally:
        shutil.rmtree(folder)


def digits(number):
    found = re.search(r"(\d+)\D*$", number or "")
    return int(found.group(1)) if found else None


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    program, doc = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 180
    before, _ = numbers(doc)
    profile = tempfile.mkdtemp(prefix="second-copy-")
    second_env = dict(os.environ)
    for name, sub in (("HOME", ""), ("XDG_CONFIG_HOME", ".config"), ("XDG_DATA_HOME", ".local/share"),
                      ("XDG_STATE_HOME", ".local/state"), ("XDG_CACHE_HOME", ".cache"), ("XDG_RUNTIME_DIR", "run")):
        second_env[name] = os.path.join(profile, sub)
        os.makedirs(second_env[name], mode=0o700, exist_ok=True)
    second_env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    logs = open(os.path.join(profile, "copies.log"), "w")
    first = subprocess.Popen([program, doc], stdout=logs, stderr=logs)
    time.sleep(2)
    second = subprocess.Popen(["dbus-run-session", "--", program, doc], env=second_env, stdout=logs, stderr=logs)
    copies = [first, second]
    program_pids = [first.pid]
    try:
        time.sleep(2)
        # The second copy runs under dbus-run-session: its window is its child's.
        title = os.path.splitext(os.path.basename(doc))[0]
        windows = [window_of(first.pid, title)]
        child = subprocess.run(["pgrep", "-P", str(second.pid), "-f", program], capture_output=True,
                               text=True).stdout.split()
        program_pids.append(int(child[0]) if child else second.pid)
        windows.append(window_of(program_pids[1], title))
        if None in windows:
            print("a copy's document window did not show", file=sys.stderr)
            return 2
        for place, window in enumerate(windows):
            xdotool("windowsize", window, WIDTH, HEIGHT)
            xdotool("windowmove", window, place * WIDTH, 0)
        time.sleep(1)
        rounds = notes = 0
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            for place in (0, 1):
                click(place, BACK)
            time.sleep(1.2)
            order = [0, 1] if random.random() < 0.5 else [1, 0]
            gap = random.choice([0, 0, 0.05, 0.1, 0.2, 0.3])
            click(order[0], ADD)
            time.sleep(gap)
            click(order[1], ADD)
            for window in (windows[place] for place in order):
                xdotool("windowactivate", "--sync", window)
                xdotool("key", "ctrl+s")
                time.sleep(gap)
            time.sleep(1)
            notes += answer_notes(program_pids)
            rounds += 1
        # Back on the list before the copies quit, as a user leaves.
        for place in (0, 1):
            click(place, BACK)
        time.sleep(1.5)
        for window in windows:
            xdotool("windowactivate", "--sync", window)
            xdotool("key", "ctrl+q")
        for copy in copies:
            try:
                copy.wait(30)
            except subprocess.TimeoutExpired:
                print(f"copy {copy.pid} did not quit", file=sys.stderr)
    finally:
        # No key is left held down for the next program the session starts.
        xdotool("keyup", "Control_L", "keyup", "q", "keyup", "s", "keyup", "Return")
        # A copy that did not quit is asked to (it quits on SIGTERM as on
        # Quit); the second one's own process first, then its bus.
        for pid in reversed(program_pids):
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        for copy in copies:
            try:
                copy.wait(15)
            except subprocess.TimeoutExpired:
                copy.terminate()
                copy.wait(10)
        logs.close()
    after, counter = numbers(doc)
    added = len(after) - len(before)
    seen, twice = set(), []
    for number in after:
        if number is not None and number in seen:
            twice.append(number)
        seen.add(number)
    # The counter stands at the number it offers next: at the last number
    # handed out where the user took it without confirming it (the next Add
    # passes over it), never behind it.
    behind = [n for n in after if digits(n) is not None and digits(counter) is not None and digits(n) > digits(counter)]
    print(f"rounds: {rounds}, notes of numbers given anew: {notes}, invoices added: {added} (of {2 * rounds})")
    print(f"numbers held twice: {len(twice)} {' '.join(twice)}")
    print(f"counter: {counter}; numbers past it: {len(behind)} {' '.join(behind[:10])}")
    shutil.rmtree(profile, ignore_errors=True)
    return 1 if twice or behind or added != 2 * rounds else 0


if __name__ == "__main__":
    sys.exit(main())
