#!/bin/sh
# Runs both bridge benchmarks under a private display: bench/host/bench.sh BUILD_DIR
set -e
build=${1:?usage: bench.sh BUILD_DIR}
here=$(dirname "$0")
"$here/../../tests/testenv" -- "$build/bench/host/host_raw_echo_bench"
"$here/../../tests/testenv" -- "$build/bench/host/host_ipc_bench"
