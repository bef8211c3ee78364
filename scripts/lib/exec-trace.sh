# Sourced by scripts/test once the packages are installed. From then on every program that any
# process of the run starts by name, through PATH, is recorded in build/exec-trace/programs.log:
# a folder of stand-ins (exec-shim), one for each program of the system's PATH, comes first on
# PATH, and each records the program it stands for and runs it. The package-list check reads the
# record, so that it checks the programs the run really started, whatever else the machine has.
# CMake never finds the stand-ins (CMakeLists.txt ignores SLEWLINE_EXEC_SHIMS): the build runs
# the programs it found, which the check reads from the build's own commands.
exec_trace=$PWD/build/exec-trace
rm -rf "$exec_trace"
mkdir -p "$exec_trace/bin"
/usr/bin/python3 - "$exec_trace/bin" "$PWD/scripts/lib/exec-shim" "$PATH" <<'MAKE_SHIMS'
import os
import sys

shims, shim, path = sys.argv[1:]
for folder in path.split(":"):
    try:
        names = sorted(os.listdir(folder))
    except OSError:
        continue
    for name in names:
        program = os.path.join(folder, name)
        if os.path.isfile(program) and os.access(program, os.X_OK) and not os.path.lexists(os.path.join(shims, name)):
            os.symlink(shim, os.path.join(shims, name))
MAKE_SHIMS
export SLEWLINE_REAL_PATH=$PATH
export SLEWLINE_EXEC_SHIMS=$exec_trace/bin
export SLEWLINE_EXEC_LOG=$exec_trace/programs.log
: >"$SLEWLINE_EXEC_LOG"
export PATH=$SLEWLINE_EXEC_SHIMS:$PATH
