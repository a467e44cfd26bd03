#!/usr/bin/env bash
# A sweep as a Slurm job array: one array task per share of the runs.
#   sbatch --array=1-64 scripts/sweep-slurm.sh MODEL.mdl PLAN DIR
# Each task runs `teskrun --shard K/N` with K its place in the array and N
# the array's task count, on the cores Slurm gave it (--cpus-per-task,
# default 1). Once every task has ended, merge the results:
#   sbatch --dependency=afterok:JOBID --wrap "teskrun MODEL.mdl --merge DIR"
# or run `teskrun MODEL.mdl --merge DIR` by hand. The model, the plan and DIR must be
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
# The share: this task's place among the array's tasks. The array may start
# at 0 or 1 and step (--array=1-7:2 runs tasks 1, 3, 5 and 7: shares 1 to 4
# of 4), so the place is counted in steps from the first task.
first=${SLURM_ARRAY_TASK_MIN:-1}
step=${SLURM_ARRAY_TASK_STEP:-1}
last=${SLURM_ARRAY_TASK_MAX:-$SLURM_ARRAY_TASK_ID}
count=${SLURM_ARRAY_TASK_COUNT:-$(( (last - first) / step + 1 ))}
offset=$(( SLURM_ARRAY_TASK_ID - first ))
shard=$(( offset / step + 1 ))
if [ "$step" -lt 1 ] || [ "$offset" -lt 0 ] || [ $(( offset % step )) -ne 0 ] || [ "$shard" -gt "$count" ] ||
   { [ -n "${SLURM_ARRAY_TASK_MAX:-}" ] && [ "$count" -ne $(( (last - first) / step + 1 )) ]; }; then
  echo "sweep-slurm.sh: array task $SLURM_ARRAY_TASK_ID is not one of $count tasks from $first to $last in steps" \
    "of $step; give the array as FIRST-LAST or FIRST-LAST:STEP" >&2
  exit 2
fi
mkdir -p "$out"
exec "$teskrun" "$model" --sweep "$plan" --out "$out" --shard "$shard/$count" --jobs "${SLURM_CPUS_PER_TASK:-1}"
