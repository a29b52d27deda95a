#!/usr/bin/env bash
# Builds the Debian packages (scripts/make-debs.sh), installs them on this
# machine with apt-get, runs the installed zem_rot on the sample picture,
# builds a C and a C++ consumer against the installed development package,
# and removes every package that the install added, on failure too. Where
# lintian is installed, the packages must pass it without an error.
#
# Needs root and apt-get; anywhere else it exits 77, which CTest reports as
# skipped. It also skips when one of the packages is installed already, so
# as never to remove a copy it did not install.
set -euo pipefail
source_dir=$(cd "$1" && pwd)
packages=(zem-rot libzem-rotate0 libzem-rotate-dev)

skip() { echo "skipped: $*"; exit 77; }
[[ $(id -u) -eq 0 ]] || skip "installing Debian packages needs root"
command -v apt-get > /dev/null || skip "no apt-get on this machine"

# One run at a time on a machine: two would install and remove the same
# packages under each other.
exec 9> /tmp/zem_rot-debian-packages.lock
flock -w 900 9 || { echo "another run of this test holds /tmp/zem_rot-debian-packages.lock"; exit 1; }

# Known to dpkg in any state but "not installed".
present() { [[ $(dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2> /dev/null) =~ ^.[^n] ]]; }
for package in "${packages[@]}"; do
  present "$package" &&
    skip "$package is installed on this machine already; remove it (apt-get purge ${packages[*]}) to run this test"
done

work=$(mktemp -d)
before="$work/packages-before"
installed_now() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 ~ /^.i/ {print $2}' | sort; }
installed_now > "$before"
# Runs a command with its output in a log, shown only when it fails.
quietly() {
  "$@" > "$work/log" 2>&1 || { cat "$work/log"; echo "failed: $*"; exit 1; }
}
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=300 "$@"; }
# Purges the three packages in whatever state a failed install left them,
# then whatever dependency the install brought in that nothing needs any
# more (packages that others install meanwhile are left alone), then removes
# the work folder.
remove_added() {
  local known=() package
  for package in "${packages[@]}"; do
    present "$package" && known+=("$package")
  done
  if [[ ${#known[@]} -gt 0 ]]; then
    echo "== removing ${known[*]}"
    apt_get purge "${known[@]}" > "$work/purge.log" 2>&1 || { cat "$work/purge.log"; echo "could not remove ${known[*]}"; }
  fi
  local brought
  brought=$(comm -12 <(installed_now | comm -13 "$before" -) \
                     <(apt-get -s autoremove 2> /dev/null | awk '$1 == "Remv" {print $2}' | sort))
  if [[ -n "$brought" ]]; then
    echo "== removing the dependencies that the install brought:" $brought
    apt_get purge $brought > "$work/purge.log" 2>&1 || { cat "$work/purge.log"; echo "could not remove $brought"; }
  fi
  rm -rf "$work"
}
trap remove_added EXIT
trap 'exit 1' INT TERM HUP

echo "== building the packages"
bash "$source_dir/scripts/make-debs.sh" "$work/build" > /dev/null
cd "$work/build/packages"
for package in "${packages[@]}"; do
  compgen -G "${package}_*.deb" > /dev/null || { echo "make-debs.sh made no $package package"; exit 1; }
done
# Listings are read whole before they are searched: grep -q stops at the
# first match, and the listing dpkg-deb is still writing then dies of
# SIGPIPE, which pipefail would count as a failure.
grep -q 'libzem-rotate0 (= ' <<< "$(dpkg-deb -f zem-rot_*.deb Depends)" ||
  { echo "zem-rot does not depend on the engine package"; exit 1; }
grep -q 'libfreeimage3' <<< "$(dpkg-deb -f libzem-rotate0_*.deb Depends)" ||
  { echo "the engine package lacks its FreeImage dependency"; exit 1; }
# The files are looked for in the packages rather than on the machine, which
# may be set to leave manual pages and documentation out.
holds() {
  local listing
  listing=$(dpkg-deb -c "$1"_*.deb)
  grep -q " \./$2\$" <<< "$listing" || { echo "$1 lacks $2"; exit 1; }
}
holds zem-rot usr/share/man/man1/zem_rot.1.gz
holds libzem-rotate-dev usr/share/man/man3/zem_rotate.3.gz
holds libzem-rotate-dev usr/include/zem_rotate.h
holds libzem-rotate-dev usr/lib/.*/pkgconfig/zem_rotate.pc
holds libzem-rotate-dev usr/lib/.*/cmake/ZemRotate/ZemRotateConfig.cmake
for package in "${packages[@]}"; do
  holds "$package" "usr/share/doc/$package/copyright"
  holds "$package" "usr/share/doc/$package/changelog.Debian.gz"
done
if command -v lintian > /dev/null; then
  echo "== lintian"
  quietly lintian --fail-on error ./*.deb
fi

echo "== installing"
quietly apt_get install --no-install-recommends ./*.deb

echo "== the installed program"
if readelf -d /usr/bin/zem_rot | grep -E 'R(UN)?PATH'; then
  echo "/usr/bin/zem_rot carries a RUNPATH"; exit 1
fi
mkdir "$work/run"
(cd "$work/run" && /usr/bin/zem_rot "$source_dir/samples/testcard.png" 30)
[[ -s "$work/run/rotated.tif" ]] || { echo "the installed zem_rot wrote no rotated.tif"; exit 1; }

echo "== consumers of the installed development package"
# Only what the packages put under /usr is to be found.
unset CMAKE_PREFIX_PATH PKG_CONFIG_PATH LD_LIBRARY_PATH
for language in C CXX; do
  quietly cmake -S "$source_dir/tests/packaging/consumer" -B "$work/cmake-consumer-$language" -DCONSUMER_LANGUAGE=$language
  quietly cmake --build "$work/cmake-consumer-$language"
  "$work/cmake-consumer-$language/consumer"
done
cc "$source_dir/tests/packaging/consumer/consumer.c" $(pkg-config --cflags --libs zem_rotate) -o "$work/pc-c"
"$work/pc-c"
c++ -x c++ "$source_dir/tests/packaging/consumer/consumer.c" -x none $(pkg-config --cflags --libs zem_rotate) -o "$work/pc-cxx"
"$work/pc-cxx"
echo "the packages install, work and are removed"
