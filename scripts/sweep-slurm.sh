#!/usr/bin/env bash
# A sweep as a Slurm job array: one array task per share of the runs.
#   sbatch --array=1-64 scripts/sweep-slurm.sh MODEL.mdl PLAN DIR
# Each task runs `teskrun --shard K/N` with K its SLURM_ARRAY_TASK_ID and N
# the array's task count, on the cores Slurm gave it (--cpus-per-task,
# default 1). Once every task has ended, merge the results:
#   sbatch --dependency=afterok:JOBID --wrap "teskrun --merge DIR"
# or run `teskrun --merge DIR` by hand. The model, the plan and DIR must be
# on a folder every node sees. TESKRUN names teskrun (default: on the PATH).
#SBATCH --job-name=tesk-sweep
#SBATCH --output=tesk-sweep-%A_%a.log
set -euo pipefail
if [ $# -ne 3 ] || [ -z "${SLURM_ARRAY_TASK_ID:-}" ]; then
  sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
model=$1 plan=$2 out=$3
teskrun=${TESKRUN:-teskrun}
# The share: this task's place among the array's tasks (the array may
# start at 0 or 1).
first=${SLURM_ARRAY_TASK_MIN:-1}
count=${SLURM_ARRAY_TASK_COUNT:-$(( ${SLURM_ARRAY_TASK_MAX:-$SLURM_ARRAY_TASK_ID} - first + 1 ))}
shard=$(( SLURM_ARRAY_TASK_ID - first + 1 ))
mkdir -p "$out"
exec "$teskrun" "$model" --sweep "$plan" --out "$out" --shard "$shard/$count" --jobs "${SLURM_CPUS_PER_TASK:-1}"
