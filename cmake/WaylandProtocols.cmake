# Client code of Wayland protocols, made by wayland-scanner from their XML files.
find_package(PkgConfig REQUIRED)
pkg_check_modules(WaylandClient REQUIRED IMPORTED_TARGET GLOBAL wayland-client)
pkg_get_variable(wayland_scanner wayland-scanner wayland_scanner)
# The generated code is C.
enable_language(C)

# brenvo_add_wayland_protocols(target xml...): a static library of the protocols' client code,
# its headers (<name>-client-protocol.h) on the include path of whatever links it.
function(brenvo_add_wayland_protocols target)
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target})
    file(MAKE_DIRECTORY ${dir})
    set(sources)
    foreach(xml IN LISTS ARGN)
        get_filename_component(name ${xml} NAME_WE)
        set(base ${dir}/${name})
        add_custom_command(
            OUTPUT ${base}-client-protocol.h ${base}-protocol.c
            COMMAND ${wayland_scanner} client-header ${xml} ${base}-client-protocol.h
            COMMAND ${wayland_scanner} private-code ${xml} ${base}-protocol.c
            DEPENDS ${xml})
        list(APPEND sources ${base}-protocol.c ${base}-client-protocol.h)
    endforeach()
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} SYSTEM PUBLIC ${dir})
    target_link_libraries(${target} PUBLIC PkgConfig::WaylandClient)
endfunction()
