"""TESK models from Python: load or compile a model, run it with parameters
and get the results as pandas DataFrames.

    >>> import tesk
    >>> model = tesk.load("trial1.mdl")
    >>> model.variables                      # name, type, dims, domain, ...
    >>> base = model.run()                   # indexed by time
    >>> high = model.run({"main.LearnRate": 0.3}, return_columns=["main.Supply"])
    >>> runs = model.sweep({"main.LearnRate": [0.1, 0.2, 0.3]})

A model library is loaded through the same loader and runs through the
same code as in the viewer and teskrun, so the values are teskrun's.
"""

import io
import math
import numbers
import os
import shutil
import subprocess
import tempfile
import threading

import numpy as np
import pandas as pd

from . import _paths
from . import _tesk

__all__ = ["ModelError", "Model", "load", "compile"]

ModelError = _tesk.ModelError
ModelError.__doc__ = ("A model, its inputs or a run refused: the loader's, the compiler's "
                      "or the run's own message.")

_METHODS = {"euler": 0, "midpoint": 1, "rk4": 2, "variable": 3}


def _program(name):
    path = os.path.join(_paths.BIN_DIR, name)
    if os.access(path, os.X_OK):
        return path
    found = shutil.which(name)
    if not found:
        raise ModelError(f"cannot find the program {name}")
    return found


_tesk.setup(_program("teskrun"))


def load(path):
    """Loads the model library at `path` (a .mdl file, or an FMU) and
    returns its Model. A file that is no model raises ModelError with the
    loader's reason; the model loaded before stays usable."""
    return Model(os.fspath(path))


def compile(source, output=None, **options):
    """Compiles a model text (.tesk, or XMILE: .xmile, .stmx) with teskc and
    returns the loaded Model. `output` is the model library to write
    (default: beside the text, with .mdl). Options: unit_check=False,
    rpath="DIRS", emit_c="FILE.c". Errors in the text raise ModelError with
    the compiler's messages (file:line:col)."""
    source = os.fspath(source)
    args = [_program("teskc"), source, "--color=never"]
    if output is None:
        output = os.path.splitext(source)[0] + ".mdl"
    output = os.fspath(output)
    args += ["-o", output]
    for key, value in options.items():
        if key == "unit_check":
            if not value:
                args.append("--no-unit-check")
        elif key == "rpath":
            args += ["--rpath", os.fspath(value)]
        elif key == "emit_c":
            args += ["--emit-c", os.fspath(value)]
        else:
            raise TypeError(f"compile() got an unknown option '{key}' "
                            "(unit_check, rpath, emit_c)")
    done = subprocess.run(args, capture_output=True, text=True)
    if done.returncode != 0:
        raise ModelError(done.stderr.strip() or f"teskc failed on {source}")
    return Model(output)


def _base_name(column):
    """The variable of a column name ("main.Share[North]" -> "main.Share")."""
    return column.split("[", 1)[0]


def _param_arrays(name, value):
    """(times or None, values) of one parameter, as the native side takes them."""
    if isinstance(value, pd.Series):
        times = np.asarray(value.index, dtype=float)
        return times, np.asarray(value.to_numpy(), dtype=float)
    if isinstance(value, pd.DataFrame):
        times = np.asarray(value.index, dtype=float)
        return times, np.ascontiguousarray(value.to_numpy(dtype=float))
    if isinstance(value, (bool, numbers.Number)):
        return None, np.array([float(value)])
    if isinstance(value, (str, bytes, dict)) or value is None:
        raise ModelError(f"'{name}' takes a number, a sequence or a pandas.Series indexed by "
                         f"time, not {type(value).__name__}")
    try:
        array = np.asarray(value, dtype=float)
    except (TypeError, ValueError):
        raise ModelError(f"'{name}' takes a number, a sequence or a pandas.Series indexed by "
                         f"time, not {type(value).__name__}") from None
    return None, np.ascontiguousarray(array.ravel())


class Model:
    """A model library loaded through TESK's loader. One model is loaded in a
    process at a time; a Model whose library was replaced by another load
    loads its own again before it runs."""

    def __init__(self, path):
        self.path = os.path.abspath(path)
        _tesk.load(self.path)
        self._variables = None
        self._coupled = None
        self._last = None

    def _ensure(self):
        if _tesk.current() != self.path:
            _tesk.load(self.path)

    def __repr__(self):
        return f"<tesk.Model {self.path}>"

    @property
    def variables(self):
        """The model's variables as a DataFrame: name, type, dims, domain,
        unit, help and input (True for the inputs a run can be given)."""
        if self._variables is None:
            self._ensure()
            rows = _tesk.variables()
            frame = pd.DataFrame(rows, columns=["name", "type", "dims", "domain", "size", "input"])
            frame.insert(4, "unit", "")
            frame.insert(5, "help", "")
            frame["input"] = frame["input"].astype(bool)
            self._variables = frame.drop(columns="size")
            self._sizes = dict(zip(frame["name"], frame["size"]))
        return self._variables

    @property
    def time_settings(self):
        """The time settings of the domain t: start, end, step, sample and
        method (0 euler, 1 midpoint, 2 rk4, 3 variable)."""
        self._ensure()
        return _tesk.time_settings()

    def _repr_html_(self):
        return (f"<p><b>{os.path.basename(self.path)}</b>: {len(self.variables)} variables</p>"
                + self.variables.to_html(index=False))

    @staticmethod
    def _method(method):
        if method is None or isinstance(method, int):
            return method
        key = str(method).lower()
        if key not in _METHODS:
            raise ModelError(f"unknown method '{method}' (euler, midpoint, rk4 or variable)")
        return _METHODS[key]

    def run(self, params=None, return_columns=None, return_timestamps=None, start=None,
            end=None, step=None, sample=None, method=None, seed=None):
        """Runs the model once and returns its results as a DataFrame indexed
        by `time`, one column per variable or element ("main.Share[North]"
        where the elements have names; index values otherwise).

        params maps input names to a number (every element, every time), a
        sequence (one value per element of an array), or a pandas.Series
        indexed by time (a time input, read between its points as the model
        reads it). The parameters and time settings hold for this run only.
        return_columns: variables or element columns to return (default:
        every variable over time); return_timestamps: the sample times to
        keep. start, end, step, sample, method ("euler", "midpoint", "rk4",
        "variable") and seed as teskrun's --start ... --seed."""
        self._ensure()
        given = []
        for name, value in (params or {}).items():
            times, values = _param_arrays(name, value)
            given.append((name, times, values))
        wanted = None
        if return_columns is not None:
            if isinstance(return_columns, str):
                return_columns = [return_columns]
            wanted = list(dict.fromkeys(_base_name(c) for c in return_columns))
        settings = {"start": start, "end": end, "step": step, "sample": sample,
                    "method": self._method(method)}
        times, values, columns, _, cut = _tesk.run(given, wanted, settings, seed)
        frame = pd.DataFrame(values, index=pd.Index(times, name="time"), columns=columns,
                             copy=False)
        if return_columns is not None:
            picked = []
            for c in return_columns:
                if c in frame.columns:
                    picked.append(c)
                elif c == _base_name(c):
                    picked += [k for k in frame.columns if _base_name(k) == c]
                else:
                    raise ModelError(f"the model has no element '{c}' (its columns: "
                                     f"{', '.join(k for k in frame.columns if _base_name(k) == _base_name(c))})")
            if picked != list(frame.columns):
                frame = frame[picked]
        if return_timestamps is not None:
            frame = self._at_times(frame, return_timestamps)
        if cut:
            frame.attrs["warning"] = cut
        self._last = frame
        return frame

    @staticmethod
    def _at_times(frame, stamps):
        stamps = np.atleast_1d(np.asarray(stamps, dtype=float))
        at = frame.index.get_indexer(stamps, method="nearest")
        index = frame.index.to_numpy()
        for s, k in zip(stamps, at):
            if k < 0 or not math.isclose(index[k], s, rel_tol=1e-12, abs_tol=1e-12):
                raise ModelError(f"t = {s:g} is no sample time of the run "
                                 "(set sample= to sample it)")
        return frame.iloc[at]

    # --- sweeps -----------------------------------------------------------

    @staticmethod
    def _plan_text(plan, return_columns, runs, seed):
        lines = []
        for name, spec in plan.items():
            if isinstance(spec, tuple) and spec and isinstance(spec[0], str):
                args = ", ".join(repr(float(a)) for a in spec[1:])
                lines.append(f"input {name} ~ {spec[0]}({args})")
            else:
                values = np.atleast_1d(np.asarray(spec, dtype=float))
                lines.append(f"input {name} = " + ", ".join(repr(float(v)) for v in values))
        if runs is not None:
            lines.append(f"runs {int(runs)}")
        if seed is not None:
            lines.append(f"seed {int(seed)}")
        outputs = (list(dict.fromkeys(_base_name(c) for c in return_columns))
                   if return_columns is not None else ["*"])
        lines.append("output " + " ".join(outputs))
        return "\n".join(lines) + "\n"

    def sweep(self, plan_or_params, return_columns=None, jobs=None, stats=False, runs=None,
              seed=None, start=None, end=None, step=None, sample=None, method=None, out=None):
        """Runs a sweep through teskrun's sweep engine (worker processes on
        every core, or `jobs` of them) and returns a DataFrame indexed by
        `run` and `time`, one column per kept element.

        plan_or_params: a plan file (see docs/sweeps.md), or a dict mapping
        input names to a list of values (a grid; the first input varies
        slowest) or a distribution ("uniform", MIN, MAX), ("normal", MEAN,
        SD), ("triangular", MIN, MODE, MAX), ("lognormal", MU, SIGMA); runs
        and seed as the plan's. With stats=True the statistics of teskrun
        --merge (mean, sd, min, max, p5, p50, p95) come back instead,
        indexed by `statistic` and `time`. The inputs of every run are in
        the result's attrs["runs"], with the seed of each run's own random
        numbers: run(inputs, seed=that) repeats the run. `out` keeps the results folder."""
        self._ensure()
        folder = tempfile.mkdtemp(prefix="tesk-sweep-")
        try:
            if isinstance(plan_or_params, dict):
                plan_file = os.path.join(folder, "sweep.plan")
                with open(plan_file, "w") as f:
                    f.write(self._plan_text(plan_or_params, return_columns, runs, seed))
            else:
                plan_file = os.fspath(plan_or_params)
                if return_columns is not None or runs is not None or seed is not None:
                    try:
                        with open(plan_file) as f:
                            text = f.read()
                    except OSError as e:
                        raise ModelError(f"cannot read the plan {plan_file}: {e.strerror}") from None
                    if runs is not None:
                        text += f"\nruns {int(runs)}\n"
                    if seed is not None:
                        text += f"\nseed {int(seed)}\n"
                    if return_columns is not None:
                        text += "\noutput " + " ".join(
                            dict.fromkeys(_base_name(c) for c in return_columns)) + "\n"
                    plan_file = os.path.join(folder, os.path.basename(plan_file))
                    with open(plan_file, "w") as f:
                        f.write(text)
            results = os.fspath(out) if out is not None else os.path.join(folder, "results")
            args = [_program("teskrun"), self.path, "--sweep", plan_file, "--out", results]
            if jobs is not None:
                args += ["--jobs", str(int(jobs))]
            for flag, value in (("--start", start), ("--end", end), ("--step", step),
                                ("--sample", sample)):
                if value is not None:
                    args += [flag, repr(float(value))]
            if method is not None:
                args += ["--method", str(method)]
            done = subprocess.run(args, capture_output=True, text=True)
            if done.returncode != 0 and not self._has_parts(results):
                raise ModelError(self._message(done.stderr, "the sweep failed"))
            if stats:
                return self._statistics(results, return_columns)
            frame = self._runs(results, return_columns)
            # The seed each run's own random numbers had: run(seed=...) with
            # the run's inputs repeats it.
            table = frame.attrs["runs"]
            table["seed"] = _tesk.plan_seeds(plan_file, list(table.index), seed)
            return frame
        finally:
            # The results are read: the folder goes while the caller goes on.
            threading.Thread(target=shutil.rmtree, args=(folder,), kwargs={"ignore_errors": True}).start()

    @staticmethod
    def _message(stderr, default):
        lines = [l[len("teskrun: "):] if l.startswith("teskrun: ") else l
                 for l in stderr.strip().splitlines() if l.strip()]
        return "\n".join(lines) or default

    @staticmethod
    def _has_parts(folder):
        return os.path.isdir(folder) and any(n.endswith(".layout") for n in os.listdir(folder))

    def _columns_of(self, name):
        self._ensure()
        return _tesk.column_names(name)

    @staticmethod
    def _select(frame, return_columns):
        if return_columns is None or list(return_columns) == list(frame.columns):
            return frame
        picked = []
        for c in return_columns:
            picked += [k for k in frame.columns if k == c or _base_name(k) == c]
        return frame[picked]

    def _runs(self, folder, return_columns):
        parts = sorted(n[:-len(".layout")] for n in os.listdir(folder) if n.endswith(".layout"))
        blocks_of_parts, run_numbers, names, times = [], [], None, None
        table = []
        read = [_tesk.read_part(os.path.join(folder, stem)) for stem in parts]
        # The rows: every kept time. A constant (one point) is on every row,
        # as in teskrun's CSV files; a variable of another domain has its
        # values at its own times only; a part whose runs all failed has
        # no times and NaN rows.
        times = np.unique(np.concatenate([np.asarray(t, dtype=float) for _, _, kept, _ in read
                                          for _, _, t, _ in kept] or [np.empty(0)]))
        for stem, (first, end, kept, data) in zip(parts, read):
            blocks, at = [], 0
            for name, size, var_times, _ in kept:
                n = len(var_times)
                block = data[:, at:at + n * size].reshape(end - first, n, size)
                at += n * size
                if n == len(times) and np.array_equal(var_times, times):
                    blocks.append(block)
                elif n == 0:
                    blocks.append(np.full((end - first, len(times), size), np.nan))
                elif n == 1:
                    blocks.append(np.broadcast_to(block, (end - first, len(times), size)))
                else:
                    full = np.full((end - first, len(times), size), np.nan)
                    full[:, np.searchsorted(times, var_times), :] = block
                    blocks.append(full)
            if names is None:
                names = [c for name, _, _, _ in kept for c in self._columns_of(name)]
            blocks_of_parts.append(np.concatenate(blocks, axis=2) if len(blocks) > 1 else blocks[0])
            run_numbers.append(np.arange(first, end))
            with open(os.path.join(folder, stem + ".csv")) as f:
                lines = f.read().splitlines(keepends=True)
            table += lines if not table else lines[1:]
        if not blocks_of_parts:
            raise ModelError("the sweep left no results")
        values = np.concatenate(blocks_of_parts) if len(blocks_of_parts) > 1 else blocks_of_parts[0]
        runs = np.concatenate(run_numbers)
        index = pd.MultiIndex.from_arrays([np.repeat(runs, len(times)), np.tile(times, len(runs))],
                                          names=["run", "time"])
        frame = pd.DataFrame(values.reshape(len(index), -1), index=index, columns=names, copy=False)
        frame = self._select(frame, return_columns)
        frame.attrs["runs"] = pd.read_csv(io.StringIO("".join(table)), index_col="run")
        return frame

    def _statistics(self, folder, return_columns):
        done = subprocess.run([_program("teskrun"), "--merge", folder, "--csv"],
                              capture_output=True, text=True)
        if done.returncode != 0:
            raise ModelError(self._message(done.stderr, "the merge failed"))
        frames = {}
        for name in ("mean", "sd", "min", "max", "p5", "p50", "p95"):
            path = os.path.join(folder, name + ".csv")
            if os.path.exists(path):
                frames[name] = pd.read_csv(path, index_col="time")
        frame = pd.concat(frames, names=["statistic", "time"])
        return self._select(frame, return_columns)

    # --- coupling ---------------------------------------------------------

    def reset(self, seed=None):
        """Starts a coupled run over: the clock back at the start time, the
        inputs set with set() forgotten. Every step of the coupled run draws
        the model's random numbers from `seed` (default: one drawn now)."""
        self._ensure()
        settings = _tesk.time_settings()
        if seed is None:
            seed = int(np.random.default_rng().integers(1, 2**62))
        self._coupled = {"seed": int(seed), "t": settings.get("start", 0.0), "dt": settings.get("step", 1.0),
                         "start": settings.get("start", 0.0), "end": settings.get("end", 0.0), "inputs": {}, "constants": {}, "frame": None}

    def step(self, n=1):
        """Advances a coupled run by n base steps and returns its state at the
        new time (a Series, one value per column). Between steps, set()
        changes inputs from the current time on and get() reads values. A
        step runs the model from the start time to the new time with the
        inputs given so far, so the state always is the one a whole run with
        those inputs has."""
        if self._coupled is None:
            self.reset()
        c = self._coupled
        if int(n) < 1:
            raise ModelError("step() takes a positive number of steps")
        new_t = c["t"] + int(n) * c["dt"]
        params = {name: v for name, v in c["constants"].items()}
        for name, points in c["inputs"].items():
            # The value set last holds to the end.
            points = points + [(max(new_t, c["end"]) + c["dt"], points[-1][1])]
            times = np.array([p[0] for p in points])
            values = np.array([p[1] for p in points])
            params[name] = (pd.Series(values[:, 0], index=times) if values.shape[1] == 1
                            else pd.DataFrame(values, index=times))
        frame = self.run(params, end=new_t, seed=c["seed"])
        c["t"], c["frame"] = frame.index[-1], frame
        return frame.iloc[-1]

    def set(self, name, value):
        """Sets an input of a coupled run from the current time on (a number,
        or a sequence for an array); an input without a time domain, a
        constant of the run, takes the value for the whole run."""
        if self._coupled is None:
            self.reset()
        c = self._coupled
        self.variables
        if name not in self._sizes:
            raise ModelError(f"the model has no variable '{name}'")
        size = self._sizes[name]
        values = np.atleast_1d(np.asarray(value, dtype=float)).ravel()
        if values.size == 1:
            values = np.repeat(values, size)
        if values.size != size:
            raise ModelError(f"'{name}' has {size} element(s), not {values.size}")
        row = self._variables.set_index("name").loc[name]
        if not row["input"]:
            raise ModelError(f"'{name}' is computed by the model, not an input")
        if row["domain"] == "-":
            # An input without a time domain holds one value for the whole run.
            c["constants"][name] = values
            return
        points = c["inputs"].setdefault(name, [])
        if not points:
            frame = c["frame"] if c["frame"] is not None else self.run(end=c["t"], seed=c["seed"])
            columns = [k for k in frame.columns if _base_name(k) == name]
            old = frame.iloc[-1][columns].to_numpy(dtype=float)
            if c["t"] > c["start"]:
                points.append((c["start"], old))
            if c["t"] - c["dt"] > c["start"]:
                points.append((c["t"] - c["dt"], old))
        elif points[-1][0] < c["t"] - c["dt"]:
            points.append((c["t"] - c["dt"], points[-1][1]))
        points[:] = [p for p in points if p[0] < c["t"]]
        points.append((c["t"], values))

    def get(self, name):
        """The value of a variable (or element column) at the current time of
        a coupled run: a number, or an array for an array variable."""
        if self._coupled is None or self._coupled["frame"] is None:
            if self._coupled is None:
                self.reset()
            self._coupled["frame"] = self.run(end=self._coupled["t"], seed=self._coupled["seed"])
        row = self._coupled["frame"].iloc[-1]
        if name in row.index:
            return float(row[name])
        columns = [k for k in row.index if _base_name(k) == name]
        if not columns:
            raise ModelError(f"the model has no variable '{name}' over time")
        return row[columns].to_numpy(dtype=float)

    # --- plots ------------------------------------------------------------

    def plot(self, columns=None, ax=None, **run_args):
        """Draws columns of the last run (or of a run with run_args) over time
        with matplotlib and returns the axes."""
        try:
            import matplotlib.pyplot as plt
        except ImportError:
            raise ModelError("plot() needs matplotlib (python3-matplotlib)") from None
        frame = self._last if self._last is not None and not run_args else self.run(**run_args)
        if isinstance(columns, str):
            columns = [columns]
        if columns is not None:
            frame = self._select(frame, columns)
        if ax is None:
            _, ax = plt.subplots()
        frame.plot(ax=ax)
        ax.set_xlabel("time")
        return ax
