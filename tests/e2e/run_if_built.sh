#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test whose program a build folder may not hold (a build of some targets only, as the
# ThreadSanitizer stage's): there the test is skipped (77), not failed.
#   run_if_built.sh PROGRAM COMMAND [ARGUMENT...]
program=$1
shift
if [ ! -x "$program" ]; then
    echo "not built in this folder: $program"
    exit 77
fi
exec "$@"
