# SPDX-License-Identifier: BSD-3-Clause
# Whether the test suite and the benchmark tools are built. Each option is
#   ON    built; for the tests, a missing tool stops the configure,
#   OFF   left out,
#   AUTO  (default) the tests where every tool they need is found, the
#         benchmark tools with the tests.
# So a machine with only what building and running need configures, and
# `make test`, which installs the tools, asks for the tests.
# Sets VANTREL_TESTS_ENABLED and VANTREL_BENCH_ENABLED.
set(VANTREL_BUILD_TESTS AUTO CACHE STRING "Build the test suite: ON, OFF or AUTO (where its tools are found)")
set(VANTREL_BUILD_BENCH AUTO CACHE STRING "Build the benchmark tools: ON, OFF or AUTO (with the tests)")
set_property(CACHE VANTREL_BUILD_TESTS VANTREL_BUILD_BENCH PROPERTY STRINGS AUTO ON OFF)

set(VANTREL_TESTS_ENABLED OFF)
if(VANTREL_BUILD_TESTS STREQUAL "AUTO" OR VANTREL_BUILD_TESTS)
    # The tools that configuring the suite needs: GoogleTest; python3 and
    # genisoimage, which make the archive tests' zip files and disc images on
    # the build machine (for the Windows build too); and on Linux Debian's
    # Python (the one that sees python3-pydicom) for the reliability suites
    # and Debian's own checkers of the packaging files.
    # scripts/install-deps.sh --test installs each of them.
    set(missing "")
    find_package(GTest QUIET)
    if(NOT GTest_FOUND)
        list(APPEND missing "GoogleTest (libgtest-dev)")
    endif()
    macro(vantrel_test_program variable program package)
        find_program(${variable} ${program})
        if(NOT ${variable})
            list(APPEND missing "${program} (${package})")
        endif()
    endmacro()
    vantrel_test_program(FIXTURE_PYTHON python3 python3)
    vantrel_test_program(GENISOIMAGE genisoimage genisoimage)
    if(NOT WIN32)
        find_program(RELIABILITY_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
        vantrel_test_program(RELIABILITY_PYTHON python3 python3)
        vantrel_test_program(DESKTOP_FILE_VALIDATE desktop-file-validate desktop-file-utils)
        vantrel_test_program(APPSTREAMCLI appstreamcli appstream)
        vantrel_test_program(MAN_EXECUTABLE man man-db)
    endif()
    list(JOIN missing ", " missing)

    if(NOT missing)
        set(VANTREL_TESTS_ENABLED ON)
    elseif(VANTREL_BUILD_TESTS STREQUAL "AUTO")
        message(STATUS "Tests not built, their tools are missing: ${missing}. "
                       "`make test` (or scripts/install-deps.sh --test) installs them.")
    else()
        message(FATAL_ERROR "VANTREL_BUILD_TESTS is ${VANTREL_BUILD_TESTS}, but the tests' tools are missing: "
                            "${missing}. scripts/install-deps.sh --test installs them.")
    endif()
endif()

if(VANTREL_BUILD_BENCH STREQUAL "AUTO")
    set(VANTREL_BENCH_ENABLED ${VANTREL_TESTS_ENABLED})
elseif(VANTREL_BUILD_BENCH)
    set(VANTREL_BENCH_ENABLED ON)
else()
    set(VANTREL_BENCH_ENABLED OFF)
endif()
