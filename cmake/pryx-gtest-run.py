#!/usr/bin/env python3
"""Runs one GoogleTest program in a single process and reports it case by case.

    pryx-gtest-run.py --report FILE [--windows-path] -- COMMAND...

The program writes a JSON report to FILE (passed to it as a Windows path
with --windows-path, for a program run under Wine). Its output goes through
as it comes, and is kept in FILE.out. Afterwards every failing case is printed by name with its
messages; a program that ends before its report is written names the case it
was in. The exit code is 0 only when every case that ran passed (or was
skipped), at least one case ran, and the program itself ended with 0: a
crash at exit after passing cases is a failure too.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import threading

RUN = re.compile(r"^\[ RUN      \] (\S+)")
END = re.compile(r"^\[ (      OK|  FAILED|  SKIPPED) \] (\S+)")


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def run(cmd, log):
    """Runs cmd, copying its output as it comes; returns (exit code, case
    still running at the end).

    The output goes through the file log, not a pipe: what the program leaves
    running (a Wine server or service started on its behalf) may hold the
    output open long after the program ended, and the run ends with the
    program, not with them."""
    state = {"current": None}
    done = threading.Event()

    def copy(reader):
        pending = b""
        while True:
            finished = done.is_set()
            chunk = reader.read()
            if chunk:
                sys.stdout.buffer.write(chunk)
                sys.stdout.flush()
                pending += chunk
                *lines, pending = pending.split(b"\n")
                for raw in lines:
                    line = raw.decode("utf-8", "replace").rstrip("\r")
                    m = RUN.match(line)
                    if m:
                        state["current"] = m.group(1)
                    elif END.match(line):
                        state["current"] = None
            elif finished:
                return
            else:
                done.wait(0.1)

    with open(log, "wb") as out, open(log, "rb") as reader:
        with subprocess.Popen(cmd, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL) as proc:
            copier = threading.Thread(target=copy, args=(reader,))
            copier.start()
            rc = proc.wait()
        done.set()
        copier.join()
    return rc, state["current"]


def read_report(path):
    """The cases of a JSON report as (name, skipped, failure messages)."""
    with open(path, encoding="utf-8") as f:
        report = json.load(f)
    cases = []
    for suite in report.get("testsuites", []):
        for case in suite.get("testsuite", []):
            if case.get("status") == "NOTRUN":
                continue
            name = suite["name"] + "." + case["name"]
            messages = [fail.get("failure", "") for fail in case.get("failures", [])]
            cases.append((name, case.get("result") == "SKIPPED", messages))
    return cases


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--report", required=True)
    parser.add_argument("--windows-path", action="store_true")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    cmd = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not cmd:
        parser.error("no program to run")

    report = os.path.abspath(args.report)
    os.makedirs(os.path.dirname(report), exist_ok=True)
    if os.path.exists(report):
        os.remove(report)
    target = windows_path(report) if args.windows_path else report
    rc, running = run(cmd + ["--gtest_output=json:" + target], report + ".out")

    print("----")
    if not os.path.exists(report):
        where = f" in {running}" if running else ""
        print(f"FAILED: the program ended with exit code {rc}{where} before writing its report")
        return 1
    cases = read_report(report)
    failed = [c for c in cases if c[2]]
    skipped = sum(1 for c in cases if c[1] and not c[2])
    for name, _, messages in failed:
        print(f"FAILED {name}")
        for msg in messages:
            print("    " + msg.replace("\n", "\n    "))
    print(f"{len(cases)} cases: {len(cases) - len(failed) - skipped} passed, {skipped} skipped, {len(failed)} failed")
    if not cases:
        print("FAILED: no test case ran")
        return 1
    if rc != 0 and not failed:
        print(f"FAILED: the program ended with exit code {rc} after its cases passed")
    return 1 if failed or rc != 0 else 0


if __name__ == "__main__":
    sys.exit(main())
