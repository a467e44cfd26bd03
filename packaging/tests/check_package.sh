#!/usr/bin/env bash
# check_package.sh deb|config BUILD_DIR CMAKE_BIN_DIR VERSION
#   deb:    cpack -G DEB; the control fields, the file list, lintian's errors
#   config: cmake --install into a prefix; a project of its own builds and
#           runs a model through find_package(Tesk), with no teskc on the PATH
#   start:  the desktop's start script finds the model of an interface or view
set -euo pipefail
what=$1 build=$2 cmake_bin=$3 version=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

case "$what" in
deb)
  "$cmake_bin/cpack" -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack"; }
  arch=$(dpkg --print-architecture)
  deb="$work/tesk_${version}_${arch}.deb"
  [ -f "$deb" ] || { ls "$work"; fail "no $deb"; }

  field() { dpkg-deb -f "$deb" "$1"; }
  [ "$(field Package)" = tesk ] || fail "Package: $(field Package)"
  [ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
  [ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
  [ "$(field Section)" = science ] || fail "Section: $(field Section)"
  depends=$(field Depends)
  # found by dpkg-shlibdeps, and the run-time needs it cannot see
  for d in libc6 libqt6widgets6 libqt6printsupport6 libgif7 libsodium23 libxml2 libzip4 \
           qt6-qpa-plugins fonts-dejavu-core xdg-utils gcc g++ libc6-dev; do
    sed 's/, /\n/g; s/ ([^)]*)//g' <<<"$depends" | grep -qxF "$d" || fail "Depends lacks $d: $depends"
  done

  dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' | sort >"$work/files"
  for f in /usr/bin/teskvora /usr/bin/teskc /usr/bin/teskrun \
           /usr/bin/tesk-sweep-parallel /usr/bin/tesk-sweep-slurm \
           /usr/lib/tesk/libpanelkit.so /usr/lib/tesk/libosport.so /usr/lib/tesk/libstepio.so \
           /usr/lib/tesk/libcelltool.so /usr/lib/tesk/libteskrt.a /usr/lib/tesk/teskvora-start \
           /usr/lib/tesk/libteskfmu.so /usr/share/doc/tesk/fmu.md \
           /usr/lib/tesk/models/trial1.mdl /usr/lib/tesk/models/trial1.idf \
           /usr/lib/tesk/models/epidemic.mdl /usr/lib/tesk/models/trial1_land.sdf \
           /usr/share/tesk/models /usr/include/tesk/tesk_model.h \
           /usr/lib/cmake/Tesk/TeskConfig.cmake /usr/lib/cmake/Tesk/TeskConfigVersion.cmake \
           /usr/lib/cmake/Tesk/TeskModel.cmake \
           /usr/lib/python3/dist-packages/tesk/__init__.py /usr/lib/python3/dist-packages/tesk/_paths.py \
           /usr/share/doc/tesk/copyright /usr/share/doc/tesk/changelog.gz \
           /usr/share/doc/tesk/vora/vorafront.htm /usr/share/doc/tesk/sweeps.md \
           /usr/share/doc/tesk/models/language.md /usr/share/doc/tesk/models/tutorial.md \
           /usr/share/doc/tesk/examples/trial1.tesk /usr/share/doc/tesk/examples/epidemic.tesk \
           /usr/share/man/man1/teskvora.1.gz /usr/share/man/man1/teskc.1.gz \
           /usr/share/man/man1/teskrun.1.gz \
           /usr/share/applications/teskvora.desktop /usr/share/applications/teskvora-hlpmacro.desktop \
           /usr/share/mime/packages/tesk.xml /usr/share/metainfo/org.tesk.teskvora.metainfo.xml \
           /usr/share/icons/hicolor/scalable/apps/teskvora.svg \
           /usr/share/icons/hicolor/48x48/apps/teskvora.png; do
    grep -qxF "$f" "$work/files" || fail "the package lacks $f"
  done
  # nothing of the build tree or another prefix, no machine code under share
  if grep -vE '^/usr(/|$)' "$work/files" | grep -v '^/$' | grep -q .; then
    fail "files outside /usr: $(grep -vE '^/usr(/|$)' "$work/files" | head -3)"
  fi
  grep -q '^/usr/local' "$work/files" && fail "files under /usr/local"
  grep -qE '^/usr/lib/python3/dist-packages/tesk/_tesk\..*\.so$' "$work/files" ||
    fail "the package lacks the Python extension"

  mkdir "$work/root"
  dpkg-deb -x "$deb" "$work/root"
  [ "$(readlink "$work/root/usr/share/tesk/models")" = ../../lib/tesk/models ] ||
    fail "share/tesk/models is not a link to the models"
  grep -qx 'Exec="/usr/lib/tesk/teskvora-start" %f' "$work/root/usr/share/applications/teskvora.desktop" ||
    fail "teskvora.desktop: $(grep Exec "$work/root/usr/share/applications/teskvora.desktop")"
  grep -qx 'Exec="/usr/bin/teskvora" --hlpmacro %u' "$work/root/usr/share/applications/teskvora-hlpmacro.desktop" ||
    fail "teskvora-hlpmacro.desktop: $(grep Exec "$work/root/usr/share/applications/teskvora-hlpmacro.desktop")"
  if grep -rlI -- "$build" "$work/root/usr/share" "$work/root/usr/lib/cmake" >"$work/leaks"; then
    fail "files naming the build folder: $(head -3 "$work/leaks")"
  fi

  if command -v lintian >/dev/null; then
    lintian --fail-on error --tag-display-limit 0 --allow-root "$deb" >"$work/lintian.txt" 2>&1 ||
      { cat "$work/lintian.txt"; fail "lintian reports errors"; }
    cat "$work/lintian.txt"
  fi
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.tesk.teskvora.metainfo.xml" ||
      fail "appstreamcli validate"
  fi
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$work/root/usr/share/applications/"*.desktop || fail "desktop-file-validate"
  fi
  echo "package ok: $(wc -l <"$work/files") entries"
  ;;

config)
  prefix="$work/prefix"
  "$cmake_bin/cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "cmake --install"; }
  mkdir "$work/proj"
  cat >"$work/proj/decay.tesk" <<'TESK'
timedomain t = 0 to 2 step 0.5 sample 0.5 method euler;
input real k = 0.5;
real X(t);
X	= INTEG(-k * X, 8);
TESK
  cat >"$work/proj/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(decay C)
find_package(Tesk REQUIRED)
tesk_add_model(decay decay.tesk)
if(NOT TARGET Tesk::runtime)
  message(FATAL_ERROR "no Tesk::runtime")
endif()
CMAKE
  # teskc must come from beside the config, so the PATH holds only the
  # system's folders.
  env PATH=/usr/bin:/bin "$cmake_bin/cmake" -S "$work/proj" -B "$work/proj/build" \
      -DCMAKE_PREFIX_PATH="$prefix" >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; fail "find_package(Tesk)"; }
  env PATH=/usr/bin:/bin "$cmake_bin/cmake" --build "$work/proj/build" >"$work/build.log" 2>&1 ||
    { cat "$work/build.log"; fail "building the model"; }
  [ -f "$work/proj/build/decay.mdl" ] || fail "no decay.mdl"
  "$prefix/bin/teskrun" "$work/proj/build/decay.mdl" --csv - main.X \
    >"$work/run.csv" 2>&1 || { cat "$work/run.csv"; fail "teskrun on the model"; }
  grep -q '^time' "$work/run.csv" || { cat "$work/run.csv"; fail "no CSV"; }
  # The installed runner opens an FMU through the installed adapter.
  XDG_CACHE_HOME="$work/cache" "$prefix/bin/teskrun" "$build/testfmus/decay.fmu" --list \
    >"$work/fmu.txt" 2>&1 || { cat "$work/fmu.txt"; fail "teskrun on an FMU"; }
  cat "$work/run.csv"
  # The installed Python package runs the same model through the installed
  # teskrun and libraries.
  if [ -x /usr/bin/python3 ] && /usr/bin/python3 -c 'import pandas' 2>/dev/null; then
    env PATH=/usr/bin:/bin PYTHONPATH="$prefix/lib/python3/dist-packages" /usr/bin/python3 -c '
import sys, tesk
m = tesk.load(sys.argv[1])
frame = m.run(return_columns=["main.X"])
assert frame.index.name == "time" and frame["main.X"].iloc[0] == 8, frame
print(frame)' "$work/proj/build/decay.mdl" || fail "the installed Python package"
  fi
  echo "config ok"
  ;;
start)
  # The desktop's start script opens an interface or a view with its model.
  # A recorder stands in for the viewer and writes the arguments it got.
  mkdir -p "$work/prefix/bin" "$work/prefix/lib/tesk" "$work/one" "$work/two"
  cp "$(dirname "$0")/../../viewer/shell/desktop/teskvora-start" "$work/prefix/lib/tesk/"
  printf '#!/bin/sh\nprintf "%%s|" "$@" > "%s"\n' "$work/args" >"$work/prefix/bin/teskvora"
  chmod +x "$work/prefix/bin/teskvora" "$work/prefix/lib/tesk/teskvora-start"
  touch "$work/one/trial1.mdl" "$work/one/trial1.idf" "$work/one/trial1_Costs.vdf" \
        "$work/one/other.idf" "$work/two/a.mdl" "$work/two/b.mdl" "$work/two/c.idf"
  while IFS='>' read -r given expected; do
    rm -f "$work/args"
    "$work/prefix/lib/tesk/teskvora-start" $given
    got=$(cat "$work/args")
    [ "$got" = "$expected" ] || fail "start $given: got '$got', expected '$expected'"
  done <<CASES
$work/one/trial1.idf>$work/one/trial1.mdl|-view|$work/one/trial1.idf|
$work/one/trial1_Costs.vdf>$work/one/trial1.mdl|-view|$work/one/trial1_Costs.vdf|
$work/one/other.idf>$work/one/trial1.mdl|-view|$work/one/other.idf|
$work/two/c.idf>-view|$work/two/c.idf|
$work/two/a.mdl>$work/two/a.mdl|
$work/two/a.mdl -view $work/two/c.idf>$work/two/a.mdl|-view|$work/two/c.idf|
CASES
  echo "start ok"
  ;;
*)
  fail "unknown check $what"
  ;;
esac
