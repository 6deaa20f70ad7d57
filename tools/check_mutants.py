#!/usr/bin/env python3
# Makes each listed fault in a copy of the tree, builds the unit tests and lists the tests that
# fail, so that a figure nobody checks shows up as a fault that survives.
# Usage: tools/check_mutants.py [SOURCE_DIR [words of a fault name ...]]
# Without SOURCE_DIR it checks the last commit of this repository.
import subprocess, sys, shutil, os, re
REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
if len(sys.argv) > 1:
    SRC = sys.argv[1]
else:
    SRC = "/tmp/mut/head"
    shutil.rmtree(SRC, ignore_errors=True)
    os.makedirs(SRC)
    subprocess.run(f"git -C {REPO} archive HEAD | tar -x -C {SRC}", shell=True, check=True)
WORK = "/tmp/mut/src"
MUTANTS = [
  ("sign of the predicted change flipped", "predictor/run_day.cpp",
   "(run.predictions[0] - w.priceWin[0]) * 100 / w.priceWin[0]",
   "(w.priceWin[0] - run.predictions[0]) * 100 / w.priceWin[0]"),
  ("index divided by 10", "predictor/run_day.cpp",
   "run.market.indexClose / 100", "run.market.indexClose / 10"),
  ("market fields read in swapped order", "predictor/datafiles.cpp",
   "  r.indexClose = files.readNumber(kMarketChannel, record);\n  r.armsIndex = files.readNumber(kMarketChannel, record);",
   "  r.armsIndex = files.readNumber(kMarketChannel, record);\n  r.indexClose = files.readNumber(kMarketChannel, record);"),
  ("two columns of V6C9 swapped", "predictor/dumps.cpp",
   "w.armsIndexWin[k + 1],\n                     w.indexCloseWin[k + 1]",
   "w.indexCloseWin[k + 1],\n                     w.armsIndexWin[k + 1]"),
  ("Ratio as change times error", "predictor/run_day.cpp",
   "static_cast<double>(run.perDiff) / run.psee", "static_cast<double>(run.perDiff) * run.psee"),
  ("average t divided by n + 1", "predictor/run_end.cpp",
   "run.sumT / sets", "run.sumT / (sets + 1)"),
  ("t written in place of p", "predictor/run_day.cpp",
   "run.price, run.perDiff, run.los, run.ratio", "run.price, run.perDiff, run.tStat, run.ratio"),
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
    for root, dirs, files in os.walk(dst):
        rel = os.path.relpath(root, dst)
        dirs[:] = [d for d in dirs if not (rel == "." and d.startswith("build"))]
        for f in files:
            if not os.path.exists(os.path.join(src, rel, f)):
                os.remove(os.path.join(root, f))
only = sys.argv[2:]
survived = False
for name, path, old, new in MUTANTS:
    if only and not any(o in name for o in only): continue
    sync(SRC, WORK)
    text = open(os.path.join(WORK, path)).read()
    if old not in text:
        print(f"{name}: PATTERN NOT FOUND in {path}"); continue
    open(os.path.join(WORK, path), "w").write(text.replace(old, new, 1))
    b = subprocess.run(f"cmake -S {WORK} -B /tmp/mut/build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null && cmake --build /tmp/mut/build -j 8 --target unit_tests 2>&1 | tail -2", shell=True, capture_output=True, text=True)
    if "error" in b.stdout or not os.path.exists("/tmp/mut/build/bin/unit_tests"):
        print(f"{name}: DOES NOT BUILD\n{b.stdout}"); continue
    r = subprocess.run(["/tmp/mut/build/bin/unit_tests", "--gtest_brief=1"], capture_output=True, text=True, cwd="/tmp")
    failed = sorted(set(re.findall(r"^\[  FAILED  \] (\S+)", r.stdout, re.M)))
    print(f"{name}: {'CAUGHT by ' + ', '.join(failed) if failed else 'SURVIVED'}", flush=True)
    if not failed:
        survived = True
sys.exit(1 if survived else 0)
