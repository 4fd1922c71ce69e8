#!/usr/bin/python3
"""The benchmark against the floors and the peers: bench/run.py BUILD

Builds the two NSIS peers with makensis, checks that two clean builds of the
installer are identical, runs them all side by side under Wine on a virtual
display of its own (a throwaway prefix in BUILD/bench), traces the payload's
writes, and writes bench/RESULTS.md and docs/bench.png.

Every step has a time limit; a step that fails or overruns ends what it
started (and every Wine process of the prefix), the run says which program
and which step, and exits with 1 leaving the last results as they were.
"""
import concurrent.futures
import json
import os
import platform
import re
import shutil
import signal
import statistics
import subprocess
import sys
import time

import pefile
from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
# What the build carries and installs, as the tests see it.
os.environ["E2E_CONFIGURATION"] = os.path.join(BUILD, "configuration.json")
os.environ["E2E_LAYOUT_IDS"] = os.path.join(BUILD, "layout_ids.json")
from tools.testing import harness
from tools.testing.places import PROGRAM_NAME

WORK = os.path.join(BUILD, "bench")
PREFIX = os.path.join(WORK, "prefix")
RUNS = 30  # counted rounds of each program; one more before them warms up
# The goals, on the ratios of the medians: the whole file to the lzma
# peer's, the first paint and the peak memory to the same-frame floor's, the
# install to the bare file work; the overhead in bytes.
WHOLE_GOAL, PAINT_GOAL, MEMORY_GOAL, INSTALL_GOAL = 0.80, 1.06, 1.02, 1.20
OVERHEAD_GOAL = 43 * 1024
ASSETS = os.path.join(ROOT, "assets")
PAYLOAD = harness.configuration()["payload_file"]
PICTURES = ["background", "banner", "install_normal", "install_over", "close_normal", "close_over",
            "minimise_normal", "minimise_over", "finish_normal", "finish_over"]
PROGRAMS = ["VelkorinSetup.exe", "VelkorinSetupTimed.exe", "floor_window.exe", "floor_frame.exe",
            "floor_frame_timed.exe", "floor_install.exe", "launch.exe"]
# The timing builds' stamps (shell/stamp.h): the moments that divide start-up
# into phases, and the pairs that bracket work.
WORK_KINDS = {"S": "the seal checked", "X": "expansion", "D": "pictures decoded", "K": "buttons composed off screen"}
PEERS = {"peer.exe": "peer.nsi", "peer_lzma.exe": "peer_lzma.nsi"}


class Failed(Exception):
    pass


def step(name, program, command, limit, **kw):
    """Runs one step to its end within limit seconds. Its process group goes
    when it fails or overruns; Wine's processes, which leave that group, go
    with the prefix (end_wine)."""
    started = subprocess.Popen(command, start_new_session=True, **kw)
    try:
        code = started.wait(limit)
    except subprocess.TimeoutExpired:
        code = None
    finally:
        if started.poll() is None:
            os.killpg(started.pid, signal.SIGKILL)
            started.wait()
    if code is None:
        raise Failed(f"{name}: {program} did not end within {limit} s, ended it")
    if code:
        raise Failed(f"{name}: {program} exited with {code}")


def end_wine(env):
    """Every process of the prefix, the wineserver last."""
    subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL, timeout=60)


def wine_env(display):
    env = dict(os.environ, WINEPREFIX=PREFIX, HOME=os.path.join(PREFIX, "home"), WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=", DISPLAY=display,
               LANG="zh_CN.UTF-8", LC_ALL="zh_CN.UTF-8")
    # The launcher knows the installer's banner and finish button by the identifiers the build packed.
    with open(os.path.join(BUILD, "layout_ids.json"), encoding="utf-8") as names:
        roles = json.load(names)
    env.update(BENCH_BANNER_ID=str(roles["BannerBox"]["control"]), BENCH_FINISH_ID=str(roles["FinishButton"]["control"]))
    return env


def start_display():
    try:
        return harness.start_display(1024, 768)
    except RuntimeError as failure:
        raise Failed(f"display: {failure}")


def clean_build(n):
    """A clean configure-and-build of VelkorinSetup in a fresh folder: its bytes."""
    tree = os.path.join(WORK, f"repro-{n}")
    shutil.rmtree(tree, ignore_errors=True)
    step(f"clean build {n}", "cmake (configure)", ["cmake", "--preset", "windows", "-B", tree], 300, cwd=ROOT,
         stdout=subprocess.DEVNULL)
    step(f"clean build {n}", "cmake (build of VelkorinSetup)",
         ["cmake", "--build", tree, "-j", str(os.cpu_count() // 2 or 1), "--target", "VelkorinSetup"], 1200,
         stdout=subprocess.DEVNULL)
    with open(os.path.join(tree, "VelkorinSetup.exe"), "rb") as f:
        built = f.read()
    shutil.rmtree(tree)
    return built


def reproducible():
    """Two clean builds from this tree, side by side: identical installers?"""
    with concurrent.futures.ThreadPoolExecutor(2) as builds:
        first, second = builds.map(clean_build, (1, 2))
    return first == second


def launch(env, name, limit, *args, trace=None):
    """The launcher's rows: (program, ms, peak KiB, settled frame's hash or
    None), one for each run of each program that has them (all but "s:"),
    all of them there; and the stamps of each run that left any, as
    (program, [(tag, ms since its start)])."""
    command = ["wine", "C:\\bench\\launch.exe", *args]
    if trace:
        command = ["strace", "-f", "-y", "-qq", "-o", trace, "-e",
                   "trace=write,pwrite64,writev,pwritev,openat,close,rename,renameat2,unlink,mkdir,%stat", *command]
    programs = args[2:]
    # To a file: the Wine services started by the first program keep a pipe open.
    output = os.path.join(WORK, "launch.txt")
    with open(output, "w") as f:
        step(name, "launch.exe with " + ", ".join(p.split("\\")[-1] for p in programs), command, limit, env=env,
             cwd=os.path.join(PREFIX, "drive_c", "bench"), stdout=f)
    with open(output) as f:
        lines = [line.split() for line in f]
    rows = [line for line in lines if line[0] in ("paint", "install")]
    counted = [p for p in programs if not p.startswith("s:")]
    if len(rows) != int(args[1]) * len(counted):
        raise Failed(f"{name}: launch.exe gave {len(rows)} rows, not {int(args[1]) * len(counted)}")
    found = []
    for r in rows:
        frame = r.pop() if r[0] == "paint" else None
        found.append((" ".join(r[1:-2]), float(r[-2]), int(r[-1]), frame))
    stamps = [(line[1], [(t[0], float(t[2:])) for t in line[2:]]) for line in lines if line[0] == "stamps"]
    return found, stamps


def file_calls(trace):
    """The system calls on the install targets, counted by name."""
    counts = {}
    with open(trace, errors="replace") as f:
        for line in f:
            m = re.match(r'^\d+\s+(\w+)\(', line)
            if m and "Velkorin" in line:
                counts[m.group(1)] = counts.get(m.group(1), 0) + 1
    return counts


def resident_profile(env, program):
    """Where a settled window's resident memory lies, from smaps: KiB in the
    program file's mapping, in other files (Wine's DLLs and libraries) and in
    anonymous memory."""
    started = subprocess.Popen(["wine", "C:\\bench\\" + program], env=env, stdout=subprocess.DEVNULL,
                               cwd=os.path.join(PREFIX, "drive_c", "bench"), start_new_session=True)
    time.sleep(3)
    # Wine's loader and helpers name the program too: the program is the
    # largest of the processes that do.
    profile = {"program file": 0, "other files": 0, "anonymous": 0}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if program.encode() not in f.read():
                    continue
            with open(f"/proc/{pid}/smaps") as f:
                smaps = f.read()
        except OSError:
            continue
        found = {"program file": 0, "other files": 0, "anonymous": 0}
        path = ""
        for line in smaps.splitlines():
            head = re.match(r"^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \d+\s*(.*)$", line)
            if head:
                path = head.group(1)
            elif line.startswith("Rss:"):
                kib = int(line.split()[1])
                key = "program file" if path.endswith(program) else "other files" if path.startswith("/") else "anonymous"
                found[key] += kib
        if sum(found.values()) > sum(profile.values()):
            profile = found
    name = f"memory profile of {program}"
    step(name, "taskkill.exe", ["wine", "C:\\windows\\system32\\taskkill.exe", "/f", "/im", program], 60, env=env,
         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        started.wait(30)
    except subprocess.TimeoutExpired:
        os.killpg(started.pid, signal.SIGKILL)
        raise Failed(f"{name}: {program} did not end within 30 s of taskkill, ended it")
    if not profile["program file"]:
        raise Failed(f"{name}: no process of {program} found")
    return profile


def payload_writes(trace):
    """The write calls into the installed executable: their byte counts. strace -f
    splits a call that another process interrupts into an "unfinished" line
    and a "resumed" line of the same pid, which carries the result."""
    counts = []
    pending = {}
    call = re.compile(r'^(\d+)\s+(?:write|pwrite64|writev|pwritev)\(\d+<([^>]*)>.*?(?:\)\s+=\s+(-?\d+)|<unfinished \.\.\.>)$')
    resumed = re.compile(r'^(\d+)\s+<\.\.\. (?:write|pwrite64|writev|pwritev) resumed>.*\)\s+=\s+(-?\d+)')
    with open(trace, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            m = call.match(line)
            if m:
                path, result = m.group(2), m.group(3)
                if result is None:
                    pending[m.group(1)] = path
                    continue
            else:
                m = resumed.match(line)
                if not m or m.group(1) not in pending:
                    continue
                path, result = pending.pop(m.group(1)), m.group(2)
            # The executable, or the temporary it is written to first: its name but for the last character.
            if os.path.basename(path)[:-1] == PROGRAM_NAME[:-1]:
                counts.append(int(result))
    return counts


def by_program(rows, program):
    return [r for r in rows if r[0].split("\\")[-1] == program][1:]  # the first is the warm-up


def prefix_started(env):
    """A fresh prefix where env's WINEPREFIX says, its wineserver kept running: that server."""
    shutil.rmtree(env["WINEPREFIX"], ignore_errors=True)
    os.makedirs(env["HOME"])
    step("prefix", "wineboot", ["wineboot", "-i"], 300, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    step("prefix", "wineserver -w", ["wineserver", "-w"], 120, env=env)
    return subprocess.Popen(["wineserver", "-f", "-p"], env=env)


def stop(env, *processes):
    """Every Wine process of the prefix, then the processes given (its server, the display), those that are."""
    end_wine(env)
    for process in filter(None, processes):
        process.terminate()
        try:
            process.wait(30)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def measure():
    xvfb, display = start_display()
    env = wine_env(display)
    server = None
    try:
        server = prefix_started(env)
        folder = os.path.join(PREFIX, "drive_c", "bench")
        os.makedirs(folder)
        for p in PROGRAMS + list(PEERS):
            shutil.copy(os.path.join(WORK if p in PEERS else BUILD, p), folder)
        b = "C:\\bench\\"
        paint, _ = launch(env, "first paint", 1200, "paint", str(RUNS + 1), b + "floor_window.exe",
                          b + "floor_frame.exe", b + "peer.exe", b + "peer_lzma.exe", b + "VelkorinSetup.exe")
        # The timing builds' phases come from the same rounds as the install.
        install, stamps = launch(env, "install", 900, "install", str(RUNS + 1), "p:" + b + "floor_install.exe",
                                 "w:" + b + "VelkorinSetupTimed.exe", "s:" + b + "floor_frame_timed.exe")
        writes, calls = {}, {}
        for program in ("p:" + b + "floor_install.exe", "p:" + b + "peer.exe /S", "w:" + b + "VelkorinSetup.exe"):
            trace = os.path.join(WORK, "trace.txt")
            name = program.split("\\")[-1]
            launch(env, f"traced install of {name}", 180, "install", "1", program, trace=trace)
            writes[name] = payload_writes(trace)
            calls[name] = file_calls(trace)
        memory = {p: resident_profile(env, p) for p in ("floor_window.exe", "floor_frame.exe", "VelkorinSetup.exe")}
    finally:
        stop(env, server, xvfb)
    return paint, install, stamps, writes, calls, memory


def sizes():
    pictures = sum(os.path.getsize(os.path.join(ASSETS, p + ".bmp")) for p in PICTURES)
    icon = os.path.getsize(os.path.join(ASSETS, "icon.ico"))
    payload = os.path.getsize(PAYLOAD)
    ours = os.path.getsize(os.path.join(BUILD, "VelkorinSetup.exe"))
    # What the installer stores of the layout (with the pictures) and the payload, compressed.
    stored = sum(os.path.getsize(os.path.join(BUILD, block)) for block in ("layout.pack", "payload.pack"))
    floor_file = os.path.getsize(os.path.join(BUILD, "floor_install.exe"))
    found = {"ours_file": ours, "ours": ours - stored - icon, "floor_file": floor_file, "stored": stored,
             "floor": floor_file - payload, "payload": payload, "pictures": pictures, "icon": icon}
    for exe in PEERS:
        peer = os.path.join(WORK, exe)
        name = exe[:-4]
        found[name] = pefile.PE(peer, fast_load=True).get_overlay_data_start_offset()
        found[name + "_file"] = os.path.getsize(peer)
    return found


def machine():
    model = "unknown processor"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    wine = subprocess.run(["wine", "--version"], capture_output=True, text=True, timeout=60).stdout.strip()
    return f"{model}, {os.cpu_count()} cores, Linux {platform.release()}, {wine}, Xvfb 1024×768×24"


def chart(bars, path):
    """Horizontal bars of the ratios, each with its goal as a tick."""
    width, row, left = 760, 46, 250
    image = Image.new("RGB", (width, 60 + row * len(bars)), "white")
    draw = ImageDraw.Draw(image)
    font = ImageFont.truetype("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", 15)
    scale = (width - left - 70) / max(2.0, max(max(r, g) for _, r, g in bars) * 1.1)
    draw.text((10, 12), "ours ÷ reference (shorter is better; black tick: the goal)", fill="black", font=font)
    for i, (label, ratio, goal) in enumerate(bars):
        y = 50 + i * row
        draw.text((10, y + 8), label, fill="black", font=font)
        colour = "#3a8a3a" if ratio <= goal else "#c03a2a"
        draw.rectangle([left, y + 4, left + ratio * scale, y + row - 10], fill=colour)
        draw.text((left + max(ratio, goal) * scale + 8, y + 8), f"{ratio:.2f}", fill="black", font=font)
        x = left + goal * scale
        draw.line([x, y, x, y + row - 6], fill="black", width=3)
    draw.line([left, 44, left, 50 + row * len(bars)], fill="grey")
    image.save(path)


def spread(values):
    """The median and the quartiles."""
    q1, _, q3 = statistics.quantiles(values, n=4, method="inclusive")
    return statistics.median(values), q1, q3


def figure(values, unit="ms", digits=1):
    median, q1, q3 = spread(values)
    return f"{median:.{digits}f} {unit} ({q1:.{digits}f}–{q3:.{digits}f})"


def timeline(stamps):
    """One run's phase boundaries and its work before the first frame, from its stamps: ({tag: ms}, {kind:
    ms}). The first frame is the last paint before the rest was made ready ('r'), or the last paint."""
    first = max((ms for tag, ms in stamps if tag == "p" and ms <= dict(stamps).get("r", ms)), default=None)
    if first is None:
        raise Failed(f"figures: a timing build's run has no paint among its stamps {stamps}")
    moments = {tag: ms for tag, ms in reversed(stamps) if tag in "ewbvr"}
    moments.update({"0": 0.0, "p": first})
    work, begun = dict.fromkeys(WORK_KINDS, 0.0), {}
    for tag, ms in stamps:
        if tag in WORK_KINDS:
            begun[tag] = ms
        elif tag.upper() in begun and ms <= first:
            work[tag.upper()] += ms - begun.pop(tag.upper())
    return moments, work


def timelines(stamps, program):
    runs = [timeline(s) for exe, s in stamps if exe.split("\\")[-1] == program][1:]  # the first is the warm-up
    if len(runs) != RUNS:
        raise Failed(f"figures: {program} left stamps in {len(runs)} of its {RUNS} counted runs")
    return runs


# The phases of start-up, between two stamps ("0": the launcher's CreateProcess), as the timing builds of the
# same-frame floor and of ours pass them.
PHASES = [("loading: process start to the entry point", "0", "e"),
          ("to the main window made (floor: its classes, the ten pictures decoded; ours: OLE, the seal, the "
           "layout's windows expanded and read, the class with its icons)", "e", "w"),
          ("the controls made (ours: each visible one's first picture decoded, its bytes expanded first)", "w", "b"),
          ("stacking, the controls shown, the window shown", "b", "v"),
          ("the first frame painted (ours: the background decoded first) and on screen", "v", "p"),
          ("start to the first frame", "0", "p"),
          ("after the first frame, before any input: the layout expanded whole and checked, the other pictures "
           "decoded, the pictures' bytes given back", "p", "r")]


def phase_table(floor, ours):
    def cell(runs, start, end):
        values = [m[end] - m[start] for m, _ in runs if start in m and end in m]
        return figure(values, digits=2) if len(values) == len(runs) else "—"
    lines = ["| phase (timing builds; median, quartiles) | same-frame floor | ours |", "|---|---|---|"]
    lines += [f"| {name} | {cell(floor, a, b)} | {cell(ours, a, b)} |" for name, a, b in PHASES]
    lines += [f"| before the first frame: {what} | {figure([w[kind] for _, w in floor], digits=2)} | "
              f"{figure([w[kind] for _, w in ours], digits=2)} |" for kind, what in WORK_KINDS.items()]
    return "\n".join(lines)


def main():
    os.makedirs(WORK, exist_ok=True)
    for exe, script in PEERS.items():
        step("peer build", f"makensis {script}",
             ["makensis", "-V1", f"-DPAYLOAD={PAYLOAD}", f"-DASSETS={ASSETS}", f"-DOUT={os.path.join(WORK, exe)}",
              os.path.join(ROOT, "bench", script)], 120)
    with open(os.path.join(BUILD, "VelkorinSetup.exe"), "rb") as f:
        no_stamps = b"stamps.bin" not in f.read()
    with open(os.path.join(BUILD, "VelkorinSetupTimed.exe"), "rb") as f:
        stamped = b"stamps.bin" in f.read()
    same = reproducible()
    s = sizes()
    load_before = os.getloadavg()[0]
    paint, install, stamps, writes, calls, memory = measure()
    load = f"load average {load_before:.1f} as the runs began, {os.getloadavg()[0]:.1f} as they ended"

    def series(rows, program, column):
        values = [r[column] for r in by_program(rows, program)]
        if len(values) != RUNS or min(values) < 0:
            raise Failed(f"figures: {program} has no figure in some of its {RUNS} runs: {values}")
        return values

    # The goals are the same-frame floor's; the bare window stays as the reference it was.
    painted = ("floor_window.exe", "floor_frame.exe", "peer.exe", "peer_lzma.exe", "VelkorinSetup.exe")
    p_bare, p_floor, p_peer, p_lzma, p_ours = (series(paint, n, 1) for n in painted)
    m_bare, m_floor, m_peer, m_lzma, m_ours = (series(paint, n, 2) for n in painted)
    i_floor, i_ours = (series(install, n, 1) for n in ("floor_install.exe", "VelkorinSetupTimed.exe"))
    med = statistics.median

    def ratio(ours, reference, digits=3):
        """The ratio of the medians, and the median and quartiles of the ratio in each round."""
        return (med(ours) / med(reference),
                figure([o / r for o, r in zip(ours, reference)], unit="×", digits=digits))

    paint_ratio, paint_rounds = ratio(p_ours, p_floor)
    memory_ratio, memory_rounds = ratio(m_ours, m_floor)
    install_ratio, install_rounds = ratio(i_ours, i_floor, 2)
    floor_times, ours_times = timelines(stamps, "floor_frame_timed.exe"), timelines(stamps, "VelkorinSetupTimed.exe")
    work = [sum(w.values()) for _, w in ours_times]
    # Fair only while it shows what ours shows: one settled frame in every run of both.
    frames = {n: sorted({r[3] for r in by_program(paint, n)}) for n in ("floor_frame.exe", "VelkorinSetup.exe")}
    same_frame = len(frames["VelkorinSetup.exe"]) == 1 and frames["floor_frame.exe"] == frames["VelkorinSetup.exe"]
    w = {k: v for k, v in writes.items()}
    ours_writes = w["VelkorinSetup.exe"]
    one_write = ours_writes == [s["payload"]]
    whole = s["ours_file"] / s["peer_lzma_file"]

    def mark(ok):
        return "met" if ok else "**not met**"

    kib = lambda b: f"{b / 1024:.1f} KiB"
    memory_figure = lambda values: figure([v / 1024 for v in values], unit="MiB", digits=2)
    rows = [
        ("Whole installer file", f"{s['floor_file']} B", "—", f"{s['peer_file']} B", f"{s['peer_lzma_file']} B",
         f"{s['ours_file']} B", f"{whole:.2f} × lzma peer", "—", f"≤ {WHOLE_GOAL:.2f} × lzma peer", mark(whole <= WHOLE_GOAL)),
        ("Installer overhead (file − stored data − icon)", kib(s["floor"]), "—", kib(s["peer"]) + " (stub)",
         kib(s["peer_lzma"]) + " (stub, icon)", kib(s["ours"]), f"{s['ours'] / s['peer']:.2f} × peer", "—",
         f"≤ {OVERHEAD_GOAL // 1024} KiB", mark(s["ours"] <= OVERHEAD_GOAL)),
        ("Start to first complete paint", figure(p_bare), figure(p_floor), figure(p_peer), figure(p_lzma),
         figure(p_ours), f"{paint_ratio:.3f} × same-frame floor ({med(p_ours) / med(p_bare):.2f} × bare window), "
         f"{med(p_ours) / med(p_peer):.2f} × peer, {med(p_ours) / med(p_lzma):.2f} × lzma peer", paint_rounds,
         f"≤ {PAINT_GOAL:.2f} × same-frame floor and below both peers",
         mark(paint_ratio <= PAINT_GOAL and med(p_ours) < min(med(p_peer), med(p_lzma)))),
        ("Start-up work before the first frame that the floor does not do (timing build: the seal, expansion, "
         "pictures decoded, buttons composed)", "—", "—", "—", "—", figure(work, digits=2), "—", "—", "—", "—"),
        ("Install, click to finish button (timing builds)", figure(i_floor, digits=2), "—", "—", "—",
         figure(i_ours, digits=2), f"{install_ratio:.2f} × bare file work", install_rounds,
         f"≤ {INSTALL_GOAL:.2f} × bare file work", mark(install_ratio <= INSTALL_GOAL)),
        ("Peak resident memory at the settled window", memory_figure(m_bare), memory_figure(m_floor),
         memory_figure(m_peer), memory_figure(m_lzma), memory_figure(m_ours),
         f"{memory_ratio:.3f} × same-frame floor ({med(m_ours) / med(m_bare):.3f} × bare window)", memory_rounds,
         f"≤ {MEMORY_GOAL:.2f} × same-frame floor", mark(memory_ratio <= MEMORY_GOAL)),
        ("Settled first frame (hash of the window's pixels)", "—", ", ".join(frames["floor_frame.exe"]), "—", "—",
         ", ".join(frames["VelkorinSetup.exe"]), "—", "—", "one, the same-frame floor's", mark(same_frame)),
        ("Write calls of the payload (bytes each)", " + ".join(map(str, w["floor_install.exe"])) or "none", "—",
         f"{len(w['peer.exe /S'])} calls", "—", " + ".join(map(str, ours_writes)) or "none", "—", "—",
         f"one of {s['payload']}", mark(one_write)),
        ("Two clean builds byte-identical", "—", "—", "—", "—", "yes" if same else "no", "—", "—", "identical",
         mark(same)),
        ("Shipped build free of stamp code", "—", "—", "—", "—", "yes" if no_stamps and stamped else "no", "—", "—",
         "none", mark(no_stamps and stamped)),
    ]
    bars = [("whole file ÷ lzma peer", whole, WHOLE_GOAL),
            ("overhead ÷ peer stub", s["ours"] / s["peer"], OVERHEAD_GOAL / s["peer"]),
            ("first paint ÷ same-frame floor", paint_ratio, PAINT_GOAL),
            ("first paint ÷ peer", med(p_ours) / med(p_peer), 1.0),
            ("first paint ÷ lzma peer", med(p_ours) / med(p_lzma), 1.0),
            ("install ÷ bare file work", install_ratio, INSTALL_GOAL),
            ("peak memory ÷ same-frame floor", memory_ratio, MEMORY_GOAL)]

    table = ["| metric | bare floor | same-frame floor | peer | lzma peer | ours | ratio of the medians | "
             "per-round ratio | goal | |", "|---|---|---|---|---|---|---|---|---|---|"]
    table += ["| " + " | ".join(r) + " |" for r in rows]
    raw = [f"- first paint, ms: bare window {p_bare}", f"  same-frame floor {p_floor}", f"  peer {p_peer}",
           f"  lzma peer {p_lzma}", f"  ours {p_ours}", f"- peak memory, KiB: same-frame floor {m_floor}",
           f"  ours {m_ours}", f"- install, ms: floor {i_floor}", f"  ours {i_ours}",
           f"- start-up work before the first frame, ms: ours {[round(v, 3) for v in work]}"]
    with open(os.path.join(ROOT, "bench", "method.md")) as f:
        method = f.read()
    head = ("# Benchmark: the installer against the floors and the peers\n\n"
            f"Written by `make bench` on {time.strftime('%Y-%m-%d')}: {machine()}; {load}. "
            f"{RUNS} counted rounds of every program in alternation after one warm-up round; each figure is the "
            "median with the quartiles in brackets, each goal judged on the ratio of the medians. The machine is "
            "shared with other builds and tests, so single runs are noisy.\n\n"
            + "\n".join(table) + "\n\n![ratios](../docs/bench.png)\n\n"
            + phase_table(floor_times, ours_times) + "\n\n"
            f"Sizes: ours {s['ours_file']} bytes in all = the layout with its pictures ({s['pictures']} bytes "
            f"of BMP) and the payload ({s['payload']}), stored compressed in {s['stored']}, + icon {s['icon']} "
            f"+ overhead {s['ours']}. The peer (payload only, NSIS's default compressor) "
            f"{s['peer_file']} bytes, of which the stub before its compressed data {s['peer']}; the lzma peer "
            f"(payload, pictures and icon, `/SOLID lzma`) {s['peer_lzma_file']} bytes, stub (with the icon) {s['peer_lzma']}; "
            f"the floor's install program {s['floor_file']} bytes, {s['floor']} less its payload.\n\n")
    profiles = ("Profiles. System calls on the install targets (strace, one install each): "
                + "; ".join(f"{k}: " + ", ".join(f"{n} {c}" for n, c in sorted(v.items())) for k, v in calls.items())
                + ". Resident memory of the settled window by mapping (smaps, KiB): "
                + "; ".join(f"{k}: " + ", ".join(f"{n} {c}" for n, c in v.items()) for k, v in memory.items())
                + ".\n\n")

    def results(path):
        with open(path, "w") as f:
            f.write(head + profiles + "Each counted run, in the order taken:\n\n" + "\n".join(raw) + "\n\n" + method)

    # Both whole, or neither: they replace the last run's only once written.
    png, md = os.path.join(ROOT, "docs", "bench.png"), os.path.join(ROOT, "bench", "RESULTS.md")
    chart(bars, os.path.join(WORK, "bench.png"))
    results(os.path.join(WORK, "RESULTS.md"))
    os.replace(os.path.join(WORK, "bench.png"), png)
    os.replace(os.path.join(WORK, "RESULTS.md"), md)
    print(head, end="")


if __name__ == "__main__":
    try:
        main()
    except Failed as failure:
        sys.exit(f"bench: failed at {failure}; bench/RESULTS.md not written")
