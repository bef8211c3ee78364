# Sourced first by the test scripts: runs the script again in an environment made for the tests,
# so that no variable of the developer's machine changes what a test does or hides a fault (such as
# PYTHONDONTWRITEBYTECODE hiding a test that writes into the checkout). Kept: who the user is, the
# terminal and where temporary files go. Set on purpose: the system's own PATH (no /usr/local, no
# tool managers' shims), a UTF-8 C locale and UTC. Everything else, SLEWLINE_* and SOURCE_DATE_EPOCH
# among it, is dropped.
# A script the test command runs (scripts/test-win32, scripts/lint) is already in it.
if [ "${SLEWLINE_TEST_ENVIRONMENT:-}" != made ]; then
    kept=()
    for name in HOME USER LOGNAME TERM TMPDIR; do
        [ -n "${!name:-}" ] && kept+=("$name=${!name}")
    done
    exec /usr/bin/env -i "${kept[@]}" PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 TZ=UTC \
        SLEWLINE_TEST_ENVIRONMENT=made /bin/bash "$0" "$@"
fi
