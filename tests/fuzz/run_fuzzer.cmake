# Runs one fuzzer for a bounded number of inputs from a copy of its seeds; fails on any finding.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK} ${ARTIFACTS})
file(GLOB seeds ${SEEDS}/*)
# A corpus folder moved or emptied would leave the fuzzer starting from nothing, unseen.
if(NOT seeds)
    message(FATAL_ERROR "no seeds in ${SEEDS}")
endif()
file(COPY ${seeds} DESTINATION ${WORK})
execute_process(
    COMMAND ${FUZZER} -runs=${RUNS} -max_len=${MAX_LEN} -artifact_prefix=${ARTIFACTS} -print_final_stats=1 ${WORK}
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${FUZZER} found a failing input; it is in ${ARTIFACTS}")
endif()
