#!/usr/bin/python3
"""The benchmark's scale table: bench/scale.py BUILD (make bench-scale)

Makes payloads of 1, 64 and 256 MiB from files the machine has (Wine's own PE
DLLs and programs, and files that are compressed already, in a fixed order,
together compressing as applications do), stores each as the build stores the
payload and puts it after a copy of the built installer, builds the NSIS
/SOLID lzma peer of the same file with makensis, times both packers, then runs
them all side by side under Wine on a virtual display of its own (a throwaway
prefix in BUILD/bench-scale), and writes bench/RESULTS-scale.md.

Every step has a time limit; a step that fails or overruns ends what it
started, the run says which, and exits with 1 leaving the last results as
they were.
"""
import os
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run import Failed, figure, machine, prefix_started, start_display, step, stop, wine_env  # noqa: E402

from tools.formats import pack_block, seal_installer  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
WORK = os.path.join(BUILD, "bench-scale")
PREFIX = os.path.join(WORK, "prefix")
MIB = 1 << 20
SIZES = [1, 64, 256]
ROUNDS = 3  # counted rounds of each program at each size; one more before them warms up
# The payloads' sources: programs as an application carries them, and files
# compressed already, interleaved so that about this share is the latter.
PROGRAMS = ("/usr/lib/i386-linux-gnu/wine/i386-windows", (".dll", ".exe"))
COMPRESSED = [("/usr/share", (".jar", ".gz")), ("/usr/lib", (".jar",))]
COMPRESSED_SHARE = 0.27
# The goals: peak memory and whole file against the peer, the answers, the
# first paint at the largest size against the smallest, the install against
# the bare file work, the packer against makensis.
MEMORY_GOAL, WHOLE_GOAL, ANSWER_GOAL, PAINT_GOAL, INSTALL_GOAL = 1.10, 1.00, 100.0, 1.10, 1.10


def files(root, ends):
    found = []
    for folder, _, names in os.walk(root):
        found += [os.path.join(folder, n) for n in names if n.endswith(ends)
                  and os.path.isfile(os.path.join(folder, n)) and not os.path.islink(os.path.join(folder, n))]
    return sorted(found)


def make_payload(path, size):
    """A payload of size bytes: the programs in order, a compressed file put in whenever the compressed share
    falls behind, over again from the first program when they run out."""
    programs = files(*PROGRAMS)
    compressed = [f for root, ends in COMPRESSED for f in files(root, ends)]
    if not programs or not compressed:
        raise Failed(f"payload: no files to make it of in {PROGRAMS[0]} or {[r for r, _ in COMPRESSED]}")
    written = packed = i = j = 0
    with open(path, "wb") as out:
        while written < size:
            if packed < COMPRESSED_SHARE * written and j < len(compressed):
                source, j = compressed[j], j + 1
            else:
                source, i = programs[i % len(programs)], i + 1
            with open(source, "rb") as f:
                chunk = f.read(size - written)
            if source in compressed:
                packed += len(chunk)
            written += out.write(chunk)


def timed(name, program, command, limit, **kw):
    """Runs a step as step does, and gives its wall time in s and its peak resident memory in MiB."""
    started = time.monotonic()
    process = subprocess.Popen(command, start_new_session=True, **kw)
    deadline = started + limit
    while True:
        pid, status, usage = os.wait4(process.pid, os.WNOHANG)
        if pid:
            break
        if time.monotonic() > deadline:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            raise Failed(f"{name}: {program} did not end within {limit} s, ended it")
        time.sleep(0.05)
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode:
        raise Failed(f"{name}: {program} exited with {process.returncode}")
    return time.monotonic() - started, usage.ru_maxrss / 1024


def build(size):
    """The payload of size MiB, ours with it and the peer with it: their paths and the packers' figures."""
    payload = os.path.join(WORK, f"payload-{size}.bin")
    make_payload(payload, size * MIB)
    stored, alone, ours, peer = (os.path.join(WORK, f"{name}-{size}{end}") for name, end in
                                 (("payload", ".pack"), ("payload", ".lzma"), ("VelkorinSetup", ".exe"),
                                  ("peer", ".exe")))
    env = dict(os.environ, PYTHONPATH=ROOT)
    packed = timed(f"packer at {size} MiB", "pack_block.py",
                   ["/usr/bin/python3", os.path.join(ROOT, "tools", "formats", "pack_block.py"), "--record", payload,
                    stored], 1800, env=env)
    with open(os.path.join(BUILD, "VelkorinSetup.exe"), "rb") as f, open(ours, "w+b") as out, \
            open(stored, "rb") as block:
        shutil.copyfileobj(f, out)
        seal_installer.place_payload(out, block)
        seal_installer.seal_file(out)
    # For the floor, in the LZMA SDK's own container: the properties, the expanded size in 64 bits, the stream.
    with open(stored, "rb") as block, open(alone, "wb") as out:
        expanded, _, _, properties = pack_block.HEADER.unpack(block.read(pack_block.HEADER.size))
        out.write(properties + struct.pack("<Q", expanded))
        shutil.copyfileobj(block, out)
    made = timed(f"peer at {size} MiB", "makensis",
                 ["makensis", "-V1", f"-DPAYLOAD={payload}", f"-DASSETS={os.path.join(ROOT, 'assets')}",
                  f"-DOUT={peer}", os.path.join(ROOT, "bench", "peer_lzma.nsi")], 1800)
    return {"payload": payload, "alone": alone, "ours": ours, "peer": peer, "packer": packed, "makensis": made}


def launch(env, name, limit, *args):
    """The launcher's lines, split, for the programs given."""
    output = os.path.join(WORK, name.replace(" ", "-") + ".txt")
    with open(output, "w") as f:
        step(name, "launch.exe", ["wine", "C:\\bench\\launch.exe", *args], limit, env=env,
             cwd=os.path.join(PREFIX, "drive_c", "bench"), stdout=f)
    with open(output) as f:
        return [line.split() for line in f if line.strip()]


def counted(lines, kind, program):
    """The figures of each counted run of the program, the warm-up left out."""
    rows = [line for line in lines if line[0] == kind and line[1].split("\\")[-1] == program]
    if len(rows) != ROUNDS + 1:
        raise Failed(f"figures: {program} has {len(rows)} {kind} lines, not {ROUNDS + 1}")
    return rows[1:]


def measure(built):
    xvfb, display = start_display()
    env = dict(wine_env(display), WINEPREFIX=PREFIX, HOME=os.path.join(PREFIX, "home"))
    server = None
    figures = {}
    try:
        server = prefix_started(env)
        folder = os.path.join(PREFIX, "drive_c", "bench")
        os.makedirs(folder)
        for program in ("launch.exe", "floor_expand.exe"):
            shutil.copy(os.path.join(BUILD, program), folder)
        b = "C:\\bench\\"
        for size in SIZES:
            names = {key: os.path.basename(built[size][key]) for key in ("ours", "peer", "alone")}
            for key, name in names.items():
                os.link(built[size][key], os.path.join(folder, name))
            ours, peer, alone = (b + names[key] for key in ("ours", "peer", "alone"))
            lines = launch(env, f"runs at {size} MiB", 600 + 10 * size, "scale", str(ROUNDS + 1), "e:" + ours,
                           "l:" + ours, f"p:{b}floor_expand.exe {alone}", f"p:{peer} /S")
            lines += launch(env, f"the peer's first page at {size} MiB", 600, "paint", str(ROUNDS + 1), peer)
            figures[size] = lines
            for name in names.values():
                os.remove(os.path.join(folder, name))
    finally:
        stop(env, server, xvfb)
    return figures


def mark(ok):
    return "met" if ok else "**not met**"


def results(built, figures):
    """The page's table and goals, from the runs' figures."""
    med = statistics.median
    rows, checks = [], []
    paints = {}
    for size in SIZES:
        lines, names = figures[size], {key: os.path.basename(built[size][key]) for key in ("ours", "peer")}
        # Each round an early click, then a late one; the first round warms up.
        runs = [line for line in lines if line[0] == "scale" and line[1].split("\\")[-1] == names["ours"]]
        if len(runs) != 2 * (ROUNDS + 1):
            raise Failed(f"figures: ours has {len(runs)} runs at {size} MiB, not {2 * (ROUNDS + 1)}")
        early, late = runs[2::2], runs[3::2]
        floor = [float(l[-2]) for l in counted(lines, "install", "floor_expand.exe")]
        peer_install = counted(lines, "install", names["peer"])
        peer_paint = [float(l[2]) for l in counted(lines, "paint", names["peer"])]
        column = lambda runs, i: [float(r[i]) for r in runs]
        paint = column(late, 2)
        paints[size] = med(paint)
        peak_ours = max(med(column(early, 7)), med(column(late, 7))) / 1024
        peak_peer = med([float(l[-1]) for l in peer_install]) / 1024
        finish = column(early, 4) + column(late, 4)
        longest = max(column(early, 5) + column(late, 5))
        hung = any(int(r[6]) for r in early + late)
        ours_size, peer_size = os.path.getsize(built[size]["ours"]), os.path.getsize(built[size]["peer"])
        packer_s, packer_mib = built[size]["packer"]
        makensis_s, makensis_mib = built[size]["makensis"]
        rows.append([f"{size} MiB", f"{ours_size:,} / {peer_size:,} B ({ours_size / peer_size:.3f} ×)",
                     f"{peak_ours:.1f} / {peak_peer:.1f} MiB ({peak_ours / peak_peer:.2f} ×)",
                     figure(paint) + " / " + figure(peer_paint),
                     figure(column(early, 3)) + " / " + figure(column(late, 3)),
                     figure(column(early, 4)) + " / " + figure(column(late, 4)),
                     figure(floor), f"{med(finish) / med(floor):.2f} ×",
                     f"{max(column(early, 5)):.0f} / {max(column(late, 5)):.0f} ms"
                     f" (median {med(column(early + late, 5)):.0f})" + (", hung" if hung else ""),
                     f"{packer_s:.1f} s, {packer_mib:.0f} MiB / {makensis_s:.1f} s, {makensis_mib:.0f} MiB"])
        checks += [(f"peak memory at {size} MiB ≤ {MEMORY_GOAL:.2f} × the peer's", peak_ours / peak_peer <= MEMORY_GOAL),
                   (f"whole file at {size} MiB ≤ {WHOLE_GOAL:.2f} × the peer's", ours_size / peer_size <= WHOLE_GOAL),
                   (f"longest without an answer at {size} MiB ≤ {ANSWER_GOAL:.0f} ms, early click or late, never hung",
                    longest <= ANSWER_GOAL and not hung),
                   (f"the packer at {size} MiB no slower than makensis", packer_s <= makensis_s)]
        if size >= 64:
            checks.append((f"click → finish at {size} MiB ≤ {INSTALL_GOAL:.2f} × the bare file work",
                           med(finish) / med(floor) <= INSTALL_GOAL))
    largest, smallest = SIZES[-1], SIZES[0]
    checks.append((f"first paint at {largest} MiB ≤ {PAINT_GOAL:.2f} × at {smallest} MiB "
                   f"({paints[largest] / paints[smallest]:.3f} ×)", paints[largest] / paints[smallest] <= PAINT_GOAL))
    return rows, checks


def main():
    os.makedirs(WORK, exist_ok=True)
    built = {size: build(size) for size in SIZES}
    load_before = os.getloadavg()[0]
    figures = measure(built)
    load = f"load average {load_before:.1f} as the runs began, {os.getloadavg()[0]:.1f} as they ended"
    rows, checks = results(built, figures)
    header = ["payload", "whole file, ours / peer", "peak memory, ours / peer", "start → first paint, ours / peer",
              "click → banner, early / late click", "click → finish, early / late click", "bare file work",
              "click → finish ÷ bare file work", "longest without an answer, early / late click",
              "packing, ours / makensis"]
    table = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    table += ["| " + " | ".join(row) + " |" for row in rows]
    goals = [f"- {what}: {mark(ok)}" for what, ok in checks]
    page = ("# Benchmark: payloads of any size\n\n"
            f"Written by `make bench-scale` on {time.strftime('%Y-%m-%d')}: {machine()}; {load}. "
            f"{ROUNDS} counted rounds of every program at every size in alternation after one warm-up round; each "
            "figure is the median with the quartiles in brackets, the longest time without an answer the longest of "
            "all rounds. The machine is shared with other builds and tests, so single runs are noisy. How each "
            "figure is taken: `bench/method.md`, the scale table.\n\n"
            + "\n".join(table) + "\n\nGoals:\n\n" + "\n".join(goals) + "\n")
    written = os.path.join(WORK, "RESULTS-scale.md")
    with open(written, "w") as f:
        f.write(page)
    os.replace(written, os.path.join(ROOT, "bench", "RESULTS-scale.md"))
    print(page, end="")


if __name__ == "__main__":
    try:
        main()
    except Failed as failure:
        sys.exit(f"bench-scale: failed at {failure}; bench/RESULTS-scale.md not written")
