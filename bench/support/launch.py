"""Launching window programs for the comparison scripts.

Each launch gets a home and XDG folders of its own (runtime folder included),
so that a running instance of the same user never receives its files, and
nothing one launch stores (sessions, answered questions, caches) reaches the
next. CPU time is read from the kernel's total for the whole process, which
keeps the time of threads that have already ended.
"""
import os
import time

XDG_FOLDERS = {"XDG_CONFIG_HOME": "config", "XDG_DATA_HOME": "data", "XDG_CACHE_HOME": "cache",
               "XDG_STATE_HOME": "state", "XDG_RUNTIME_DIR": "run"}


def isolated_env(base, home):
    """A copy of `base` whose HOME and XDG folders lie under `home` (made here)."""
    env = dict(base, HOME=home)
    for variable, name in XDG_FOLDERS.items():
        env[variable] = os.path.join(home, name)
        os.makedirs(env[variable], mode=0o700, exist_ok=True)
    return env


def process_cpu_ns(pid):
    """CPU time in nanoseconds of the whole process `pid` (every thread it ever
    ran), or None when it has gone. The process's CPU clock: the clock id the C
    library's clock_getcpuclockid would give."""
    try:
        return time.clock_gettime_ns(((~pid) << 3) | 2)
    except OSError:
        return None


def children(pid, name=None):
    """Process ids whose parent is `pid`, optionally only those running the
    program `name` (by its command line: a program may rename its threads, as
    clangd calls its main one clangd.main)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                text = stat.read()
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                program = os.path.basename(cmdline.read().split(b"\0")[0].decode(errors="replace"))
        except OSError:
            continue
        fields = text[text.rfind(")") + 2:].split()
        if int(fields[1]) == pid and (name is None or program == name):
            found.append(int(entry))
    return found
