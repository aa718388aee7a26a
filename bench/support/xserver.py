"""An X server of the comparison scripts' own, for the programs they launch
in windows."""
import os
import shutil
import subprocess
import time


def missing_tools():
    """The commands the window comparisons need that are not installed."""
    return [tool for tool in ("Xvfb", "xdotool") if shutil.which(tool) is None]


def start_xvfb(env, size="1400x900x24", window_manager=True):
    """Starts Xvfb on a display number the server picks itself (so that runs
    side by side never share one), sets env["DISPLAY"] and returns the
    processes to end afterwards: the server and, when openbox is installed and
    asked for, a window manager."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", size, "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as announced:
        display = announced.readline().strip()
    if not display:
        xvfb.terminate()
        raise RuntimeError("Xvfb did not start")
    env["DISPLAY"] = ":" + display
    processes = [xvfb]
    if window_manager and shutil.which("openbox"):
        processes.append(subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(0.5)
    return processes


def stop_all(processes):
    for process in reversed(processes):
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
