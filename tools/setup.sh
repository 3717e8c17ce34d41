#!/usr/bin/env bash
# Installs everything Quorvane needs to build, run and test on Debian 12.
# Idempotent: when every package is present it only checks and returns.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git ca-certificates
  libboost1.81-dev libboost-json1.81-dev libboost-url1.81-dev
  libssl-dev openssl libcurl4-openssl-dev zlib1g-dev libzstd-dev nlohmann-json3-dev libsimdjson-dev
  liblua5.4-dev libzip-dev zipcmp zipmerge ziptool libwebp-dev libstb-dev librsvg2-dev
  libimgui-dev libglfw3-dev libgl-dev libepoxy-dev
  xvfb xauth libgl1-mesa-dri mesa-utils
  libspdlog-dev libfmt-dev libhowardhinnant-date-dev tzdata libsecret-1-dev libutf8proc-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-cjk
  dbus-daemon gnome-keyring
  squid dante-server nodejs
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  # The proxies are for the peer tests only: the test program starts its own
  # instances; the packages' system services must not run.
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  if [[ -d /run/systemd/system && " ${missing[*]} " =~ \ (squid|dante-server)\  ]]; then
    $SUDO systemctl disable --now squid danted >/dev/null 2>&1 || true
  fi
fi

# Icon font (Phosphor 2.1 Regular) from the npm registry, kept outside the source tree.
FONT_DIR="${QV_DEPS_DIR:-$ROOT/build/third_party}/phosphor"
FONT="$FONT_DIR/Phosphor.ttf"
if [[ ! -s "$FONT" ]]; then
  command -v npm >/dev/null || { echo "setup: npm is required to fetch the icon font" >&2; exit 1; }
  mkdir -p "$FONT_DIR"
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  (cd "$tmp" && npm pack --silent @phosphor-icons/web@2.1.2 >/dev/null)
  tar -xzf "$tmp"/phosphor-icons-web-2.1.2.tgz -C "$tmp" package/src/regular/Phosphor.ttf
  cp "$tmp/package/src/regular/Phosphor.ttf" "$FONT.part"
  mv "$FONT.part" "$FONT"
  echo "setup: icon font at $FONT"
fi

# The websocket peer of the peer tests (npm `ws`, no dependencies), kept
# beside the icon font.
WS_DIR="${QV_DEPS_DIR:-$ROOT/build/third_party}/node/node_modules/ws"
WS_VERSION=8.18.3
if [[ ! -s "$WS_DIR/package.json" ]] || ! grep -q "\"version\": \"$WS_VERSION\"" "$WS_DIR/package.json"; then
  command -v npm >/dev/null || { echo "setup: npm is required to fetch the websocket peer" >&2; exit 1; }
  tmp_ws="$(mktemp -d)"
  (cd "$tmp_ws" && npm pack --silent "ws@$WS_VERSION" >/dev/null)
  rm -rf "$WS_DIR.part"
  mkdir -p "$WS_DIR.part"
  tar -xzf "$tmp_ws/ws-$WS_VERSION.tgz" -C "$WS_DIR.part" --strip-components=1
  rm -rf "$tmp_ws" "$WS_DIR"
  mv "$WS_DIR.part" "$WS_DIR"
  echo "setup: websocket peer at $WS_DIR"
fi
