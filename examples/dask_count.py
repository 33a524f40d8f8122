#!/usr/bin/env python3
"""Counts and measures every image of a folder with Dask, into one table.

Each image goes through a pipeline file (docs/pipelines.md) on a Dask worker with the orvel
Python module; the table has the columns of `orvel-cli run`: file, object-id, then the
pipeline's measurements, rows in the folder's name order.

    python3 examples/dask_count.py FOLDER PIPELINE -o table.csv             # a LocalCluster here
    python3 examples/dask_count.py FOLDER PIPELINE -o table.csv --scheduler tcp://HOST:8786

With --scheduler the script only connects: the cluster's workers need the orvel module and
must see FOLDER and PIPELINE under the same paths (a shared file system). A name ending in
.parquet writes Parquet (needs pyarrow), anything else CSV.
"""

import argparse
import os
import sys
from pathlib import Path

IMAGE_SUFFIXES = {".bmp", ".dib", ".rle", ".tif", ".tiff"}


def measure_one(path, pipeline):
    """One image through the pipeline: a frame with file and the pipeline's columns."""
    import pandas as pd

    import orvel

    result = orvel.run_pipeline(pipeline, orvel.read_image(path))
    table = result["table"]
    if table is None:  # a pipeline without a measure step: one row per image
        return pd.DataFrame({"file": [path]})
    table = pd.DataFrame(table)
    table.insert(0, "file", path)
    return table


def images_of(folder):
    files = sorted(p for p in Path(folder).iterdir()
                   if p.is_file() and p.suffix.lower() in IMAGE_SUFFIXES)
    return [str(p) for p in files]


def run(folder, pipeline, out, scheduler=None, workers=None):
    import pandas as pd
    from distributed import Client, LocalCluster

    files = images_of(folder)
    if not files:
        raise SystemExit(f"dask_count: {folder} holds no image files")
    cluster = None
    if scheduler:
        client = Client(scheduler)
    else:
        cluster = LocalCluster(n_workers=workers or os.cpu_count(), threads_per_worker=1,
                               dashboard_address=None)
        client = Client(cluster)
    try:
        futures = client.map(measure_one, files, pipeline=str(pipeline), pure=False)
        # gather keeps the order of `files`, whatever order the workers finish in.
        frames = client.gather(futures)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    table = pd.concat(frames, ignore_index=True)
    if "object-id" in table:
        table["object-id"] = table["object-id"].astype("int64")
    # Written beside the target, then renamed, so an interrupted run leaves no half table.
    temp = Path(str(out) + ".part")
    if str(out).endswith(".parquet"):
        table.to_parquet(temp, index=False)
    else:
        table.to_csv(temp, index=False)
    os.replace(temp, out)
    return table


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("pipeline")
    parser.add_argument("-o", "--out", required=True, help="table to write (.csv or .parquet)")
    parser.add_argument("--scheduler", help="address of a running scheduler, e.g. tcp://HOST:8786")
    parser.add_argument("--workers", type=int, help="workers of the local cluster (default: cores)")
    args = parser.parse_args(argv)
    table = run(args.folder, args.pipeline, args.out, args.scheduler, args.workers)
    print(f"{table['file'].nunique()} images, {len(table)} rows -> {args.out}", file=sys.stderr)


if __name__ == "__main__":
    main()
