#!/usr/bin/env bash
set -euo pipefail
expected="Tesk 0.7.1 (build 925, Vorel 0.5.1, git 5e2c9a41)"
actual="$("$1" --version)"
[ "$actual" = "$expected" ] || { echo "got '$actual', want '$expected'"; exit 1; }
