#!/usr/bin/env python3
"""A sync program renaming an older copy of a document onto its name just
after the user closed its window or quit, while the window was still taking
in another program's large commit; the copy is then opened again, and the
file, copied alone, is read for damage and for rows of the closed document:

    rename_after_close.py BILLWRIGHT DOC [ROUNDS]

Run it inside an X session with a window manager (DISPLAY set), on a
document of a few thousand invoices whose window opens on the list of
invoices (DOC itself is never changed: each round works on copies of it in
a folder of its own). Each round the program opens the copy, the user
clicks Add and saves, another program gives 1,500 invoices a note in one
commit, the user closes the window (Ctrl+W) or quits (Ctrl+Q, every other
round) 0 to 600 ms later (the window looks for other programs' commits
twice a second, and reads a large one's rows on a thread of its own), and
0 to 1000 ms after that the older copy is
renamed onto the name. Once the program is gone, nothing may be left beside
the name (its log, its index); the copy then opens in the program again,
and afterwards the file alone must pass SQLite's integrity check and hold
neither the invoice added nor the other program's notes. A rename that
lands before the close is over has the window ask what to do with the
document replaced under it; nobody answers, and the program is ended by a
signal: such a round is shown with what it found, and not counted. Prints
one line a round and the rounds that failed; exits 1 when any did."""

import os
import random
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

WIDTH, HEIGHT = 800, 950
BACK = (234, 38)
ADD = (746, 921)
NOTE = "renamed-over test note"


def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True).stdout.split()


def window_of(pid, title, limit=30):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        for window in xdotool("search", "--all", "--onlyvisible", "--pid", pid, "--class", "billwright"):
            name = subprocess.run(["xdotool", "getwindowname", window], capture_output=True, text=True).stdout
            if name.startswith(title + " \u2014"):
                return window
        time.sleep(0.2)
    return None


def other_windows(pid, keep):
    """The program's windows on show besides the document's and the
    welcome window (an alert)."""
    found = []
    for window in xdotool("search", "--all", "--onlyvisible", "--pid", pid, "--class", "billwright"):
        name = subprocess.run(["xdotool", "getwindowname", window], capture_output=True, text=True).stdout.strip()
        if window != keep and name != "Welcome to Billwright":
            found.append(name)
    return found


def shown(pid):
    """The names of the program's windows on show."""
    return [subprocess.run(["xdotool", "getwindowname", window], capture_output=True, text=True).stdout.strip()
            for window in xdotool("search", "--all", "--onlyvisible", "--pid", pid, "--class", "billwright")]


def close_welcome(pid, limit=5):
    """Closes the welcome window (by its Escape) once it shows, so that the
    document's is the program's last."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        for window in xdotool("search", "--all", "--onlyvisible", "--pid", pid, "--class", "billwright"):
            name = subprocess.run(["xdotool", "getwindowname", window], capture_output=True, text=True).stdout.strip()
            if name == "Welcome to Billwright":
                xdotool("windowactivate", "--sync", window)
                xdotool("key", "Escape")
                return
        time.sleep(0.2)


def stop(program, limit=30):
    try:
        program.wait(limit)
        return True
    except subprocess.TimeoutExpired:
        program.send_signal(signal.SIGTERM)
        try:
            program.wait(15)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()
        return False


def read_alone(path, folder):
    """Integrity, invoices, invoices with the other program's note."""
    alone = os.path.join(folder, "alone.qvdb")
    shutil.copyfile(path, alone)
    db = sqlite3.connect(alone)
    try:
        check = [r[0] for r in db.execute("PRAGMA integrity_check")]
        invoices = db.execute("SELECT count(*) FROM Invoice").fetchone()[0]
        noted = db.execute("SELECT count(*) FROM Invoice WHERE notes = ?", (NOTE,)).fetchone()[0]
        return check, invoices, noted
    except sqlite3.DatabaseError as e:
        return [str(e)], -1, -1
    finally:
        db.close()
        os.remove(alone)


def fresh_profile(folder):
    """An environment with a profile of its own: no document of an earlier
    launch comes back beside the one opened."""
    env = dict(os.environ)
    for name, sub in (("HOME", ""), ("XDG_CONFIG_HOME", ".config"), ("XDG_DATA_HOME", ".local/share"),
                      ("XDG_STATE_HOME", ".local/state"), ("XDG_CACHE_HOME", ".cache")):
        env[name] = os.path.join(folder, sub)
        os.makedirs(env[name], mode=0o700, exist_ok=True)
    return env


def one_round(program, doc, number, log):
    folder = tempfile.mkdtemp(prefix="rename-after-close-")
    name = os.path.basename(doc)
    title = os.path.splitext(name)[0]
    path = os.path.join(folder, name)
    older = os.path.join(folder, "older.qvdb")
    shutil.copyfile(doc, path)
    shutil.copyfile(doc, older)
    _, invoices_before, _ = read_alone(older, folder)
    failures = []
    killed = []
    quitting = number % 2 == 1
    first = subprocess.Popen([program, path], env=fresh_profile(os.path.join(folder, "first")), stdout=log,
                             stderr=log)
    try:
        window = window_of(first.pid, title)
        if not window:
            return ["the document's window did not show"], folder
        close_welcome(first.pid)
        xdotool("windowsize", window, WIDTH, HEIGHT)
        xdotool("windowmove", window, 0, 0)
        time.sleep(1.5)
        xdotool("mousemove", ADD[0], ADD[1], "click", "1")
        time.sleep(0.5)
        xdotool("windowactivate", "--sync", window)
        xdotool("key", "ctrl+s")
        time.sleep(0.5)
        # Back on the list: a field being typed in (the new invoice's number)
        # puts the window's following of other programs off.
        xdotool("mousemove", BACK[0], BACK[1], "click", "1")
        time.sleep(1.5)
        other = sqlite3.connect(path, timeout=10)
        other.execute("UPDATE Invoice SET notes = ? WHERE z_pk IN (SELECT z_pk FROM Invoice ORDER BY z_pk LIMIT 1500)",
                      (NOTE,))
        other.commit()
        other.close()
        time.sleep(random.uniform(0, 0.6))
        xdotool("key", "--window", window, "ctrl+q" if quitting else "ctrl+w")
        time.sleep(random.uniform(0, 1.0))
        os.rename(older, path)
    finally:
        xdotool("keyup", "Control_L", "keyup", "q", "keyup", "w", "keyup", "s")
        try:
            first.wait(15)
        except subprocess.TimeoutExpired:
            # The rename landed before the close was over (the save it makes
            # first met the other program's commit): the window asks what to
            # do with a document replaced under it, and nobody answers. The
            # program is then ended by a signal (killed, past 15 s more),
            # which is another case than a closed document's.
            killed.append(f"the program asked before it closed, and was ended by a signal; on show: "
                          f"{shown(first.pid)}")
            subprocess.run(["import", "-window", "root", os.path.join(folder, "not-ended.png")])
        stop(first)
    for beside in ("-wal", "-shm"):
        if os.path.exists(path + beside):
            failures.append(f"{name}{beside} left beside the file renamed in")
    second = subprocess.Popen([program, path], env=fresh_profile(os.path.join(folder, "second")), stdout=log,
                              stderr=log)
    try:
        window = window_of(second.pid, title)
        if not window:
            failures.append("the file renamed in did not open")
        time.sleep(2)
        close_welcome(second.pid)
        alerts = other_windows(second.pid, window)
        if alerts:
            failures.append(f"alerts on opening: {alerts}")
            subprocess.run(["import", "-window", "root", os.path.join(folder, "alert.png")])
        if window:
            xdotool("key", "--window", window, "ctrl+q")
    finally:
        xdotool("keyup", "Control_L", "keyup", "q")
        stop(second)
    check, invoices, noted = read_alone(path, folder)
    if check != ["ok"]:
        failures.append(f"damaged: {check[:3]}")
    if invoices != invoices_before:
        failures.append(f"{invoices} invoices, {invoices_before} in the copy renamed in")
    if noted:
        failures.append(f"{noted} invoices with the other program's note")
    return killed, failures, folder


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    program, doc = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    failed = []
    ended = []
    with open(os.path.join(tempfile.gettempdir(), "rename-after-close.log"), "w") as log:
        for number in range(rounds):
            killed, failures, folder = one_round(program, doc, number, log)
            print(f"round {number + 1} ({'quit' if number % 2 else 'close'}): "
                  + "; ".join(killed + failures if killed or failures else ["ok"]), flush=True)
            if killed:
                ended.append(number + 1)
            elif failures:
                failed.append(number + 1)
            if killed or failures:
                print(f"  kept in {folder}", flush=True)
            else:
                shutil.rmtree(folder, ignore_errors=True)
    closed = rounds - len(ended)
    print(f"{closed - len(failed)} of {closed} rounds closed by the program ok; failed: {failed}")
    if ended:
        print(f"rounds where the program asked and was ended by a signal (not counted): {ended}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
