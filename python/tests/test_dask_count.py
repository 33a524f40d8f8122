import runpy
import io

import numpy as np
import pandas as pd
import pytest

import orvel

STEPS = (
    "orvel-pipeline 1\n"
    "threshold --range 0-100\n"
    "fill-holes\n"
    "measure --features area,perimeter,center-of-mass-binary,average-intensity\n"
)


def discs(rng, size=96):
    yy, xx = np.mgrid[0:size, 0:size]
    img = np.full((size, size), 220, np.uint8)
    for _ in range(rng.integers(0, 7)):
        cx, cy, r = rng.integers(8, size - 8), rng.integers(8, size - 8), rng.integers(2, 7)
        img[(xx - cx) ** 2 + (yy - cy) ** 2 <= r * r] = rng.integers(20, 90)
    return img


def test_dask_on_a_local_cluster_gives_the_table_of_orvel_cli_run(cli, source, tmp_path):
    rng = np.random.default_rng(17)
    folder = tmp_path / "images"
    folder.mkdir()
    for i in range(20):
        orvel.write_image(str(folder / f"img{i:02d}.tif"), discs(rng))
    steps = tmp_path / "steps.txt"
    steps.write_text(STEPS)

    script = source / "examples" / "dask_count.py"
    run = runpy.run_path(str(script))["run"]  # the example as users run it, not installed
    out = tmp_path / "dask.csv"
    run(str(folder), str(steps), str(out), workers=2)

    expected = pd.read_csv(io.StringIO(cli("run", steps, folder, "--csv", "-").stdout),
                           float_precision="round_trip")
    got = pd.read_csv(out, float_precision="round_trip")
    assert len(expected) > 20  # the images do hold objects
    assert got["file"].is_monotonic_increasing
    # Values are equal to the last bit; pandas writes whole floats as "181.0" where the batch
    # tool writes "181", so the column types may differ.
    pd.testing.assert_frame_equal(got, expected, check_exact=True, check_dtype=False)
    assert not (tmp_path / "dask.csv.part").exists()
