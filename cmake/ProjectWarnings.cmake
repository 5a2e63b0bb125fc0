# Warnings for the project's own targets only; Qt's generated code and headers are not ours to fix.
add_library(project_warnings INTERFACE)
add_library(brenvo::project_warnings ALIAS project_warnings)

if(MSVC)
    target_compile_options(project_warnings INTERFACE /W4 /WX /permissive-)
else()
    target_compile_options(project_warnings INTERFACE
        -Wall -Wextra -Wpedantic -Werror
        -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
        -Wconversion -Wsign-conversion -Wdouble-promotion -Wformat=2
        -Wimplicit-fallthrough)
endif()
