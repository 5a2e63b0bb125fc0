# Expands the macOS Info.plist template as CMake does for the bundle and checks what macOS
# reads from it: cmake -DTEMPLATE=... -DOUTPUT=... -P check_info_plist.cmake
set(MACOSX_BUNDLE_EXECUTABLE_NAME brenvo-pakbon)
set(MACOSX_BUNDLE_ICON_FILE brenvo-pakbon.icns)
set(MACOSX_BUNDLE_GUI_IDENTIFIER nl.brenvo.Pakbon)
set(MACOSX_BUNDLE_BUNDLE_NAME "Brenvo - pakbon")
set(MACOSX_BUNDLE_SHORT_VERSION_STRING 0.1.0)
set(MACOSX_BUNDLE_BUNDLE_VERSION 0.1.0)
set(CMAKE_OSX_DEPLOYMENT_TARGET 12.0)
configure_file(${TEMPLATE} ${OUTPUT})
file(READ ${OUTPUT} plist)

if(plist MATCHES "\\$\\{|@[A-Z_]+@")
    message(FATAL_ERROR "Info.plist keeps a placeholder that CMake does not fill in")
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
        message(FATAL_ERROR "Info.plist lacks:\n${entry}")
    endif()
endforeach()
