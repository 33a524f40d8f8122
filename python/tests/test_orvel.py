import math
import threading
import time

import numpy as np
import pandas as pd
import pytest

import orvel

STEPS = (
    "orvel-pipeline 1\n"
    "threshold --range 0-110 --overlay 1\n"
    "fill-holes --overlay 1\n"
    "binfilter erode --overlay 1 --to 2\n"
    "measure --overlay 2 --features all\n"
)


def cli_table(text):
    """A CSV from orvel-cli as a frame of float64 columns (empty fields as NaN)."""
    from io import StringIO

    return pd.read_csv(StringIO(text), float_precision="round_trip")


def test_rows_are_top_down_and_results_are_views():
    img = np.full((20, 30), 200, np.uint8)
    img[2:5, 3:6] = 10  # near the top
    plane = orvel.threshold(img, [(0, 50)])
    assert plane.dtype == bool and plane.shape == (20, 30)
    assert plane[2:5, 3:6].all() and plane.sum() == 9
    table = orvel.measure(img, plane, features="center-of-mass-binary,pixel-count")
    # y counts from the bottom row: rows 2 … 4 from the top are 17 … 15 from the bottom.
    assert table["center-of-mass-binary-y"][0] == 16
    assert table["center-of-mass-binary-x"][0] == 4
    out = orvel.filter(img, "median")
    assert out.strides[0] < 0 and not out.flags["OWNDATA"]  # the core's own rows
    assert out.base is not None
    # Strided and non-contiguous inputs convert.
    assert (orvel.threshold(np.asfortranarray(img), "0-50") == plane).all()
    assert (orvel.threshold(img[::-1][::-1], "0-50") == plane).all()


def test_measure_matches_the_batch_tool_on_the_sample(cli, samples, tmp_path):
    cells = samples / "cells.tif"
    cli("threshold", cells, "--range", "0-110", "-o", tmp_path / "t.ov1")
    cli("fill-holes", tmp_path / "t.ov1", "-o", tmp_path / "f.ov1")
    cli("calibrate", "--point", "0,0=0,0", "--point", "100,0=25,0", "--point", "100,100=25,25",
        "--length-unit", "um", "--area-unit", "um2", "-o", tmp_path / "c.cal")
    for cal in (None, str(tmp_path / "c.cal"),
                {"points": [((0, 0), (0, 0)), ((100, 0), (25, 0)), "100,100=25,25"],
                 "length_unit": "um", "area_unit": "um2"}):
        args = ["--cal", tmp_path / "c.cal"] if cal else []
        expected = cli_table(cli("measure", cells, "--plane", tmp_path / "f.ov1", *args,
                                 "--features", "all", "--csv", "-").stdout)
        img = orvel.read_image(str(cells))
        got = orvel.measure(img, orvel.fill_holes(orvel.threshold(img, "0-110")),
                            features="all", calibration=cal)
        expected_ids = expected.pop("object-id")
        assert list(got["object-id"]) == list(expected_ids)
        got = got.drop(columns="object-id")
        assert list(got.columns) == list(expected.columns)
        pd.testing.assert_frame_equal(got, expected.astype("float64"), check_exact=True)


def test_filters_match_the_batch_tool(cli, samples, tmp_path):
    img = orvel.read_image(str(samples / "cells.tif"))
    for kind, options, args in [
        ("median", {}, []),
        ("custom", {"kernel": [0, 1, 0, 1, 4, 1, 0, 1, 0], "divisor": 8}, ["--kernel", "0,1,0,1,4,1,0,1,0", "--divisor", "8"]),
        ("ranking", {"rank": 2, "iterations": 3}, ["--rank", "2", "--iterations", "3"]),
    ]:
        cli("filter", kind, samples / "cells.tif", *args, "-o", tmp_path / "f.tif")
        assert (orvel.filter(img, kind, **options) == orvel.read_image(str(tmp_path / "f.tif"))).all(), kind


def test_run_pipeline_matches_orvel_cli_run(cli, samples, tmp_path):
    steps = tmp_path / "steps.txt"
    steps.write_text(STEPS)
    expected = cli_table(cli("run", steps, samples / "cells.tif", "--csv", "-").stdout)
    img = orvel.read_image(str(samples / "cells.tif"))
    result = orvel.run_pipeline(str(steps), img)
    table = result["table"]
    assert list(table.columns) == list(expected.columns[1:])
    pd.testing.assert_frame_equal(table.astype("float64"),
                                  expected.drop(columns="file").astype("float64"), check_exact=True)
    # The planes the steps built, and the module's own binfilter on the same plane.
    filled = orvel.fill_holes(orvel.threshold(img, "0-110"))
    assert (result["planes"][0] == filled).all()
    assert (result["planes"][1] == orvel.binfilter(filled, "erode")).all()
    assert result["planes"][2] is None and result["planes"][3] is None
    assert (result["image"] == img).all()


def test_errors_carry_the_message_text(tmp_path):
    img = np.zeros((8, 8), np.uint8)
    with pytest.raises(orvel.Error, match="valid iteration count"):
        orvel.filter(img, "median", iterations=100)
    with pytest.raises(ValueError, match="unknown filter kind 'blur'"):
        orvel.filter(img, "blur")
    with pytest.raises(ValueError, match="unknown feature 'girth'"):
        orvel.measure(img, img > 0, features="girth")
    with pytest.raises(ValueError, match="outside 0 … 255"):
        orvel.threshold(img, [(0, 256)])
    with pytest.raises(ValueError, match="shape differs"):
        orvel.measure(img, np.zeros((4, 4), bool))
    with pytest.raises(orvel.Error, match="colinear|linear"):
        orvel.measure(img, img > 0, calibration={"points": ["0,0=0,0", "1,1=1,1", "2,2=2,2"]})
    bad = tmp_path / "bad.txt"
    bad.write_text("orvel-pipeline 1\nthreshold --range 0-300\n")
    with pytest.raises(orvel.Error, match=r"bad.txt:2:19: --range: 300 is outside"):
        orvel.run_pipeline(str(bad), img)
    with pytest.raises(orvel.Error, match="no_such.tif"):
        orvel.read_image(str(tmp_path / "no_such.tif"))
    assert issubclass(orvel.Error, RuntimeError)


def test_image_files_round_trip(tmp_path):
    img = (np.arange(12 * 10) % 256).astype(np.uint8).reshape(12, 10)
    for name in ("a.bmp", "a.tif"):
        orvel.write_image(str(tmp_path / name), img)
        assert (orvel.read_image(str(tmp_path / name)) == img).all()


def test_the_interpreter_runs_while_the_core_works():
    img = (np.random.default_rng(1).integers(0, 256, (4096, 4096))).astype(np.uint8)
    started, finished = threading.Event(), threading.Event()

    def work():
        started.set()
        orvel.filter(img, "median", iterations=99)
        finished.set()

    t = threading.Thread(target=work)
    t.start()
    started.wait()
    time.sleep(0.05)
    # Holding the GIL, the filter would keep this thread from running until it returned.
    ran_during_work = not finished.is_set()
    t.join()
    assert ran_during_work
