#!/usr/bin/env python3
"""The setup summary for deployment tools describes the setup it was written
for: the file's name, size and SHA-256 as the file has them, and for each
package its file, architecture word and the product codes, names, version
and maker that msiinfo reads from its MSI.

  check-summary.py SUMMARY SETUP VERSION ARCH=FILE...
      the summary that qovo_add_stub(... SUMMARY) wrote beside SETUP
  check-summary.py --mkstub QOVO-MKSTUB WORK CERT VERSION ARCH=FILE...
      builds a setup with qovo-mkstub --summary in WORK and checks its summary"""
import hashlib
import json
import os
import shutil
import subprocess
import sys

from msifixtures import run

PRODUCT_FIELDS = ("ProductCode", "UpgradeCode", "ProductName", "ProductVersion", "Manufacturer")
WORDS = {"x64": "amd64", "x86_64": "amd64"}


def msi_properties(path):
    """{name: value} of the Property table, as msiinfo exports it."""
    lines = run(["msiinfo", "export", path, "Property"]).replace("\r\n", "\n").split("\n")[3:]
    return dict(line.split("\t", 1) for line in lines if line)


def check(summary_path, setup, version, specs):
    """The faults of the summary at SUMMARY_PATH, one line each."""
    with open(summary_path, encoding="utf-8") as f:
        summary = json.load(f)
    with open(setup, "rb") as f:
        data = f.read()
    faults = []
    expected_setup = {"file": os.path.basename(setup), "size": len(data), "sha256": hashlib.sha256(data).hexdigest()}
    if summary.get("setup") != expected_setup:
        faults.append(f"setup is {summary.get('setup')}, not {expected_setup}")
    identity = summary.get("identity", {})
    if identity.get("version") != version or not identity.get("product_name") or not identity.get("title"):
        faults.append(f"identity is {identity}")
    switches = {s.get("switch") for s in summary.get("switches", [])}
    if not {"--silent", "--log-file", "--msi-log-file", "--msi-prop", "--ignore-reboot"} <= switches:
        faults.append(f"switches are {sorted(switches)}")
    if [c.get("code") for c in summary.get("exit_codes", [])] != [0, 1, 2, 3, 3010]:
        faults.append(f"exit codes are {summary.get('exit_codes')}")
    packages = summary.get("packages", [])
    if len(packages) != len(specs):
        faults.append(f"{len(packages)} packages, not {len(specs)}")
    for spec, entry in zip(specs, packages):
        word, _, path = spec.partition("=")
        expected = {"file": os.path.basename(path), "architecture": WORDS.get(word, word)}
        if path.lower().endswith(".msi"):
            props = msi_properties(path)
            expected.update({name: props.get(name) for name in PRODUCT_FIELDS})
        got = {k: v for k, v in entry.items() if k != "platform"}
        if got != expected:
            faults.append(f"package {spec}: {got}, not {expected}")
    return faults


def build_with_mkstub(mkstub, work, cert, version, specs):
    """(summary, setup) that qovo-mkstub --summary wrote, after checking
    that it refuses a summary in a folder that does not exist."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    base = [sys.executable, mkstub, "--cert", cert, "--product-version", version]
    base += [a for s in specs for a in ("--package", s)]
    setup = os.path.join(work, "Setup.exe")
    summary = os.path.join(work, "Setup.json")
    r = subprocess.run(base + ["-o", setup, "--summary", os.path.join(work, "none", "Setup.json")],
                       capture_output=True, text=True)
    if r.returncode != 2 or "the folder of the summary" not in r.stderr or os.listdir(work):
        raise SystemExit(f"FAIL a summary in a missing folder: exit code {r.returncode}, {r.stderr!r}")
    r = subprocess.run(base + ["-o", setup, "--summary", summary], capture_output=True, text=True)
    if r.returncode != 0:
        raise SystemExit(f"FAIL qovo-mkstub exit code {r.returncode}: {r.stdout}{r.stderr}")
    return summary, setup


def main(argv):
    if argv[:1] == ["--mkstub"]:
        mkstub, work, cert, version, *specs = argv[1:]
        summary, setup = build_with_mkstub(mkstub, work, cert, version, specs)
    else:
        summary, setup, version, *specs = argv
    faults = check(summary, setup, version, specs)
    for f in faults:
        print("FAIL " + f)
    if argv[:1] == ["--mkstub"] and not faults:
        shutil.rmtree(work)
    print(f"summary of {os.path.basename(setup)}: {len(specs)} packages checked")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
