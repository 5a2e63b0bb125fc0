# Installs the desktop entry for the install's own prefix, which `cmake --install --prefix` may
# give only now: under /usr, Exec names the program, as Debian expects; under any other prefix,
# whose bin folder a session's PATH may lack (~/.local/bin), Exec is the program's absolute path,
# so that the desktop finds the entry and matches the window to it.
# Set by the caller: ENTRY (the entry's source), BINDIR and DATADIR (as GNUInstallDirs gives them).
set(program ${BINDIR}/brenvo-pakbon)
if(NOT IS_ABSOLUTE "${program}")
    set(program ${CMAKE_INSTALL_PREFIX}/${program})
endif()
file(READ ${ENTRY} entry)
if(NOT program STREQUAL "/usr/bin/brenvo-pakbon")
    # Quoted as desktop entries take an Exec key: \ " ` $ escaped inside the quotes, every
    # backslash doubled again for the string value, and % doubled for the field codes.
    string(REGEX REPLACE "([\\\\\"`$])" "\\\\\\1" quoted "${program}")
    string(REPLACE "\\" "\\\\" quoted "${quoted}")
    string(REPLACE "%" "%%" quoted "${quoted}")
    string(REPLACE "\nExec=brenvo-pakbon\n" "\nExec=\"${quoted}\"\n" entry "${entry}")
endif()
get_filename_component(name ${ENTRY} NAME)
set(made ${CMAKE_CURRENT_BINARY_DIR}/desktop-entry/${name})
file(WRITE ${made} "${entry}")
if(IS_ABSOLUTE "${DATADIR}")
    set(applications ${DATADIR}/applications)
else()
    set(applications ${CMAKE_INSTALL_PREFIX}/${DATADIR}/applications)
endif()
file(INSTALL ${made} DESTINATION ${applications})
