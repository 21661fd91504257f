#!/bin/bash
# The embedded HTTP server against nginx (one worker), side by side in one run:
# wrk with keep-alive on 127.0.0.1 fetching a 4 KB and a 1 MB file from each.
#   bench/http_server_bench.sh [build folder, default build/rel] [seconds, default 10]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/rel}
seconds=${2:-10}
serve=$build/bin/velq_serve
for tool in wrk nginx; do
  command -v "$tool" >/dev/null || [[ -x /usr/sbin/$tool ]] || { echo "needs $tool (scripts/setup.sh)"; exit 1; }
done
[[ -x $serve ]] || { echo "build velq_serve first: cmake --build $build"; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/www" "$work/nginx"
chmod 755 "$work" "$work/www"  # the nginx worker runs as an unprivileged user
head -c 4096 /dev/urandom >"$work/www/4k.bin"
head -c 1048576 /dev/urandom >"$work/www/1m.bin"
chmod 644 "$work/www/"*
ours=18431
theirs=18432
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_timeout 15;
  keepalive_requests 100;
  server {
    listen 127.0.0.1:$theirs;
    root $work/www;
  }
}
CONF

"$serve" --port $ours --clients 1024 "$work/www" >"$work/serve.log" 2>&1 &
pids+=($!)
/usr/sbin/nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" &
pids+=($!)
for port in $ours $theirs; do
  for _ in $(seq 50); do curl -sf -o /dev/null "http://127.0.0.1:$port/4k.bin" && break; sleep 0.1; done
done

# Requests per second and the error count of one wrk run.
measure() {
  local out rps errors
  out=$(wrk -t4 -c64 -d"${seconds}s" "$1")
  rps=$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")
  errors=$(awk '/Socket errors:/ {gsub(/,/, ""); s += $4 + $6 + $8 + $10} /Non-2xx/ {s += $5} END {print s + 0}' <<<"$out")
  echo "$rps $errors"
}

echo "| file | Velquarion req/s | errors | nginx req/s | errors | ratio |"
echo "|---|---|---|---|---|---|"
for name in 4k.bin 1m.bin; do
  read -r our_rps our_errors < <(measure "http://127.0.0.1:$ours/$name")
  read -r their_rps their_errors < <(measure "http://127.0.0.1:$theirs/$name")
  ratio=$(awk -v a="$our_rps" -v b="$their_rps" 'BEGIN {printf "%.2f", a / b}')
  echo "| $name | $our_rps | $our_errors | $their_rps | $their_errors | $ratio |"
done
