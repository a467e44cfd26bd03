#!/usr/bin/env bash
# Runs a sweep in SHARDS shares through GNU parallel, then merges them.
#   scripts/sweep-parallel.sh MODEL.mdl PLAN DIR SHARDS [parallel options...]
# Every share is one `teskrun --shard K/SHARDS --jobs 1`; GNU parallel runs as
# many at once as its options say (default: one per core here). To spread
# them over other machines give their hosts, for example
#   scripts/sweep-parallel.sh /shared/trial1.mdl /shared/mc.plan /shared/out 64 \
#       --sshlogin 16/node1,16/node2 --sshlogin :
# (":" is this machine). The model, the plan and DIR must then have the same
# paths on every host (a shared folder), and teskrun must be found there:
# TESKRUN names it (default: teskrun on the PATH).
set -euo pipefail
if [ $# -lt 4 ]; then
  sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
model=$1 plan=$2 out=$3 shards=$4
shift 4
teskrun=${TESKRUN:-teskrun}
mkdir -p "$out"
parallel --will-cite --halt soon,fail=1 "$@" \
  "$teskrun" "$model" --sweep "$plan" --out "$out" --jobs 1 --shard "{}/$shards" \
  ::: $(seq 1 "$shards")
"$teskrun" "$model" --merge "$out"
