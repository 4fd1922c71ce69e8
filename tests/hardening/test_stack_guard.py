#!/usr/bin/python3
"""The stack protector in the installer's build stops an overrun:
test_stack_guard.py EMULATOR... STACK_SMASH

stack_smash copies its argument into an 8-byte buffer. A short one must
return normally; a long one must end in the guard's trap (an illegal
instruction), not in a jump through the smashed return address (an access
violation), which is what an unprotected build does.
"""
import subprocess
import sys

ILLEGAL_INSTRUCTION = 0xC000001D & 0xFF


def run(command, argument):
    done = subprocess.run(command + [argument], capture_output=True, timeout=120)
    if done.returncode not in (0, ILLEGAL_INSTRUCTION):
        print(f"{argument[:8]}...: {done.stdout.decode(errors='replace')}{done.stderr.decode(errors='replace')}")
    return done.returncode


def main():
    command = sys.argv[1:]
    failures = []
    short = run(command, "short")
    if short != 0:
        failures.append(f"a short argument: exit code {short}, expected 0")
    long = run(command, "A" * 64)
    if long != ILLEGAL_INSTRUCTION:
        failures.append(f"a 64-byte argument: exit code {long}, expected {ILLEGAL_INSTRUCTION} (the guard's trap)")
    for failure in failures:
        print(failure)
    print(f"stack guard: short {short}, overrun {long}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
