#!/usr/bin/env bash
# The debugging server against a client this project did not write: GDB with its own Z80
# target (tools/gdb_z80.sh builds it from Debian's source package). GDB reads the
# server's target description and drives zilvart-run --gdb through a break, steps forward
# and back, a step over a call, a watchpoint, memory read and written, and the
# debugger's own conditional breakpoint through "monitor". Skips (77) without that GDB.
#
#   client_test.sh ZILVART_RUN GDB ROM_SYMBOLS ROM_LISTING
set -uo pipefail
run=${1:?zilvart-run} gdb=${2:?gdb} symbols=${3:?symbols} listing=${4:?listing}
if [ ! -x "$gdb" ]; then
  echo "SKIPPED: no GDB with the Z80 target at $gdb (make gdb-client builds it)"
  exit 77
fi
work=$(mktemp -d)
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Addresses from the ROM's own label file and listing.
label() { sed -n "s/^$1:[[:space:]]*equ \\\$\\([0-9a-fA-F]*\\)\$/\\1/p" "$symbols" | head -1; }
scan=$(label key_scan)
scans=$(label KEY_SCANS)
call=$(grep -m1 -i 'call key_scan' "$listing" | cut -c1-4)
[ -n "$scan" ] && [ -n "$scans" ] && [ -n "$call" ] || { echo "no key_scan in $symbols"; exit 1; }
# As GDB prints them: lower case, no leading zeros.
scan=$(printf '%x' $((0x$scan)))
scans=$(printf '%x' $((0x$scans)))
call=$(printf '%x' $((0x$call)))
after_call=$(printf '%x' $((0x$call + 3)))

"$run" --gdb 127.0.0.1:0 --frames 1 --screen > "$work/run.out" 2> "$work/run.err" &
server=$!
port=
for _ in $(seq 100); do
  port=$(sed -n 's/.*waiting for a debugger on 127.0.0.1:\([0-9]*\)$/\1/p' "$work/run.err" 2>/dev/null)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "the server named no port:"; cat "$work/run.err"; exit 1; }

cat > "$work/session.gdb" <<GDB
set architecture z80
set confirm off
# GDB's Z80 unwinder looks for a return address through the whole stack, a few bytes at a
# time: through its cache that is a packet per 64 bytes instead of two per address.
mem 0 0x10000 rw cache
# ... and where it subtracts from an address of 0.
mem 0xffffffffffff0000 0 rw cache
set mem inaccessible-by-default off
target remote 127.0.0.1:$port
printf "REGISTERS %d\n", \$pc >= 0 && \$sp > 0
break *0x$scan
continue
printf "BREAK %x\n", \$pc
stepi
printf "STEP %x\n", \$pc > 0x$scan
reverse-stepi
printf "BACK %x\n", \$pc
delete
break *0x$call
continue
delete
nexti
printf "OVER %x\n", \$pc
watch *(unsigned char *)0x$scans
continue
printf "WATCH %d\n", \$pc != 0x$after_call
delete
set {unsigned char}0x5000 = 0x42
printf "MEMORY %x %x\n", *(unsigned char *)0x5000, *(unsigned char *)0x$call
monitor break $scan,SP>0 && !(A=FF && Z):2
continue
printf "MONITOR %x\n", \$pc
monitor list
detach
GDB
# GDB waits for its events on standard input too: it stays open until the session ends.
timeout 60 "$gdb" -nx -batch -x "$work/session.gdb" > "$work/gdb.out" 2>&1 < <(exec sleep 120)
kill $! 2>/dev/null
wait "$server"
status=$?

failed=0
expect() {
  if grep -qF -- "$1" "$work/$2"; then echo "ok: $1"; else echo "MISSING: $1"; failed=1; fi
}
expect "REGISTERS 1" gdb.out
expect "Breakpoint 1, $(printf '0x%08x' $((0x$scan)))" gdb.out
expect "BREAK $scan" gdb.out
expect "STEP 1" gdb.out
expect "BACK $scan" gdb.out
expect "OVER $after_call" gdb.out
expect "Hardware watchpoint" gdb.out
expect "New value" gdb.out
expect "WATCH 1" gdb.out
expect "MEMORY 42 cd" gdb.out
expect "break 1: $(printf '%04X' $((0x$scan))),SP>0 && !(A=FF && Z):2" gdb.out
expect "MONITOR $scan" gdb.out
expect ", 2 hits" gdb.out
expect "connection closed: the debugger detached" run.err
expect "BASIC" run.out
if [ $status != 0 ]; then echo "zilvart-run ended with $status"; failed=1; fi
if [ $failed != 0 ]; then
  echo "--- GDB said:"; cat "$work/gdb.out"; echo "--- zilvart-run said:"; cat "$work/run.err"
  exit 1
fi
echo "GDB's Z80 target: break, step, step over, watch, memory, reverse step and monitor all answered"
