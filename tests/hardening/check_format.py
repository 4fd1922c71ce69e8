"""Fails on any C or C++ file of the project that .clang-format would change."""
import pathlib
import subprocess
import sys

root = pathlib.Path(__file__).resolve().parents[2]
folders = ["shell", "install", "tests", "fuzz", "bench", "tools"]
candidates = [*root.glob("*"), *(p for folder in folders for p in (root / folder).rglob("*"))]
files = sorted(str(p) for p in candidates if p.suffix in {".c", ".cpp", ".h"})
if not files:
    sys.exit("no C or C++ files found under " + str(root))
run = subprocess.run(["clang-format", "--dry-run", "--Werror", *files], capture_output=True, text=True)
sys.stderr.write(run.stderr)
changed = sorted({line.split(":")[0] for line in run.stderr.splitlines() if ": error:" in line})
for path in changed:
    print("would be reformatted:", path)
print(f"{len(files)} files checked, {len(changed)} not in the house style")
sys.exit(1 if run.returncode else 0)
