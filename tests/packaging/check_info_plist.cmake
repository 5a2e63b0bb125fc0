# Expands the macOS Info.plist template with what the program's target gives it, as CMake does for
# the bundle, and checks what macOS reads from it; on macOS, also the bundle's own Info.plist and
# the deployment target in the program's compile and link flags:
# cmake -DVALUES=... -DTEMPLATE=... -DOUTPUT=... -P check_info_plist.cmake
include(${VALUES})
if(NOT CMAKE_OSX_DEPLOYMENT_TARGET STREQUAL "12.0")
    message(FATAL_ERROR "The program's directory sees the deployment target "
        "'${CMAKE_OSX_DEPLOYMENT_TARGET}', not 12.0: it is set after project() or not at all")
endif()
configure_file(${TEMPLATE} ${OUTPUT})

function(check_plist file)
    file(READ ${file} plist)
    if(plist MATCHES "\\$\\{|@[A-Z_]+@")
        message(FATAL_ERROR "${file} keeps a placeholder that CMake does not fill in")
    endif()
    foreach(entry
            "<key>CFBundleName</key>\n    <string>Brenvo - pakbon</string>"
            "<key>CFBundleDisplayName</key>\n    <string>Brenvo - pakbon</string>"
            "<key>CFBundleIdentifier</key>\n    <string>nl.brenvo.Pakbon</string>"
            "<key>CFBundleExecutable</key>\n    <string>brenvo-pakbon</string>"
            "<key>CFBundleIconFile</key>\n    <string>brenvo-pakbon.icns</string>"
            "<key>LSMinimumSystemVersion</key>\n    <string>12.0</string>"
            "<key>NSHighResolutionCapable</key>\n    <true/>")
        string(FIND "${plist}" "${entry}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "${file} lacks:\n${entry}")
        endif()
    endforeach()
endfunction()

check_plist(${OUTPUT})
if(BUNDLE_PLIST)
    check_plist(${BUNDLE_PLIST})
    execute_process(COMMAND otool -l ${BINARY} OUTPUT_VARIABLE load_commands)
    if(NOT load_commands MATCHES "minos 12\\.0")
        message(FATAL_ERROR "${BINARY} was not linked for macOS 12.0:\n${load_commands}")
    endif()
    file(READ ${COMPILE_COMMANDS} commands)
    if(NOT commands MATCHES "-mmacosx-version-min=12\\.0[^\n]*main\\.cpp")
        message(FATAL_ERROR "main.cpp is not compiled for macOS 12.0")
    endif()
endif()
