# Helpers that give every library of the program the same shape.

# The program's texts are CP1250 bytes: its libraries and their tests compile
# UTF-8 sources into CP1250 literals. The platform layer never does.
function(dalmora_use_program_charset target)
    target_compile_options(${target} PRIVATE -finput-charset=UTF-8 -fexec-charset=CP1250)
endfunction()

# dalmora_library(<name> [EXCLUDE <file>...] DEPENDS <lib>... [PRIVATE_DEPENDS <lib>...])
# One static library from every .cpp of the calling folder.
function(dalmora_library name)
    cmake_parse_arguments(ARG "PLATFORM;SERIAL" "" "EXCLUDE;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    foreach(excluded IN LISTS ARG_EXCLUDE)
        list(REMOVE_ITEM sources "${CMAKE_CURRENT_SOURCE_DIR}/${excluded}")
    endforeach()
    add_library(${name} STATIC ${sources})
    # A library file spent a third of its compile time in the standard
    # headers: each library parses them once. Not in Release, where GCC 12
    # reports code inlined from a precompiled standard header as the
    # library's own (false -Warray-bounds alarms in std::string).
    if(NOT CMAKE_BUILD_TYPE STREQUAL "Release")
        target_precompile_headers(${name} PRIVATE
            <algorithm> <atomic> <chrono> <cstdint> <cstdio> <cstdlib> <cstring> <functional> <map> <memory>
            <mutex> <optional> <set> <string> <string_view> <thread> <unordered_map> <utility> <vector>)
    endif()
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
    # Used inside only: their headers do not reach the layers above.
    if(ARG_PRIVATE_DEPENDS)
        target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_DEPENDS})
    endif()
    if(NOT ARG_PLATFORM)
        dalmora_use_program_charset(${name})
    endif()
endfunction()

# The options every test file compiles with, in the test binaries and in the
# holders of their precompiled headers, which must match them.
function(dalmora_test_compile_options target)
    if(DALMORA_SANITIZE OR DALMORA_TSAN)
        target_compile_options(${target} PRIVATE -O0)
    endif()
    # Included into a unit, a test file's fixtures look to the compiler like
    # a header's classes deriving from file-local ones.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()

# The precompiled GoogleTest and standard headers of the test binaries of one
# character set ("program" or "platform"), made once by an object library of
# its own: a header made by a test binary would carry that binary's own macros
# and be refused by the others.
function(dalmora_test_pch_holder charset result)
    set(holder dalmora_test_pch_${charset})
    if(NOT TARGET ${holder})
        set(source "${CMAKE_BINARY_DIR}/${holder}.cpp")
        file(CONFIGURE OUTPUT "${source}" CONTENT "// Holds the test binaries' precompiled headers.\n")
        add_library(${holder} OBJECT "${source}")
        target_link_libraries(${holder} PRIVATE GTest::gtest)
        target_precompile_headers(${holder} PRIVATE
            <gtest/gtest.h> <algorithm> <atomic> <chrono> <cstdio> <cstdlib> <filesystem> <functional>
            <map> <memory> <mutex> <set> <string> <thread> <vector>)
        dalmora_test_compile_options(${holder})
        if(charset STREQUAL "program")
            dalmora_use_program_charset(${holder})
        endif()
    endif()
    set(${result} ${holder} PARENT_SCOPE)
endfunction()

# dalmora_test_compile_settings(<target> [PLATFORM])
# Test files spend most of their compile time in GoogleTest's and the
# standard library's headers: they are parsed once for all test binaries of
# one character set. Under the sanitizers the tests' own code is not
# optimised, which halves its compile time; the code under test keeps its
# optimisation.
function(dalmora_test_compile_settings target)
    cmake_parse_arguments(ARG "PLATFORM" "" "" ${ARGN})
    set(charset program)
    if(ARG_PLATFORM)
        set(charset platform)
    else()
        dalmora_use_program_charset(${target})
    endif()
    dalmora_test_pch_holder(${charset} holder)
    target_precompile_headers(${target} REUSE_FROM ${holder})
    dalmora_test_compile_options(${target})
    # Test files compile eight to a unit: they share most of what they
    # instantiate, which took more time than their own code. The fixtures
    # beside them, shared between binaries, compile alone.
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "_test\\.cpp$")
            set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endforeach()
endfunction()

# dalmora_test_binary(<folder> DEPENDS <lib>... [PLATFORM] [SERIAL] [SHARDS <n>] [LABELS <label>...])
# One GoogleTest binary from tests/<folder>/*_test.cpp; SERIAL runs it while
# no other test runs, for tests whose own clocks a loaded machine can outrun.
function(dalmora_test_binary folder)
    cmake_parse_arguments(ARG "PLATFORM;SERIAL" "SHARDS" "DEPENDS;EXTRA_SOURCES;LABELS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp")
    set(target ${folder}_tests)
    add_executable(${target} ${sources} ${ARG_EXTRA_SOURCES})
    set(charset)
    if(ARG_PLATFORM)
        set(charset PLATFORM)
    endif()
    dalmora_test_compile_settings(${target} ${charset})
    target_link_libraries(${target} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock dalmora_test_main)
    target_compile_definitions(${target} PRIVATE
        DALMORA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${folder}/data/"
        DALMORA_BINARY_DIR="${CMAKE_BINARY_DIR}/")
    set(options)
    if(ARG_SHARDS)
        list(APPEND options SHARDS ${ARG_SHARDS})
    endif()
    if(ARG_LABELS)
        list(APPEND options LABELS ${ARG_LABELS})
    endif()
    if(ARG_SERIAL)
        list(APPEND options SERIAL)
    endif()
    dalmora_add_test_runs(${target} ${options})
endfunction()

# dalmora_add_test_runs(<target> [SHARDS <n>] [LABELS <label>...] [SERIAL])
# Registers a GoogleTest binary with CTest as whole runs: one process runs
# all its tests, or one of n shards of them, so that the suite starts a
# process and sets up the GUI layer once a binary rather than once a test.
# The output keeps GoogleTest's line for each test started (no --gtest_brief),
# so that a run that hangs or crashes ends with the test it was in.
# One test alone: the binary itself with --gtest_filter. Through ctest, a
# sharded binary's runs get their shard from GTEST_TOTAL_SHARDS and
# GTEST_SHARD_INDEX, which GoogleTest applies after GTEST_FILTER: a filtered
# test runs in one shard only, not always the one picked.
function(dalmora_add_test_runs target)
    cmake_parse_arguments(ARG "SERIAL" "SHARDS" "LABELS" ${ARGN})
    if(NOT ARG_SHARDS)
        set(ARG_SHARDS 1)
    endif()
    # Runs with real windows take an X server of their own.
    set(launcher "")
    if("xvfb" IN_LIST ARG_LABELS)
        set(launcher ${DALMORA_OWN_SCREEN})
    endif()
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(shard RANGE ${last})
        set(name ${target})
        if(ARG_SHARDS GREATER 1)
            set(name ${target}.${shard})
        endif()
        add_test(NAME ${name} COMMAND ${launcher} $<TARGET_FILE:${target}>)
        set_tests_properties(${name} PROPERTIES
            ENVIRONMENT "TZ=Europe/Prague;GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard};DALMORA_TEST_RUN=${name}")
        if(ARG_LABELS)
            set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
        endif()
        if(ARG_SERIAL)
            set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
        endif()
    endforeach()
endfunction()
