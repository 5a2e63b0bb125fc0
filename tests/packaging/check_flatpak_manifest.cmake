# Checks the Flatpak manifest: the application id, the KDE runtime, and a sandbox that reaches no
# file of the user's: only the display (Wayland, X11 where Wayland is missing) and shared memory
# for X11. Files come through the portals: the FileChooser for the dialog, the file transfer
# portal for drops. With flatpak-builder installed, it must read the manifest as well.
# cmake -DMANIFEST=... [-DFLATPAK_BUILDER=...] -P check_flatpak_manifest.cmake
file(READ ${MANIFEST} manifest)
get_filename_component(name ${MANIFEST} NAME)
foreach(check "id=nl.brenvo.Pakbon" "runtime=org.kde.Platform" "runtime-version=6.8"
        "sdk=org.kde.Sdk" "command=brenvo-pakbon")
    string(REPLACE "=" ";" check "${check}")
    list(GET check 0 key)
    list(GET check 1 expected)
    string(JSON value ERROR_VARIABLE error GET "${manifest}" ${key})
    if(NOT value STREQUAL expected)
        message(FATAL_ERROR "The manifest's ${key} is '${value}', not '${expected}' ${error}")
    endif()
endforeach()
if(NOT name STREQUAL "nl.brenvo.Pakbon.json")
    message(FATAL_ERROR "The manifest is named ${name}, not after the application id")
endif()

string(JSON count LENGTH "${manifest}" finish-args)
set(arguments)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
    string(JSON argument GET "${manifest}" finish-args ${index})
    list(APPEND arguments ${argument})
endforeach()
list(SORT arguments)
set(expected --share=ipc --socket=fallback-x11 --socket=wayland)
if(NOT arguments STREQUAL expected)
    message(FATAL_ERROR "The sandbox should allow exactly ${expected}, not ${arguments}")
endif()

if(FLATPAK_BUILDER)
    execute_process(COMMAND ${FLATPAK_BUILDER} --show-manifest ${MANIFEST}
        RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE error)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "flatpak-builder cannot read the manifest: ${error}")
    endif()
endif()
