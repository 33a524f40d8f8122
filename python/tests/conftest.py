import os
import subprocess
import sys
from pathlib import Path

import pytest

SOURCE = Path(os.environ.get("ORVEL_SOURCE_DIR", Path(__file__).resolve().parents[2]))
CLI = os.environ.get("ORVEL_CLI", str(SOURCE / "build" / "orvel-cli"))


@pytest.fixture
def cli():
    """Runs orvel-cli; returns the completed process (output as text)."""

    def run(*args, check=True):
        done = subprocess.run([CLI, *map(str, args)], capture_output=True, text=True)
        if check:
            assert done.returncode == 0, done.stderr
        return done

    return run


@pytest.fixture
def samples():
    return SOURCE / "samples"


@pytest.fixture
def source():
    return SOURCE
