#!/bin/bash
# XML-RPC calls per second on one keep-alive connection: wrk -t1 -c1 posting
# "kz.stats.progress" to our endpoint (bench/xmlrpc_serve) and, in the same
# run, to Python's stdlib xmlrpc.server speaking HTTP/1.1 on another port.
#   bench/xmlrpc_bench.sh [build folder, default build/rel] [seconds, default 10]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/rel}
seconds=${2:-10}
serve=$build/bench/xmlrpc_serve
command -v wrk >/dev/null || { echo "needs wrk (scripts/setup.sh)"; exit 1; }
[[ -x $serve ]] || { echo "build it first: cmake --build $build --target xmlrpc_serve"; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

ours=18441
theirs=18442
call='<?xml version="1.0"?><methodCall><methodName>kz.stats.progress</methodName><params></params></methodCall>'
cat >"$work/post.lua" <<LUA
wrk.method = "POST"
wrk.path = "/xmlrpc"
wrk.headers["Content-Type"] = "text/xml"
wrk.body = '$call'
LUA
cat >"$work/peer.py" <<PY
import sys
from xmlrpc.server import SimpleXMLRPCServer, SimpleXMLRPCRequestHandler
class KeepAlive(SimpleXMLRPCRequestHandler):
    protocol_version = "HTTP/1.1"
    rpc_paths = ("/xmlrpc",)
server = SimpleXMLRPCServer(("127.0.0.1", int(sys.argv[1])), requestHandler=KeepAlive, logRequests=False)
server.register_function(lambda: 0, "kz.stats.progress")
server.serve_forever()
PY

"$serve" $ours "$build/bin" >"$work/serve.log" 2>&1 &
pids+=($!)
/usr/bin/python3 "$work/peer.py" $theirs >"$work/peer.log" 2>&1 &
pids+=($!)
for port in $ours $theirs; do
  for _ in $(seq 50); do
    curl -sf -o /dev/null -H 'Content-Type: text/xml' --data "$call" "http://127.0.0.1:$port/xmlrpc" && break
    sleep 0.1
  done
done

# Calls per second and the error count of one wrk run.
measure() {
  local out rps errors
  out=$(wrk -t1 -c1 -d"${seconds}s" -s "$work/post.lua" "$1")
  rps=$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")
  errors=$(awk '/Socket errors:/ {gsub(/,/, ""); s += $4 + $6 + $8 + $10} /Non-2xx/ {s += $5} END {print s + 0}' <<<"$out")
  echo "$rps $errors"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
read -r our_rps our_errors < <(measure "http://127.0.0.1:$ours/xmlrpc")
read -r their_rps their_errors < <(measure "http://127.0.0.1:$theirs/xmlrpc")
ratio=$(awk -v a="$our_rps" -v b="$their_rps" 'BEGIN {printf "%.1f", a / b}')
echo "| Velquarion calls/s | errors | Python xmlrpc.server calls/s | errors | ratio |"
echo "|---|---|---|---|---|"
echo "| $our_rps | $our_errors | $their_rps | $their_errors | $ratio |"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
