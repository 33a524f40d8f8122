#!/usr/bin/env bash
# One `orvel-cli run` per Slurm array task over its slice of a folder; join the parts after.
#   sbatch --array=0-9 --cpus-per-task=8 examples/slurm_array.sh images/ steps.txt parts/
#   examples/slurm_array.sh --join parts/ table.csv
#SBATCH --job-name=orvel-batch
set -euo pipefail

if [ "${1:-}" = --join ]; then
    parts=("$2"/part-*.csv)
    # Tasks in number order, so the table keeps the folder's order.
    mapfile -t parts < <(printf '%s\n' "${parts[@]}" | sort -t- -k2 -n)
    { head -n 1 "${parts[0]}"; for f in "${parts[@]}"; do tail -n +2 "$f"; done; } > "$3.part"
    mv "$3.part" "$3"
    exit 0
fi

folder=$1 pipeline=$2 out=$3
mkdir -p "$out"
shopt -s nullglob nocaseglob
files=("$folder"/*.tif "$folder"/*.tiff "$folder"/*.bmp "$folder"/*.rle "$folder"/*.dib)
mapfile -t files < <(printf '%s\n' "${files[@]}" | sort)
tasks=${SLURM_ARRAY_TASK_COUNT:-1} task=${SLURM_ARRAY_TASK_ID:-0}
n=$(( (${#files[@]} + tasks - 1) / tasks ))
slice=("${files[@]:$((task * n)):n}")
[ ${#slice[@]} -eq 0 ] && exit 0
orvel-cli run "$pipeline" "${slice[@]}" -j "${SLURM_CPUS_PER_TASK:-0}" --quiet \
    --csv "$out/part-$task.csv"
