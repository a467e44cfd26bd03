#!/bin/sh
# Builds and runs one generated model (a chain of stocks fed by auxiliaries,
# all in double precision) with TESK and with the SDEverywhere compiler,
# which turns Vensim-format text into C, at 1,000 and 10,000 equations, and
# prints the build times (text to a runnable model) and the run times of
# both, with their ratios. Not part of the build or the tests.
#
#   bench/peer/peer_bench.sh [BUILD_DIR]      (default: ./build)
#
# The peer, @sdeverywhere/cli at a fixed version (SDE_VERSION), is
# installed with npm into a folder of the benchmark's own
# ($PEER_DIR, default ~/.cache/tesk/peer-bench), never globally. npm checks
# the package's integrity against the registry; nothing it installs is run
# outside that folder. Needs npm, node, python3 and a C compiler.
set -eu

build_dir=$(cd "${1:-build}" && pwd)
teskc="$build_dir/bin/teskc"
teskrun="$build_dir/bin/teskrun"
sde_version="${SDE_VERSION:-0.7.49}"
peer_dir="${PEER_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/tesk/peer-bench}"
sizes="${SIZES:-1000 10000}"

for tool in "$teskc" "$teskrun"; do
  [ -x "$tool" ] || { echo "peer_bench: no $tool; build TESK first" >&2; exit 1; }
done
command -v npm >/dev/null || { echo "peer_bench: npm is not installed" >&2; exit 1; }

sde="$peer_dir/node_modules/.bin/sde"
if [ ! -x "$sde" ]; then
  mkdir -p "$peer_dir"
  echo "installing @sdeverywhere/cli@$sde_version into $peer_dir ..."
  [ -f "$peer_dir/package.json" ] || echo '{"private": true}' > "$peer_dir/package.json"
  npm install --prefix "$peer_dir" --no-audit --no-fund --save-exact "@sdeverywhere/cli@$sde_version" >/dev/null
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/peer_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
since() { python3 -c "import sys; print('%.2f' % (float(sys.argv[2]) - float(sys.argv[1])))" "$1" "$(now)"; }
ratio() { python3 -c "import sys; print('%.2f' % (float(sys.argv[1]) / float(sys.argv[2])))" "$1" "$2"; }

# The same model in both languages: n / 2 stocks x_i = INTEG(a_i - k x_i, 1)
# and n / 2 auxiliaries a_i = k x_(i-1) + c, t = 0 ... 100, step 0.01,
# a stored value every 1.
generate() {
  python3 - "$1" "$2" "$3" <<'PY'
import sys
n, tesk, vensim = int(sys.argv[1]), sys.argv[2], sys.argv[3]
t = ["timedomain t = 0 to 100 step 0.01 sample 1;", "input double k = 0.1;", "input double c = 2;"]
v = ["{UTF-8}", "k = 0.1 ~~|", "c = 2 ~~|"]
for i in range(n // 2):
    src = "x%d" % (i - 1) if i else "c"
    t += ["double a%d(t);" % i, "a%d = k * %s + c;" % (i, src),
          "double x%d(t);" % i, "x%d = INTEG(a%d - k * x%d, 1);" % (i, i, i)]
    v += ["a%d = k * %s + c ~~|" % (i, src), "x%d = INTEG(a%d - k * x%d, 1) ~~|" % (i, i, i)]
v += ["INITIAL TIME = 0 ~~|", "FINAL TIME = 100 ~~|", "TIME STEP = 0.01 ~~|", "SAVEPER = 1 ~~|"]
open(tesk, "w").write("\n".join(t) + "\n")
open(vensim, "w").write("\n".join(v) + "\n")
PY
}

for n in $sizes; do
  dir="$work/$n"
  mkdir -p "$dir"
  generate "$n" "$dir/chain.tesk" "$dir/chain.mdl.txt"
  mkdir -p "$dir/sde" && mv "$dir/chain.mdl.txt" "$dir/sde/chain.mdl"

  t0=$(now); "$teskc" --no-cache "$dir/chain.tesk" -o "$dir/chain_tesk.mdl"; tesk_build=$(since "$t0")
  t0=$(now); "$teskrun" "$dir/chain_tesk.mdl" --no-options --csv "$dir/tesk.csv" >/dev/null; tesk_run=$(since "$t0")

  t0=$(now); (cd "$dir/sde" && "$sde" build --genformat c chain.mdl >/dev/null); sde_build=$(since "$t0")
  t0=$(now); (cd "$dir/sde" && "$sde" exec chain.mdl >/dev/null); sde_run=$(since "$t0")

  echo "$n equations: build TESK $tesk_build s, peer $sde_build s, ratio $(ratio "$tesk_build" "$sde_build");" \
       "run TESK $tesk_run s, peer $sde_run s, ratio $(ratio "$tesk_run" "$sde_run")"
done
