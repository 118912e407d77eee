# Helpers of the scripts that start the real executable (sourced; they expect
# $pid, the program's process, and a `fail` function of the script's own).

# Waits (up to 30 s) for the process to end; returns its exit status.
wait_for_end() {
  for _ in $(seq 300); do
    if ! kill -0 "$pid" 2>/dev/null; then wait "$pid"; return $?; fi
    sleep 0.1
  done
  fail "the program did not end"
}

# The average colour of a picture, as #RRGGBB.
mean() { timeout 20 convert "$1" -resize 1x1\! -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -1; }

# The distance of two #RRGGBB colours: the sum of the channels' differences.
distance() {
  local a=$1 b=$2 d=0
  for i in 1 3 5; do
    local x=$(( 16#${a:$i:2} - 16#${b:$i:2} )); d=$(( d + (x < 0 ? -x : x) ))
  done
  echo $d
}

# Prints the id of the visible window with this exact (UTF-8) title, waiting up to $2 s.
find_window() {
  local name="$1" tries=$(( ${2:-30} * 10 ))
  for _ in $(seq "$tries"); do
    kill -0 "$pid" 2>/dev/null || fail "the program ended early (waiting for $name)"
    for candidate in $(xdotool search --onlyvisible --name . 2>/dev/null); do
      if [ "$(xdotool getwindowname "$candidate" 2>/dev/null)" = "$name" ] &&
         xwininfo -id "$candidate" >/dev/null 2>&1; then echo "$candidate"; return 0; fi
    done
    sleep 0.1
  done
  return 1
}
