#!/usr/bin/env bash
# Installs the Debian packages that building and testing zem_rot need, and
# only those that are missing. As root it installs them with apt-get; as
# another user it names the missing packages and the command to install them.
set -euo pipefail

# dpkg-dev (dpkg-shlibdeps) and file are what CPack needs to make the Debian
# packages with their dependencies.
# libtiff-tools, libvips-tools and python3-pil are the other readers that the
# tests open every TIFF the program writes with.
packages=(cmake make g++ libfreeimage-dev libtiff-dev libgtest-dev libbenchmark-dev pkg-config man-db
          dpkg-dev file libtiff-tools libvips-tools python3-pil)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

if [[ $(id -u) -eq 0 ]]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "setup: missing Debian packages: ${missing[*]}" >&2
  echo "setup: install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
