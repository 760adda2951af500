#!/usr/bin/env bash
# The Debian package, unpacked into a temporary root (dpkg -x) as a new user would get it:
# its files, its dependencies, and the installed programs at work in that user's data folder.
#   unpacked-install.sh BUILD_DIR
# Packs the build folder's programs with cpack first (nothing is compiled).
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/shd-package.XXXXXX)
pid=""
trap '[ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/pkg/shd_*.deb)
root="$work/root"
dpkg -x "$deb" "$root"

# What the package holds.
for f in usr/bin/shd usr/bin/shdctl usr/share/applications/shd.desktop usr/share/icons/hicolor/scalable/apps/shd.svg \
         usr/share/icons/hicolor/128x128/apps/shd.png usr/share/man/man1/shdctl.1.gz usr/share/doc/shd/帮助.htm \
         usr/share/shd/report/delivery_a4.rmf usr/share/shd/web/ywgl.htm; do
  [ -e "$root/$f" ] || fail "the package lacks /$f"
done
# The desktop program's windows' module, in the library folder's shd/ (the program looks for it
# there, relative to its own folder).
[ -n "$(find "$root/usr/lib" -path '*/shd/libshd_windows.so')" ] || fail "the package lacks the windows' module libshd_windows.so"
desktop="$root/usr/share/applications/shd.desktop"
grep -qx 'Name=送货单管理系统' "$desktop" || fail "the menu entry is not named 送货单管理系统"
grep -qx 'Icon=shd' "$desktop" || fail "the menu entry has no icon"
zcat "$root/usr/share/man/man1/shdctl.1.gz" | grep -q '^\.SS note' || fail "the manual page lacks the note command"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for p in libqt6core6 libqt6sql6-sqlite libsodium23 qt6-qpa-plugins; do
  grep -q "\b$p\b" <<<"$depends" || fail "Depends lacks $p"
done
if grep -qE -- '-dev\b' <<<"$depends"; then fail "Depends names a development package"; fi

# The installed shdctl, for a user with no home folder of the program yet: the database lands in
# the user's data folder.
user="$work/user"
mkdir -p "$user"
run() { env -u SHD_HOME -u SHD_DATABASE -u XDG_DATA_HOME HOME="$user" QT_QPA_PLATFORM=offscreen "$@"; }
data="$user/.local/share/shd/shd"
run "$root/usr/bin/shdctl" init
[ -f "$data/Delivery.pmc" ] || fail "shdctl init did not create $data/Delivery.pmc"
printf '客户编号,客户名称\nC1,甲公司\n' >"$work/customers.csv"
printf '产品代码,产品名称,单位\nP1,钉子,箱\n' >"$work/products.csv"
run "$root/usr/bin/shdctl" import customers "$work/customers.csv"
run "$root/usr/bin/shdctl" import products "$work/products.csv"
added=$(run "$root/usr/bin/shdctl" note add --customer C1 --line P1:3:2.5)
no=${added%% *}
[ -n "$no" ] || fail "note add printed no number"
run "$root/usr/bin/shdctl" note show "$no" | grep -q '合计: 7.50' || fail "note $no does not show its total 7.50"
run "$root/usr/bin/shdctl" check | grep -qx ok || fail "shdctl check"
# A command that lays out pages (the program that has the report engine, beside shdctl).
run "$root/usr/bin/shdctl" note print "$no" --pdf "$work/note.pdf" >/dev/null || fail "note print"
[ -s "$work/note.pdf" ] || fail "note print wrote no PDF"

# The menu entry's command, for another new user: the program starts with its home in that
# user's data folder (it creates the database there, then waits for the sign-in).
other="$work/other"
mkdir -p "$other"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ "$exec_line" = shd ] || fail "unexpected Exec line: $exec_line"
# env runs the program in its own place: $! is the program's process.
env -u SHD_HOME -u SHD_DATABASE -u XDG_DATA_HOME HOME="$other" QT_QPA_PLATFORM=offscreen PATH="$root/usr/bin:$PATH" \
  "$exec_line" >"$work/shd.log" 2>&1 &
pid=$!
for _ in $(seq 1 100); do
  [ -f "$other/.local/share/shd/shd/Delivery.pmc" ] && [ -d "$other/.local/share/shd/shd/report" ] && break
  sleep 0.1
done
kill -KILL "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=""
[ -f "$other/.local/share/shd/shd/Delivery.pmc" ] || { cat "$work/shd.log"; fail "shd from the menu entry made no home in the user's data folder"; }
echo "1 passed, 0 failed"
