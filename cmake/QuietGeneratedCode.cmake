# brenvo_quiet_generated_code(target): qmlcachegen's and rcc's output is Qt's code, compiled into
# the target: keep it out of our warnings.
function(brenvo_quiet_generated_code target)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "/\\.rcc/")
    set_source_files_properties(${sources} TARGET_DIRECTORY ${target}
        PROPERTIES COMPILE_OPTIONS $<IF:$<CXX_COMPILER_ID:MSVC>,/w,-w>)
endfunction()
