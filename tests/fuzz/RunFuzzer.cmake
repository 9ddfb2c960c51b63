# One fixed fuzz run for ctest: FUZZER runs RUNS inputs with a fixed seed from an empty working
# corpus WORK and the committed seeds SEEDS, so every run tries the same inputs and the committed
# corpus is never written to. A finding lands in FINDINGS and fails the test.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}" "${FINDINGS}")

execute_process(
    COMMAND "${FUZZER}" -runs=${RUNS} -seed=1 -dict=${DICT} -timeout=10 -detect_leaks=0
        -artifact_prefix=${FINDINGS}/ -print_final_stats=1 "${WORK}" "${SEEDS}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)

string(REGEX MATCH "stat::number_of_executed_units: [0-9]+" executed "${output}")
message("${executed}")

if(NOT result EQUAL 0)
    message(FATAL_ERROR "${output}\nfinding: see ${FINDINGS}")
endif()
