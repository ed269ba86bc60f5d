#!/usr/bin/env bash
# Installs what building and testing Norva needs on Debian; quick when it is all there.
# Recommended packages are installed too: the test hosts were verified with them.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev nlohmann-json3-dev libbrotli-dev libspng-dev
  libgtest-dev brotli libx11-dev libsqlite3-dev libxss-dev
)
if [[ "${NORVA_TEST_DEPS:-0}" == 1 ]]; then
  APT_PACKAGES+=(
    xvfb openbox xdotool x11-utils imagemagick chromium dbus dbus-x11
    xfce4-panel tint2 webkit2gtk-driver clang libclang-rt-14-dev sqlite3
    python3-gi gir1.2-gtk-3.0 fuse3 appstream desktop-file-utils xcompmgr faketime syncthing
  )
fi
if [[ -n "${NORVA_EXTRA_APT:-}" ]]; then
  read -r -a extra <<<"$NORVA_EXTRA_APT"
  APT_PACKAGES+=("${extra[@]}")
fi

missing=()
for p in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing Debian packages: ${missing[*]}"
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

# npm ci only when the lock file changed since the last install.
stamp=node_modules/.norva-lock-stamp
if [[ ! -f $stamp ]] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi
