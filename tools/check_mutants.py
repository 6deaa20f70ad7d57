#!/usr/bin/env python3
# Makes each listed fault in a copy of the tree, builds the unit tests and lists the tests that
# fail, so that a figure nobody checks shows up as a fault that survives.
# Usage: tools/check_mutants.py [SOURCE_DIR] [words of a fault name ...]
import subprocess, sys, shutil, os, re
SRC = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORK = "/tmp/mut/src"
MUTANTS = [
  ("sign of the predicted change flipped", "predictor/run.cpp",
   "(r.h[0] - r.priceWin[0]) * 100 / r.priceWin[0]", "(r.priceWin[0] - r.h[0]) * 100 / r.priceWin[0]"),
  ("index divided by 10", "predictor/run.cpp",
   "r.market.mktIndexA / 100", "r.market.mktIndexA / 10"),
  ("market fields read in swapped order", "predictor/datafiles.cpp",
   "  r.mktIndexA = common::readNumber(kMarketChannel);\n  r.mktIndexB = common::readNumber(kMarketChannel);",
   "  r.mktIndexB = common::readNumber(kMarketChannel);\n  r.mktIndexA = common::readNumber(kMarketChannel);"),
  ("two columns of V6C9 swapped", "predictor/dumps.cpp",
   "indexBWin[k + 1],\n                       indexAWin[k + 1]", "indexAWin[k + 1],\n                       indexBWin[k + 1]"),
  ("Ratio as change times error", "predictor/run.cpp",
   "static_cast<double>(r.perDiff) / r.psee", "static_cast<double>(r.perDiff) * r.psee"),
  ("average t divided by n + 1", "predictor/run.cpp",
   "r.sumT / static_cast<float>(r.ratedCount)", "r.sumT / static_cast<float>(r.ratedCount + 1)"),
  ("t written in place of p", "predictor/run.cpp",
   "r.price, r.perDiff, r.los, r.ratio", "r.price, r.perDiff, r.tStat, r.ratio"),
]
def sync(src, dst):
    # Copies only what differs, so that the build redoes only what changed.
    for root, dirs, files in os.walk(src):
        rel = os.path.relpath(root, src)
        dirs[:] = [d for d in dirs if not (rel == "." and (d.startswith("build") or d == ".git"))]
        os.makedirs(os.path.join(dst, rel), exist_ok=True)
        for f in files:
            a, b = os.path.join(root, f), os.path.join(dst, rel, f)
            if not os.path.exists(b) or open(a, "rb").read() != open(b, "rb").read():
                shutil.copyfile(a, b)
only = sys.argv[2:]
for name, path, old, new in MUTANTS:
    if only and not any(o in name for o in only): continue
    sync(SRC, WORK)
    text = open(os.path.join(WORK, path)).read()
    if old not in text:
        print(f"{name}: PATTERN NOT FOUND in {path}"); continue
    open(os.path.join(WORK, path), "w").write(text.replace(old, new, 1))
    b = subprocess.run(f"cmake -S {WORK} -B /tmp/mut/build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null && cmake --build /tmp/mut/build -j 8 --target unit_tests 2>&1 | tail -2", shell=True, capture_output=True, text=True)
    r = subprocess.run(["/tmp/mut/build/bin/unit_tests", "--gtest_brief=1"], capture_output=True, text=True, cwd="/tmp")
    failed = sorted(set(re.findall(r"^\[  FAILED  \] (\S+)", r.stdout, re.M)))
    print(f"{name}: {'CAUGHT by ' + ', '.join(failed) if failed else 'SURVIVED'}", flush=True)
