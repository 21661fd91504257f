#!/bin/bash
# The request parser's fuzz target for a bounded time (fuzz/run_fuzz.sh).
#   fuzz/run_request_parser_fuzz.sh [seconds, default 60]
exec "$(dirname "$0")/run_fuzz.sh" request_parser_fuzz "$(dirname "$0")/request_corpus" "${1:-60}"
