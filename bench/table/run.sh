#!/usr/bin/env bash
# The performance table: each row with its goal, beside its baseline measured in the same run,
# and PASS or MISS. Songs are built by code (write_bench_songs): the 4-minute arrangement, and a
# 30-second stretch of it for the rows that play in real time.
#
#   bash bench/table/run.sh [build folder, default build/default] [seconds of play, default 30]
#
# Baselines: an idle thread waking at the timer's period (for the CPU of playback), the JACK
# server's own CPU (for playback to JACK), a plain copy of the exported file (for the .mid
# export), the synth rendering a silent song of the same length (for the .wav export), and
# TiMidity++ rendering the exported .mid when it is installed (the Debian package timidity).
#
# The JACK rows run with a load generator on: one busy loop per core, at the niceness
# TAKTOR_BENCH_LOAD_NICE (default 19, so that on a shared machine it takes the cores' idle time
# and not other people's; 0 makes it compete with everything).
set -uo pipefail
build=${1:-build/default}
play_seconds=${2:-30}
bin=$build/bench/bin
probe=$bin/bench_probe
cli=$build/bin/taktor-cli
soundfont=/usr/share/sounds/sf2/default-GM.sf2
[ -e "$soundfont" ] || soundfont=/usr/share/sounds/sf2/TimGM6mb.sf2
for tool in "$probe" "$cli" "$bin/write_bench_songs" "$bin/mid_render_bench"; do
  [ -x "$tool" ] || { echo "missing $tool: build first"; exit 1; }
done
work=$(mktemp -d)
jack_pid=""
load_pids=()
load_on() {
  for _ in $(seq "$(nproc)"); do
    nice -n "${TAKTOR_BENCH_LOAD_NICE:-19}" sh -c 'while :; do :; done' &
    load_pids+=($!)
  done
}
load_off() {
  for p in "${load_pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${load_pids[@]}"; do wait "$p" 2>/dev/null; done
  load_pids=()
}
cleanup() {
  load_off
  [ -n "$jack_pid" ] && kill "$jack_pid" 2>/dev/null && wait "$jack_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export TAKTOR_CONFIG_DIR=$work/config
mkdir -p "$TAKTOR_CONFIG_DIR" "$work/short"
"$bin/write_bench_songs" "$work" 4
"$bin/write_bench_songs" "$work/short" "$(awk -v s="$play_seconds" 'BEGIN { print s / 60 }')"
song=$work/arranged.rcp
short=$work/short/arranged.rcp

# "goal" "value" "smaller is better (le) or larger (ge)" -> PASS or MISS
verdict() { awk -v v="$2" -v g="$1" -v op="$3" 'BEGIN { ok = (op == "le") ? v <= g : v >= g; print ok ? "PASS" : "MISS" }'; }
row() { printf '%-44s %-26s %-34s %s\n' "$1" "$2" "$3" "$4"; }
# Runs a command timed to the microsecond; sets wall, cpu (user + system seconds) and rss (KiB).
timed() {
  "$probe" time "$work/time" "$@"
  local status=$?
  mv "$work/time.out" "$work/out"
  mv "$work/time.err" "$work/err"
  read -r wall user sys rss < <(tail -n 1 "$work/time")
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
  return $status
}
best_of() {  # best_of N command...: the fastest of N runs (wall, cpu, rss of that run)
  local n=$1 best_wall=999999 best_cpu=0 best_rss=0
  shift
  for _ in $(seq "$n"); do
    timed "$@"
    if awk -v a="$wall" -v b="$best_wall" 'BEGIN { exit !(a < b) }'; then
      best_wall=$wall best_cpu=$cpu best_rss=$rss
    fi
  done
  wall=$best_wall cpu=$best_cpu rss=$best_rss
}
jack_cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
start_jack() {
  export JACK_DEFAULT_SERVER=taktor-bench-$$ JACK_NO_AUDIO_RESERVATION=1
  jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 64 >/dev/null 2>&1 &
  jack_pid=$!
  for _ in $(seq 100); do
    jack_lsp >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  return 1
}

printf '%-44s %-26s %-34s %s\n' "row" "goal" "measured (baseline)" "verdict"
cores=$(nproc)
echo "machine: $cores cores, load $(cut -d' ' -f1 /proc/loadavg); SoundFont $(basename "$soundfont")"

# --- Playback to the MIDI Recorder: CPU, and the note-ons' timing against the song's ideal times.
idle=$("$probe" idle "$play_seconds" 1)
"$cli" export "$short" -o "$work/ideal.mid" >/dev/null 2>&1
export TAKTOR_RECORD_OUT=$work/recorded.mid
timed "$cli" play "$short" --port-a "MIDI Recorder" --port-b "MIDI Recorder"
share=$(awk -v c="$cpu" -v w="$wall" 'BEGIN { printf "%.2f", c / w * 100 }')
row "play to the MIDI Recorder: CPU of a core" "<= 0.3 %" "$share % (idle 1 ms thread $idle %)" \
  "$(verdict 0.3 "$share" le)"
"$probe" notes "$work/ideal.mid" >"$work/ideal.txt"
"$probe" notes "$work/recorded.mid" >"$work/recorded.txt"
read -r p50 p99 max latency ppm raw < <("$probe" errors "$work/ideal.txt" "$work/recorded.txt")
p99ms=$(awk -v p="$p99" 'BEGIN { printf "%.3f", p / 1000 }')
row "note-on error, MIDI Recorder (p99)" "<= 0.1 ms" "$p99ms ms (p50 $p50 us, max $max us)" \
  "$(verdict 0.1 "$p99ms" le)"
row "  the same, rate not taken out" "(the engine's tick)" "$ppm ppm; p99 $raw us" ""

# --- Playback to a JACK port (dummy driver, 64 frames): CPU above the server's, timing by frames.
if command -v jackd >/dev/null && start_jack; then
  "$probe" jack bench-in >"$work/jack.txt" 2>/dev/null &
  probe_pid=$!
  for _ in $(seq 100); do grep -q ready "$work/jack.txt" 2>/dev/null && break; sleep 0.05; done
  before=$(jack_cpu_ticks "$jack_pid")
  load_on
  timed "$cli" play "$short" --port-a "bench-in:in" --port-b "bench-in:in"
  load_off
  after=$(jack_cpu_ticks "$jack_pid")
  kill -TERM "$probe_pid"
  wait "$probe_pid"
  summary=$(grep -o 'JACK: .*' "$work/err" | head -n 1)
  hz=$(getconf CLK_TCK)
  server=$(awk -v a="$after" -v b="$before" -v hz="$hz" -v w="$wall" 'BEGIN { printf "%.2f", (a - b) / hz / w * 100 }')
  share=$(awk -v c="$cpu" -v w="$wall" 'BEGIN { printf "%.2f", c / w * 100 }')
  row "play to a JACK port: CPU of a core" "<= server + 1 %" "$share % (server $server %)" \
    "$(verdict "$(awk -v s="$server" 'BEGIN { print s + 1 }')" "$share" le)"
  grep -v ready "$work/jack.txt" >"$work/jack-times.txt"
  sent=$(wc -l <"$work/ideal.txt")
  got=$(wc -l <"$work/jack-times.txt")
  lost=$(sed -n 's/^JACK: \([0-9]*\) lost.*/\1/p' <<<"$summary")
  overruns=$(sed -n 's/.* \([0-9]*\) server overruns.*/\1/p' <<<"$summary")
  missed=$(sed -n 's/.* \([0-9]*\) server cycles missed.*/\1/p' <<<"$summary")
  missing=$((sent - got))
  delivered=MISS
  [ "$missing" -le "${lost:-0}" ] && delivered=PASS
  row "play to a JACK port: notes delivered" "all, or counted lost" \
    "$got of $sent (${lost:-?} counted lost; ${overruns:-?} overruns, ${missed:-?} missed cycles)" \
    "$delivered"
  read -r p50 p99 max latency ppm raw < <("$probe" errors "$work/ideal.txt" "$work/jack-times.txt")
  at_start=$(awk '$2 == 0 { n++ } END { printf "%.1f", n / NR * 100 }' "$work/jack-times.txt")
  p99ms=$(awk -v p="$p99" 'BEGIN { printf "%.3f", p / 1000 }')
  row "note-on error on JACK, by frames (p99)" "<= 0.1 ms (under load)" \
    "$p99ms ms; $at_start % at a cycle's start" "$(verdict 0.1 "$p99ms" le)"
  row "  the same, rate not taken out" "(tick and frame clock)" "$ppm ppm; p99 $raw us" ""
else
  row "play to a JACK port" "<= server + 1 %" "no jackd: not measured" "-"
fi

# --- .mid export of the 4-minute song: whole process, without and then with a JACK server.
had_jack=$jack_pid
if [ -n "$jack_pid" ]; then
  kill "$jack_pid" 2>/dev/null
  wait "$jack_pid" 2>/dev/null
  jack_pid=""
fi
best_of 5 "$cli" export "$song" -o "$work/song.mid"
mid_ms=$(awk -v w="$wall" 'BEGIN { printf "%.1f", w * 1000 }')
mid_mib=$(awk -v r="$rss" 'BEGIN { printf "%.1f", r / 1024 }')
best_of 5 cp "$work/song.mid" "$work/copy.mid"
copy_ms=$(awk -v w="$wall" 'BEGIN { printf "%.1f", w * 1000 }')
twice_cp=$(awk -v c="$copy_ms" 'BEGIN { printf "%.1f", 2 * c }')
row ".mid export, 4 minutes: whole process" "<= 2 x cp ($twice_cp ms)" "$mid_ms ms (cp $copy_ms ms)" \
  "$(verdict "$twice_cp" "$mid_ms" le)"
row ".mid export, 4 minutes: memory" "<= 8 MiB" "$mid_mib MiB" "$(verdict 8 "$mid_mib" le)"
if [ -n "$had_jack" ] && start_jack; then
  best_of 5 "$cli" export "$song" -o "$work/song.mid"
  row ".mid export while a JACK server runs" "<= 2 x cp ($twice_cp ms)" \
    "$(awk -v w="$wall" 'BEGIN { printf "%.1f", w * 1000 }') ms, $(awk -v r="$rss" 'BEGIN { printf "%.1f", r / 1024 }') MiB" \
    "$(verdict "$twice_cp" "$(awk -v w="$wall" 'BEGIN { print w * 1000 }')" le)"
fi

# --- .mid render in the process (processor time), 1/16 to 4 times the song, and the file's size.
mkdir -p "$work/render"
"$bin/mid_render_bench" "$work/render" >"$work/render.txt"
read -r per_byte fixed_ms < <(awk '$1 == "fit" { print $2, $3 }' "$work/render.txt")
read -r render_ms _ < <(awk '$1 == "four-minutes" { print $2, $3 }' "$work/render.txt")
row ".mid render in the process, 4 minutes" "<= 1.5 ms" "$render_ms ms of CPU" \
  "$(verdict 1.5 "$render_ms" le)"
row ".mid render: cost of an output byte" "<= 15 ns (fit, 1-64 x)" \
  "$per_byte ns (fixed $fixed_ms ms)" "$(verdict 15 "$per_byte" le)"
read -r size full < <("$probe" mid-size "$work/song.mid")
share=$(awk -v s="$size" -v f="$full" 'BEGIN { printf "%.1f", s / f * 100 }')
row ".mid file size: running status" "<= 80 % of full status" "$size bytes, $share % of $full" \
  "$(verdict 80 "$share" le)"

# --- Paused against playing on a terminal: the process's wakes and CPU.
read -r play_wakes pause_wakes play_cpu pause_cpu < <("$probe" wakes 5 "$cli" play "$song" \
  --port-a "MIDI Recorder" --port-b "MIDI Recorder")
row "paused, terminal: wakes a second" "<= playing's" "$pause_wakes (playing $play_wakes)" \
  "$(verdict "$play_wakes" "$pause_wakes" le)"
row "paused, terminal: CPU of a core" "<= playing's" "$pause_cpu % (playing $play_cpu %)" \
  "$(verdict "$play_cpu" "$pause_cpu" le)"

# --- .wav export of the 4-minute song: CPU and wall time against TiMidity++, and its peak.
timed "$cli" export "$song" -o "$work/song.wav" --soundfont "$soundfont"
wav_wall=$wall wav_cpu=$cpu
read -r silent_wall silent_cpu < <("$probe" silence 240 "$soundfont")
row ".wav export: the synth rendering silence" "(baseline)" "$silent_cpu s of CPU, $silent_wall s" ""
if command -v timidity >/dev/null; then
  timed timidity -x "soundfont $soundfont" -Ow -o "$work/peer.wav" "$work/song.mid"
  peer_wall=$wall peer_cpu=$cpu
  row ".wav export, 4 minutes: CPU seconds" "<= peer's" "$wav_cpu s (TiMidity++ $peer_cpu s)" \
    "$(verdict "$peer_cpu" "$wav_cpu" le)"
  speed=$(awk -v p="$peer_wall" -v w="$wav_wall" 'BEGIN { printf "%.2f", p / w }')
  row ".wav export: wall-clock speed" ">= 4 x peer (4 cores)" \
    "$speed x ($(printf '%.2f' "$wav_wall") s against $(printf '%.2f' "$peer_wall") s)" \
    "$(verdict 4 "$speed" ge)"
else
  row ".wav export, 4 minutes: CPU seconds" "<= peer's" "$wav_cpu s; TiMidity++ not installed" "-"
fi
read -r peak full rms < <("$probe" wav "$work/song.wav")
row ".wav export: samples at full scale" "0" "$full (peak $peak, RMS $rms dBFS)" \
  "$(verdict 0 "$full" le)"
