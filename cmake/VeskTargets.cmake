# Helpers that keep every folder's build rules to a line or two.

# Precompiled headers: Qt and the standard library are parsed once per build instead of once
# per file, which takes about 40 % off the processor time of a build from nothing. Two headers,
# each built once in a target of its own and reused by every library and test: cmake/pch/engine.h
# (Qt Core and Gui) and cmake/pch/gui.h (widgets and OpenGL on top). They are built with no
# definitions but Qt's own base ones, so every user defines at least those and only macros the
# headers never read: GCC takes such a header, Clang refuses it, so Clang builds (the fuzz
# targets) go without.
set(VESK_USE_PCH OFF)
if(VESK_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(VESK_USE_PCH ON)
    set(anchor ${PROJECT_SOURCE_DIR}/cmake/pch/anchor.cpp)
    add_library(vesk_pch_engine STATIC ${anchor})
    target_link_libraries(vesk_pch_engine PRIVATE Qt6::Core Qt6::Gui)
    target_precompile_headers(vesk_pch_engine PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/engine.h)
    add_library(vesk_pch_gui STATIC ${anchor})
    target_link_libraries(vesk_pch_gui PRIVATE Qt6::Core Qt6::Gui)
    # The widget and OpenGL headers' folders without their modules' definitions.
    foreach(m Widgets OpenGL OpenGLWidgets)
        target_include_directories(vesk_pch_gui SYSTEM PRIVATE
            $<TARGET_PROPERTY:Qt6::${m},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    target_precompile_headers(vesk_pch_gui PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/gui.h)
endif()

set(VESK_LIBRARY_TYPE STATIC)
if(VESK_SHARED_LIBS)
    set(VESK_LIBRARY_TYPE SHARED)
    # A changed library does not relink the executables that use it: the dynamic loader reads
    # its new code at their next start.
    set(CMAKE_LINK_DEPENDS_NO_SHARED ON)
endif()

# vesk_use_pch(<target> engine|gui): the target reads the named precompiled header. A gui
# user must see the widget and OpenGL headers itself (it links those modules).
function(vesk_use_pch target kind)
    if(VESK_USE_PCH)
        target_precompile_headers(${target} REUSE_FROM vesk_pch_${kind})
    endif()
endfunction()

# vesk_folder_library(<target> <folder> [DEPS targets...] [QT modules...])
# Builds every .cpp under src/<folder> (not recursing into folders that hold their
# own library) into a library, static or (VESK_SHARED_LIBS) shared. A folder with no sources yet becomes an
# interface library, so the link graph is already in place.
function(vesk_folder_library target folder)
    cmake_parse_arguments(ARG "RECURSE" "" "DEPS;QT;EXCLUDE" ${ARGN})
    set(dir ${PROJECT_SOURCE_DIR}/src/${folder})
    if(ARG_RECURSE)
        file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
    else()
        file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
    endif()
    foreach(ex IN LISTS ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "${ex}")
    endforeach()
    set(cpp ${sources})
    list(FILTER cpp INCLUDE REGEX "\\.cpp$")
    set(qt_targets)
    foreach(m IN LISTS ARG_QT)
        list(APPEND qt_targets Qt6::${m})
    endforeach()
    if(cpp)
        add_library(${target} ${VESK_LIBRARY_TYPE} ${sources})
        # No <target>_EXPORTS definition: every symbol is visible already, and without it the
        # objects of a shared build are the static build's, so the compiler cache serves both.
        set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON DEFINE_SYMBOL "")
        target_compile_options(${target} PRIVATE ${VESK_WARNINGS})
        target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
        target_include_directories(${target} SYSTEM PRIVATE ${STB_INCLUDE_DIR})
        target_link_libraries(${target} PUBLIC ${ARG_DEPS} ${qt_targets})
        if("Widgets" IN_LIST ARG_QT)
            vesk_use_pch(${target} gui)
        else()
            vesk_use_pch(${target} engine)
        endif()
    else()
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${target} INTERFACE ${ARG_DEPS} ${qt_targets})
    endif()
endfunction()

# vesk_test(<name> LABEL engine|gui|gl SOURCES files... [LIBS targets...])
# One QtTest executable registered with ctest. Engine and gui tests run on the
# offscreen platform; gl tests each on a virtual X display of their own (Xvfb).
set(VESK_OWN_DISPLAY ${PROJECT_SOURCE_DIR}/tests/support/own_display.sh)
function(vesk_test name)
    cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_LABEL)
        set(ARG_LABEL engine)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
    target_compile_options(${name} PRIVATE ${VESK_WARNINGS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    target_include_directories(${name} SYSTEM PRIVATE ${STB_INCLUDE_DIR})
    target_link_libraries(${name} PRIVATE vesk_test_support ${ARG_LIBS} Qt6::Test)
    vesk_use_pch(${name} gui)
    if(ARG_LABEL STREQUAL "gl")
        # Each window test gets an X display of its own, so the ones that read the screen back
        # or move the pointer need not run one at a time: the folder's RUN_SERIAL, set after
        # this call, is taken back once the folder is read.
        add_test(NAME ${name} COMMAND ${VESK_OWN_DISPLAY} $<TARGET_FILE:${name}>)
        # (EVAL: a deferred call's arguments are read when it runs, where ${name} is unset.)
        cmake_language(EVAL CODE
            "cmake_language(DEFER CALL set_tests_properties [[${name}]] PROPERTIES RUN_SERIAL FALSE)")
    else()
        add_test(NAME ${name} COMMAND ${name})
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set(env "VESK_TEST_ARTIFACTS=${CMAKE_BINARY_DIR}/test-artifacts/${name}")
    if(ARG_LABEL STREQUAL "gl")
        list(APPEND env "QT_QPA_PLATFORM=xcb")
    else()
        list(APPEND env "QT_QPA_PLATFORM=offscreen")
    endif()
    set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${env}")
endfunction()
