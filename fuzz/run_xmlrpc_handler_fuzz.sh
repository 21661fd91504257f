#!/bin/bash
# The XML-RPC handler's fuzz target for a bounded time (fuzz/run_fuzz.sh).
#   fuzz/run_xmlrpc_handler_fuzz.sh [seconds, default 60]
exec "$(dirname "$0")/run_fuzz.sh" xmlrpc_handler_fuzz "$(dirname "$0")/xmlrpc_corpus" "${1:-60}"
