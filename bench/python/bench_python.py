#!/usr/bin/env python3
"""What a run from Python costs next to teskrun, on the sample model.

    PYTHONPATH=build/python python3 bench/python/bench_python.py [BUILD_DIR]

Prints, side by side in one process:
  - one run from Python (Model.run, one kept variable) against one run inside
    a teskrun sweep (the sweep's time per run on one worker, its load left
    out): target <= 1.3x;
  - 1,000 runs through Model.sweep on every core against teskrun --sweep of
    the same plan: target <= 1.2x.
Each figure is the best of a few repetitions.
"""

import os
import subprocess
import sys
import tempfile
import time

import tesk

BUILD = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../build")
MODEL = os.path.join(BUILD, "models/trial1.mdl")
TESKRUN = os.path.join(BUILD, "bin/teskrun")
REPEAT = 5


def best(fn, repeat=REPEAT):
    times = []
    for _ in range(repeat):
        t = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t)
    return min(times)


def plan(folder, runs):
    path = os.path.join(folder, f"bench{runs}.plan")
    with open(path, "w") as f:
        f.write("input main.LearnRate ~ uniform(0.1, 0.3)\n"
                f"runs {runs}\nseed 7\noutput main.Supply\n")
    return path


def teskrun_sweep(folder, plan_file, jobs=None):
    out = tempfile.mkdtemp(dir=folder)
    args = [TESKRUN, MODEL, "--sweep", plan_file, "--out", out]
    if jobs:
        args += ["--jobs", str(jobs)]
    subprocess.run(args, check=True, capture_output=True)


def main():
    model = tesk.load(MODEL)
    with tempfile.TemporaryDirectory() as folder:
        # One run: a sweep's cost per run on one worker, the load left out.
        # The two sides take turns, so that a load from elsewhere falls on
        # both alike.
        few, many, n = 10, 210, 200
        small, large = plan(folder, few), plan(folder, many)
        t_few = t_many = t_py = float("inf")
        for _ in range(REPEAT):
            t_few = min(t_few, best(lambda: teskrun_sweep(folder, small, jobs=1), 1))
            t_many = min(t_many, best(lambda: teskrun_sweep(folder, large, jobs=1), 1))
            t_py = min(t_py, best(lambda: [model.run({"main.LearnRate": 0.2}, return_columns=["main.Supply"],
                                                     seed=k) for k in range(n)], 1) / n)
        per_sweep_run = (t_many - t_few) / (many - few)
        print(f"run in a teskrun sweep      {per_sweep_run * 1e3:8.3f} ms")
        print(f"Model.run                   {t_py * 1e3:8.3f} ms")
        print(f"ratio per run               {t_py / per_sweep_run:8.2f}x (target <= 1.3x)")

        # 1,000 runs on every core.
        thousand = plan(folder, 1000)
        t_teskrun = t_sweep = float("inf")
        for _ in range(REPEAT):
            t_teskrun = min(t_teskrun, best(lambda: teskrun_sweep(folder, thousand), 1))
            t_sweep = min(t_sweep, best(lambda: model.sweep(thousand), 1))
        print(f"teskrun --sweep, 1000 runs  {t_teskrun:8.3f} s")
        print(f"Model.sweep, 1000 runs      {t_sweep:8.3f} s")
        print(f"ratio of the sweeps         {t_sweep / t_teskrun:8.2f}x (target <= 1.2x)")
    print(f"load average                {os.getloadavg()[0]:8.2f} on {os.cpu_count()} cores")


if __name__ == "__main__":
    main()
