#!/usr/bin/env bash
# The Debian package installed with apt into a throwaway Debian 12 system (debootstrap into a
# folder, then chroot), as a new user would: apt brings every dependency from Debian's archive,
# the menu entry and shdctl work for a new user, whose data stays when the package is removed.
#   apt-install.sh PACKAGE.deb
# Needs root (chroot) and Debian's archive through this machine's own apt sources; takes a few
# minutes and about 400 MB of downloads. scripts/package --apt-check runs it.
set -euo pipefail
deb=$(realpath "$1")
[ "$(id -u)" -eq 0 ] || { echo "apt-install.sh: needs root (debootstrap, chroot)" >&2; exit 2; }
command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
fail() { echo "FAIL: $*" >&2; exit 1; }

# The archive this machine installs from (deb822 sources first, then the one-line form).
mirror=$(sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | grep -v security | head -n1)
[ -n "$mirror" ] || mirror=$(awk '$1=="deb" && $3=="bookworm" {print $2; exit}' /etc/apt/sources.list 2>/dev/null)
[ -n "$mirror" ] || fail "no Debian archive in this machine's apt sources"

root=$(mktemp -d /var/tmp/shd-apt.XXXXXX)
chmod 755 "$root" # the system's root folder: every user passes through it
cleanup() {
  mountpoint -q "$root/proc" && umount "$root/proc"
  rm -rf "$root"
}
trap cleanup EXIT
echo "debootstrap bookworm into $root"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.log" 2>&1 || { tail -n 30 "$root.log"; fail debootstrap; }
rm -f "$root.log"
# The machine's own sources (with its security updates) in place of debootstrap's one line.
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  cp /etc/apt/sources.list.d/debian.sources "$root/etc/apt/sources.list.d/"
  rm -f "$root/etc/apt/sources.list"
fi
mount -t proc proc "$root/proc"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }

cp "$deb" "$root/tmp/"
chmod 644 "$root/tmp/$(basename "$deb")"
in_root apt-get update -qq
echo "apt install $(basename "$deb")"
in_root apt-get install -y -qq "/tmp/$(basename "$deb")" >"$root/tmp/apt.log" 2>&1 || { tail -n 30 "$root/tmp/apt.log"; fail "apt install"; }
in_root dpkg-query -W -f='${Status}\n' shd | grep -q 'install ok installed' || fail "shd is not installed"
if in_root dpkg-query -W -f='${Package}\n' | grep -- '-dev$'; then fail "installing shd brought development packages"; fi
grep -qx 'Name=送货单管理系统' "$root/usr/share/applications/shd.desktop" || fail "no menu entry 送货单管理系统"

# A new user, started as the menu entry starts the program, then with shdctl.
in_root useradd -m clerk
as_clerk() { chroot --userspec=clerk:clerk "$root" env -i HOME=/home/clerk PATH=/usr/bin:/bin LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen "$@"; }
data="$root/home/clerk/.local/share/shd/shd"
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/shd.desktop")
# exec all the way down (subshell, chroot, env): $! is the program's own process.
(exec chroot --userspec=clerk:clerk "$root" env -i HOME=/home/clerk PATH=/usr/bin:/bin LC_ALL=C.UTF-8 \
  QT_QPA_PLATFORM=offscreen "$exec_line") >"$root/tmp/shd.log" 2>&1 &
pid=$!
for _ in $(seq 1 150); do
  [ -f "$data/Delivery.pmc" ] && [ -f "$data/帮助.htm" ] && break
  sleep 0.2
done
sleep 1
kill -KILL "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
[ -f "$data/Delivery.pmc" ] || { cat "$root/tmp/shd.log"; fail "the menu entry's program made no home in the user's data folder"; }
printf '客户编号,客户名称\nC1,甲公司\n' >"$root/tmp/customers.csv"
printf '产品代码,产品名称,单位\nP1,钉子,箱\n' >"$root/tmp/products.csv"
as_clerk shdctl import customers /tmp/customers.csv
as_clerk shdctl import products /tmp/products.csv
no=$(as_clerk shdctl note add --customer C1 --line P1:3:2.5 | cut -d' ' -f1)
as_clerk shdctl note show "$no" | grep -q '合计: 7.50' || fail "note $no"
as_clerk shdctl note print "$no" --pdf /home/clerk/note.pdf >/dev/null || fail "note print"
[ -s "$root/home/clerk/note.pdf" ] || fail "no PDF printed"
as_clerk shdctl check | grep -qx ok || fail "shdctl check"
[ -s "$root/usr/share/man/man1/shdctl.1.gz" ] || fail "no manual page"

# Removing the package leaves the user's data.
in_root dpkg -r shd >/dev/null
[ ! -e "$root/usr/bin/shd" ] || fail "dpkg -r left /usr/bin/shd"
[ -f "$data/Delivery.pmc" ] || fail "dpkg -r took the user's database"
echo "apt install, start, note $no, dpkg -r: user data kept"
echo "1 passed, 0 failed"
