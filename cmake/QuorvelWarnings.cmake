# Every target of ours calls this so warnings stay on and uniform.
function(quorvel_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local
                                             -Wno-missing-field-initializers)
endfunction()
