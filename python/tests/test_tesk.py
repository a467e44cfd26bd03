"""The tesk package against the sample models: values equal teskrun's,
parameters, Series inputs, sweeps, coupling and the errors a user meets."""

import os
import subprocess

import numpy as np
import pandas as pd
import pytest

import tesk

BUILD = os.environ.get("TESK_BUILD_DIR") or os.path.join(os.path.dirname(__file__), "../../build")
SOURCE = os.path.join(os.path.dirname(__file__), "../..")
TRIAL1 = os.path.join(BUILD, "models/trial1.mdl")
EPIDEMIC = os.path.join(BUILD, "models/epidemic.mdl")
TESKRUN = os.path.join(BUILD, "bin/teskrun")


@pytest.fixture(scope="module")
def trial1():
    return tesk.load(TRIAL1)


def teskrun_csv(tmp_path, model, *args):
    out = tmp_path / "out.csv"
    subprocess.run([TESKRUN, model, *args, "--csv", str(out)], check=True, capture_output=True)
    return pd.read_csv(out, index_col="time")


def assert_same_values(model, frame, csv):
    """Cell for cell as teskrun wrote them: a real reads back as the same
    32-bit float, every other type exactly; empty cells stay empty."""
    assert len(frame.columns) == len(csv.columns)
    np.testing.assert_array_equal(frame.index.to_numpy(), csv.index.to_numpy())
    types = dict(zip(model.variables["name"], model.variables["type"]))
    for ours, theirs in zip(frame.columns, csv.columns):
        a, b = frame[ours].to_numpy(), csv[theirs].to_numpy(dtype=float)
        np.testing.assert_array_equal(np.isnan(a), np.isnan(b), err_msg=ours)
        kind = types[ours.split("[", 1)[0]]
        if kind.startswith("real") and "double" not in kind:
            np.testing.assert_array_equal(a.astype(np.float32), b.astype(np.float32), err_msg=ours)
        else:
            np.testing.assert_array_equal(a, b, err_msg=ours)


@pytest.mark.parametrize("model,args,kwargs", [
    (TRIAL1, ["--seed", "7"], {"seed": 7}),
    (TRIAL1, ["--end", "30", "--method", "rk4", "--sample", "2", "--seed", "8"],
     {"end": 30, "method": "rk4", "sample": 2, "seed": 8}),
    (EPIDEMIC, ["--seed", "7"], {"seed": 7}),
])
def test_run_equals_teskrun_csv(tmp_path, model, args, kwargs):
    m = tesk.load(model)
    frame = m.run(**kwargs)
    assert frame.index.name == "time"
    assert_same_values(m, frame, teskrun_csv(tmp_path, model, *args))


def test_parameters_hold_for_one_run_only(tmp_path, trial1):
    base = trial1.run(return_columns=["main.Supply"], seed=1)
    high = trial1.run({"main.LearnRate": 0.35, "main.TechLearn": [0.1, 0.2, 0.3, 0.2, 0.1]},
                      return_columns=["main.Supply", "main.LearnRate", "main.TechLearn"], end=40, seed=1)
    assert (high["main.LearnRate"] == np.float32(0.35)).all()
    assert list(high.iloc[0][["main.TechLearn[%d]" % k for k in range(1, 6)]].astype(np.float32)) == \
        list(np.float32([0.1, 0.2, 0.3, 0.2, 0.1]))
    assert high.index[-1] == 40
    assert not np.array_equal(high["main.Supply"], base["main.Supply"].loc[:40])
    again = trial1.run(return_columns=["main.Supply"], seed=1)
    pd.testing.assert_frame_equal(again, base)


def test_series_input_is_read_as_the_model_reads_it(trial1):
    price = pd.Series([1.0, 3.0, 2.0], index=[0.0, 40.0, 100.0])
    frame = trial1.run({"main.FuelPrice": price}, return_columns=["main.FuelPrice"])
    expected = np.interp(frame.index.to_numpy(), price.index.to_numpy(), price.to_numpy())
    np.testing.assert_allclose(frame["main.FuelPrice"].to_numpy(), expected, rtol=1e-6)
    assert not frame.equals(trial1.run(return_columns=["main.FuelPrice"], seed=1))


def test_return_columns_and_timestamps(trial1):
    frame = trial1.run(return_columns=["main.TechLearn[2]", "main.Supply"], return_timestamps=[0, 10, 50])
    assert list(frame.columns) == ["main.TechLearn[2]", "main.Supply"]
    assert list(frame.index) == [0, 10, 50]
    with pytest.raises(tesk.ModelError, match="no sample time"):
        trial1.run(return_columns=["main.Supply"], return_timestamps=[0.37])


@pytest.mark.parametrize("params,message", [
    ({"main.NoSuchThing": 1}, "no variable 'main.NoSuchThing'"),
    ({"main.LearnRat": 1}, "nearest: main.LearnRate"),
    ({"main.TechLearn": [1, 2, 3]}, "5 element"),
    ({"main.LearnRate": "high"}, "takes a number"),
    ({"main.LearnRate": float("nan")}, "not finite"),
    ({"main.Supply": 1}, "not an input"),
    ({"main.FuelPrice": pd.Series([1.0, 2.0], index=[5.0, 1.0])}, "increasing"),
])
def test_bad_parameters_raise_and_leave_the_model_usable(trial1, params, message):
    base = trial1.run(return_columns=["main.Supply"], seed=1)
    with pytest.raises(tesk.ModelError, match=message):
        trial1.run({"main.LearnRate": 0.3, **params}, seed=1)
    pd.testing.assert_frame_equal(trial1.run(return_columns=["main.Supply"], seed=1), base)


def test_unknown_column_and_bad_time_settings_raise(trial1):
    with pytest.raises(tesk.ModelError, match="no variable"):
        trial1.run(return_columns=["main.Nothing"])
    with pytest.raises(tesk.ModelError, match="before the start"):
        trial1.run(start=50, end=10)
    with pytest.raises(tesk.ModelError, match="unknown method"):
        trial1.run(method="leapfrog")
    assert trial1.time_settings["end"] == 100


def test_a_file_that_is_no_model_raises_and_keeps_the_model(tmp_path, trial1):
    junk = tmp_path / "junk.mdl"
    junk.write_text("not a library\n")
    with pytest.raises(tesk.ModelError, match="junk.mdl"):
        tesk.load(junk)
    with pytest.raises(tesk.ModelError):
        tesk.load(tmp_path / "missing.mdl")
    assert len(trial1.run(return_columns=["main.Supply"], seed=1)) == 101


def test_two_models_take_turns(trial1):
    epidemic = tesk.load(EPIDEMIC)
    a = trial1.run(return_columns=["main.Supply"], seed=1)
    b = epidemic.run()
    assert "main.Supply" not in b.columns
    pd.testing.assert_frame_equal(trial1.run(return_columns=["main.Supply"], seed=1), a)


def test_compile_tesk_and_xmile(tmp_path):
    src = tmp_path / "decay.tesk"
    src.write_text(open(os.path.join(SOURCE, "host/tests/fixtures/decay.tesk")).read())
    decay = tesk.compile(src)
    frame = decay.run({"main.Rate": 1.0})
    np.testing.assert_allclose(frame["main.X"].to_numpy(), np.exp(-frame.index.to_numpy()), rtol=1e-6)
    assert "main.Half" not in frame.columns  # a user function has no time rows
    xmile = tesk.compile(os.path.join(SOURCE, "model/compiler/tests/xmile/arrays.xmile"),
                         output=tmp_path / "arrays.mdl")
    columns = list(xmile.run().columns)
    assert any(c.endswith("[North]") for c in columns), columns
    bad = tmp_path / "bad.tesk"
    bad.write_text("timedomain t = 0 to 1 step 1;\nreal X(t);\nX = Y + ;\n")
    with pytest.raises(tesk.ModelError, match=r"bad\.tesk:3:\d+"):
        tesk.compile(bad)
    with pytest.raises(TypeError):
        tesk.compile(src, optimise=True)


def test_sweep_runs_through_teskrun_and_matches_single_runs(trial1):
    runs = trial1.sweep({"main.LearnRate": [0.1, 0.2, 0.3]}, return_columns=["main.Supply"], jobs=2)
    assert runs.index.names == ["run", "time"]
    assert sorted(set(runs.index.get_level_values("run"))) == [0, 1, 2]
    assert list(runs.attrs["runs"]["main.LearnRate"]) == [0.1, 0.2, 0.3]
    # Each run of a sweep draws its own random numbers; its seed repeats it.
    single = trial1.run({"main.LearnRate": 0.3}, return_columns=["main.Supply"],
                        seed=int(runs.attrs["runs"].loc[2, "seed"]))
    np.testing.assert_array_equal(runs.loc[2]["main.Supply"].to_numpy(), single["main.Supply"].to_numpy())
    stats = trial1.sweep({"main.LearnRate": ("uniform", 0.1, 0.3)}, runs=20, seed=3,
                         return_columns=["main.Supply"], stats=True)
    assert {"mean", "p5", "p95"} <= set(stats.index.get_level_values("statistic"))
    assert (stats.loc["p5"]["main.Supply"] <= stats.loc["p95"]["main.Supply"]).all()
    with pytest.raises(tesk.ModelError, match="main.Nothing"):
        trial1.sweep({"main.Nothing": [1, 2]})


def test_sweep_of_a_plan_file_keeps_what_is_asked(tmp_path, trial1):
    plan = tmp_path / "grid.plan"
    plan.write_text("input main.TechLearn = 0.1, 0.3\noutput main.Supply\n")
    runs = trial1.sweep(plan, return_columns=["main.TechLearn[2]"])
    assert list(runs.columns) == ["main.TechLearn[2]"]
    assert list(runs.xs(0.0, level="time")["main.TechLearn[2]"].astype("float32")) == \
        list(np.float32([0.1, 0.3]))
    bad = tmp_path / "bad.plan"
    bad.write_text("input main.LearnRate ~ gama(1, 2)\n")
    with pytest.raises(tesk.ModelError, match=r"bad\.plan:1:"):
        trial1.sweep(bad)


def test_coupling_steps_read_and_set(trial1):
    trial1.reset(seed=5)
    state = trial1.step(10)
    whole = trial1.run(return_columns=["main.Supply"], end=10, seed=5)
    assert state["main.Supply"] == whole["main.Supply"].iloc[-1]
    assert trial1.get("main.Supply") == whole["main.Supply"].iloc[-1]
    trial1.set("main.FuelPrice", 5.0)
    trial1.step(5)
    assert trial1.get("main.FuelPrice") == 5.0
    frame = trial1._coupled["frame"]
    assert frame.loc[10, "main.FuelPrice"] == 5.0 and frame.loc[9, "main.FuelPrice"] != 5.0
    trial1.set("main.LearnRate", 0.35)
    trial1.step(1)
    assert trial1.get("main.LearnRate") == pytest.approx(0.35)
    with pytest.raises(tesk.ModelError):
        trial1.set("main.TechLearn", [1, 2])
    trial1.reset(seed=5)
    assert trial1.step(10)["main.Supply"] == whole["main.Supply"].iloc[-1]


def test_variables_table_and_html(trial1):
    v = trial1.variables
    assert list(v.columns) == ["name", "type", "dims", "domain", "unit", "help", "input"]
    row = v.set_index("name").loc["main.TechLearn"]
    assert row["dims"] == "[5]" and bool(row["input"])
    assert not v.set_index("name").loc["main.Supply", "input"]
    assert "<table" in trial1._repr_html_() and "main.TechLearn" in trial1._repr_html_()


def test_plot_draws_the_columns(trial1):
    matplotlib = pytest.importorskip("matplotlib")
    matplotlib.use("Agg")
    ax = trial1.plot(["main.Supply"], end=20)
    assert [l.get_label() for l in ax.get_lines()] == ["main.Supply"]
