#!/usr/bin/env python3
"""Checks that every CTest entry of a build tree carries one of the labels the
test commands select by (scripts/test-fast runs unit, qml and lint; an entry
without a label would silently drop out of it).

Usage: ctest_labels.py BUILD_DIR
"""
import json
import subprocess
import sys

LABELS = {"unit", "qml", "lint", "e2e", "faults", "fuzz", "tools"}


def unlabelled(tests):
    """Names of the entries (ctest's json-v1 "tests") with none of LABELS."""
    out = []
    for test in tests:
        labels = set()
        for prop in test.get("properties", []):
            if prop.get("name") == "LABELS":
                labels.update(prop.get("value") or [])
        if not labels & LABELS:
            out.append(test["name"])
    return out


def main(argv):
    if len(argv) != 1:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    listing = subprocess.run(["ctest", "--show-only=json-v1"], cwd=argv[0], check=True,
                             capture_output=True, text=True).stdout
    tests = json.loads(listing)["tests"]
    missing = unlabelled(tests)
    for name in missing:
        print(f"{name}: no label out of {', '.join(sorted(LABELS))}")
    if not tests:
        print("no tests listed")
        return 1
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
