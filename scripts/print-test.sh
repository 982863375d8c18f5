#!/usr/bin/env bash
# Prints a patient letter through a real CUPS queue and checks what reached it.
# Starts a private print server (its own configuration, spool and socket in a
# temporary folder; the machine's printers are left alone) with a queue that writes
# each job to a PDF file, then runs the letter printing test against it.
#   bash scripts/print-test.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
TEST="$BUILD/tests/tst_letters_gui"
PPD=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd
QUEUE=TessalineLetters

[ -x "$TEST" ] || { echo "print-test: $TEST is not built" >&2; exit 1; }
skip() { echo "print-test: SKIPPED: $*"; exit 0; }
command -v cupsd >/dev/null 2>&1 || PATH="$PATH:/usr/sbin"
command -v cupsd >/dev/null 2>&1 || skip "CUPS is not installed (cupsd not found)"
[ -f "$PPD" ] || skip "the generic PDF printer description $PPD is missing"

DIR=$(mktemp -d /tmp/tessaline-cups.XXXXXX)
CUPSD=""
cleanup() {
  if [ -n "$CUPSD" ]; then kill "$CUPSD" 2>/dev/null || true; wait "$CUPSD" 2>/dev/null || true; fi
  rm -rf "$DIR"
}
trap cleanup EXIT
mkdir -p "$DIR"/{conf,spool,cache,state,log,tmp,out}
chmod 0755 "$DIR"
# The queue's output is written by the print server's own user.
chmod 0777 "$DIR/out" "$DIR/tmp"
SOCK="$DIR/cups.sock"
cat > "$DIR/conf/cupsd.conf" <<CONF
Listen $SOCK
LogLevel warn
# Job files are written at once, so a held job can be looked at.
DirtyCleanInterval 0
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat > "$DIR/conf/cups-files.conf" <<CONF
FileDevice Yes
ServerRoot $DIR/conf
RequestRoot $DIR/spool
CacheDir $DIR/cache
StateDir $DIR/state
TempDir $DIR/tmp
ErrorLog $DIR/log/error_log
AccessLog $DIR/log/access_log
PageLog $DIR/log/page_log
Printcap $DIR/printcap
SystemGroup root
CONF

cupsd -f -c "$DIR/conf/cupsd.conf" -s "$DIR/conf/cups-files.conf" &
CUPSD=$!
export CUPS_SERVER="$SOCK"
for _ in $(seq 1 50); do
  lpstat -r 2>/dev/null | grep -q "is running" && break
  kill -0 "$CUPSD" 2>/dev/null || break
  sleep 0.2
done
if ! lpstat -r 2>/dev/null | grep -q "is running"; then
  cat "$DIR/log/error_log" 2>/dev/null | tail -5 || true
  skip "the print server could not start"
fi

OUT="$DIR/out/letter.pdf"
lpadmin -p "$QUEUE" -E -v "file://$OUT" -P "$PPD"
lpadmin -d "$QUEUE"
echo "print-test: queue $QUEUE on $SOCK writes to $OUT"
LETTERS_PRINT_QUEUE="$QUEUE" LETTERS_PRINT_OUT="$OUT" LETTERS_PRINT_SPOOL="$DIR/spool" QT_QPA_PLATFORM=offscreen \
  "$TEST" TestRealPrinting || { ls -l "$DIR/spool"; strings "$DIR"/spool/c* 2>/dev/null | head -40; tail -20 "$DIR/log/error_log" 2>/dev/null || true; exit 1; }
echo "print-test: the letter reached the queue and its text was read back"
