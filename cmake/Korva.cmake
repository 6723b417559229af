# Helpers that keep the per-folder build files short.
#
# A subsystem folder src/<name>/ builds two static libraries:
#   <name>_core  every *.cpp directly in the folder; plain C++, never linked to Qt
#   <name>       every *.cpp under qt/; Qt code, linked to <name>_core
# The include root is src/, so code includes "model/Element.h".
# Qt code links QtWidgets and QtPrintSupport. Qt Network is linked only by the network module
# (libkorva_network.so, loaded when the program first talks to a server) and by the tests that
# use it, so the program does not load it at start-up.

function(korva_library target)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    if(ARG_QT)
      set_target_properties(${target} PROPERTIES AUTOMOC ON)
      target_link_libraries(${target} PUBLIC Qt6::Widgets Qt6::PrintSupport)
      korva_use_pch(${target} QT)
    else()
      korva_use_pch(${target} CORE)
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    if(ARG_QT)
      target_link_libraries(${target} INTERFACE Qt6::Widgets Qt6::PrintSupport)
    endif()
  endif()
endfunction()

# korva_subsystem(<name> CORE_DEPS ... QT_DEPS ...)
function(korva_subsystem name)
  cmake_parse_arguments(ARG "" "" "CORE_DEPS;QT_DEPS" ${ARGN})
  file(GLOB core_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB qt_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/qt/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/qt/*.h)
  korva_library(${name}_core SOURCES ${core_sources} DEPS ${ARG_CORE_DEPS})
  korva_library(${name} QT SOURCES ${qt_sources} DEPS ${name}_core ${ARG_QT_DEPS})
endfunction()

# korva_no_unity(<file>...): these files of the folder are compiled on their own, outside the
# unity batches (see CMAKE_UNITY_BUILD in the top build file): a file-local name of theirs, or a
# header they include, clashes with a neighbour's in one translation unit.
function(korva_no_unity)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# korva_layer_reset(<library>): the library registers its layer's reset in its state file
# (KORVA_REGISTER_LAYER_RESET, platform/LayerReset.h). Every test program that links the library
# keeps that registration, even where it uses nothing else of the state file.
function(korva_layer_reset library)
  target_link_options(${library} INTERFACE
    "$<$<BOOL:$<TARGET_PROPERTY:KORVA_RESETS_LAYERS>>:-Wl,--undefined=korvaLayerReset_${library}>")
endfunction()

# korva_fixed_address(<program>): the program is linked at a fixed address instead of as a
# position-independent executable. A sanitised test program holds over a million pointers in its
# instrumentation data; as a position-independent program the loader patches each of them at
# every start, which cost more than most tests themselves (run by case, each test starts the
# program once).
# The code is compiled as before, so the precompiled headers still match. ThreadSanitizer lays
# out its shadow for a position-independent program: under it the programs stay so.
include(CheckLinkerFlag)
check_linker_flag(CXX -no-pie KORVA_HAVE_NO_PIE)
function(korva_fixed_address program)
  if(KORVA_HAVE_NO_PIE AND NOT KORVA_SANITIZE STREQUAL "thread")
    target_link_options(${program} PRIVATE -no-pie)
  endif()
endfunction()

# korva_no_session_bus(): every test of the calling folder, added before or after the call, runs
# with a session-bus address that leads nowhere. Without one, a program on an X display has the
# D-Bus library fork it to launch a bus; a child forked from a sanitised program can spin before
# it runs anything, on a lock another thread held at the fork, and outlive its test, taking a
# processor from every test after it. With an address that cannot be reached nothing is forked.
function(korva_no_session_bus)
  get_property(done DIRECTORY PROPERTY KORVA_NO_SESSION_BUS)
  if(NOT done)
    set_property(DIRECTORY PROPERTY KORVA_NO_SESSION_BUS ON)
    cmake_language(DEFER CALL korva_no_session_bus_now)
  endif()
endfunction()
function(korva_no_session_bus_now)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
                 "DBUS_SESSION_BUS_ADDRESS=unix:path=${CMAKE_BINARY_DIR}/no-session-bus")
  endforeach()
endfunction()

# korva_gtest(<program> <environment>): the program's tests under ctest, both ways.
#   <program>.whole  the program run whole, every test in one process (label "whole"): what
#                    `make test` and CI run. Each test starts from a clean state all the same
#                    (support/LayerReset.cpp), and one process for all of them takes a fraction
#                    of the time one process per test takes.
#   Suite.Test       each test case on its own, by its name (label "case"), for running one or
#                    a few: ctest -L case -R 'ProgramSettingsTest'.
function(korva_gtest program env)
  korva_no_session_bus()
  gtest_discover_tests(${program} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "${env}" LABELS case)
  add_test(NAME ${program}.whole COMMAND ${program})
  set_tests_properties(${program}.whole PROPERTIES ENVIRONMENT "${env}" LABELS whole
                       TIMEOUT 1200)
endfunction()

# korva_tests(<name>): tests/<name>/*.cpp become test_<name> (plain GoogleTest, linked to
# <name>_core), tests/<name>/qt/*.cpp become test_<name>_qt (linked to <name>, run with a
# QApplication on the offscreen platform). Like the libraries, they compile in unity batches:
# most of a test file's compile time goes to the code of the headers' inline functions and
# templates it instantiates, which a batch generates once for all its files. A test file whose
# file-local helper has the same name as another file's is listed in its folder's korva_no_unity. Before every test the programs run the reset of every
# layer they link (korva_layer_reset). Both link the fixtures library and join the all_tests
# target, which builds everything ctest runs and nothing else.
function(korva_tests name)
  set(env "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_executable(test_${name} ${sources})
    target_link_libraries(test_${name} PRIVATE test_support korva_fixtures ${name}_core GTest::gtest
                                                GTest::gmock)
    set_target_properties(test_${name} PROPERTIES KORVA_RESETS_LAYERS ON)
    korva_fixed_address(test_${name})
    korva_use_pch(test_${name} TEST)
    add_dependencies(all_tests test_${name})
    korva_gtest(test_${name} "${env}")
  endif()
  file(GLOB qt_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/qt/*.cpp)
  if(qt_sources)
    add_executable(test_${name}_qt ${qt_sources})
    set_target_properties(test_${name}_qt PROPERTIES AUTOMOC ON)
    target_link_libraries(test_${name}_qt PRIVATE test_support_qt korva_fixtures ${name}
                                                  GTest::gtest GTest::gmock)
    set_target_properties(test_${name}_qt PROPERTIES KORVA_RESETS_LAYERS ON)
    korva_fixed_address(test_${name}_qt)
    korva_use_pch(test_${name}_qt TEST_QT)
    add_dependencies(all_tests test_${name}_qt)
    # Qt and fontconfig keep allocations until exit, so leak reports are noise here.
    korva_gtest(test_${name}_qt "${env};QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0")
  endif()
endfunction()

# Precompiled headers. Each kind is compiled once, in a small anchor target of the same kind as
# its users (a static library or a program, so that -fPIC and -fPIE agree), and reused by every
# target of that kind through REUSE_FROM. The header sets hold only what most files include
# anyway; code still includes what it uses.
#   CORE     the standard library                  Qt-free libraries (<name>_core, fixtures)
#   QT       CORE and the Qt headers of the forms  the Qt libraries (<name>)
#   TEST     CORE and GoogleTest                   the plain test programs
#   TEST_QT  QT and GoogleTest                     the widget test programs
set(KORVA_PCH_CORE
    <algorithm> <array> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
    <functional> <limits> <map> <memory> <optional> <stdexcept> <string> <string_view>
    <utility> <vector>)
set(KORVA_PCH_QT
    <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QHBoxLayout> <QImage>
    <QKeyEvent> <QLabel> <QLineEdit> <QMouseEvent> <QPainter> <QPushButton> <QString> <QTimer>
    <QToolButton> <QVBoxLayout> <QWidget>)
set(KORVA_PCH_TEST <gmock/gmock.h> <gtest/gtest.h>)

function(korva_use_pch target kind)
  if(NOT KORVA_PCH)
    return()
  endif()
  string(TOLOWER "${kind}" lower)
  set(anchor korva_pch_${lower})
  if(NOT TARGET ${anchor})
    set(headers ${KORVA_PCH_CORE})
    set(deps)
    if(kind STREQUAL "QT" OR kind STREQUAL "TEST_QT")
      list(APPEND headers ${KORVA_PCH_QT})
      list(APPEND deps Qt6::Widgets Qt6::PrintSupport)
    endif()
    if(kind STREQUAL "TEST" OR kind STREQUAL "TEST_QT")
      list(APPEND headers ${KORVA_PCH_TEST})
      list(APPEND deps GTest::gtest GTest::gmock)
      add_executable(${anchor} EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/pch/AnchorProgram.cpp)
    else()
      add_library(${anchor} STATIC EXCLUDE_FROM_ALL
                  ${PROJECT_SOURCE_DIR}/cmake/pch/AnchorLibrary.cpp)
    endif()
    target_link_libraries(${anchor} PRIVATE ${deps})
    target_precompile_headers(${anchor} PRIVATE ${headers})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${anchor})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # With the standard library precompiled, GCC 12's optimised builds report the copies inside
    # std::string::insert (as in "text" + aString) as overflowing, and with that warning off, as
    # out of bounds: the same false warning, which the parsed headers keep quiet as system code.
    # Only the targets that use a precompiled header (and the anchor that compiles it, so that
    # both compile with one set of options) need the two off; Debug reports neither.
    foreach(user ${anchor} ${target})
      target_compile_options(${user} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Wno-stringop-overflow>
                                             $<$<NOT:$<CONFIG:Debug>>:-Wno-array-bounds>)
    endforeach()
  endif()
endfunction()

# korva_module(<name> LOADED_BY <library> SOURCES ... DEPS ...): libkorva_<name>.so, a part of
# the program that is loaded the first time its feature is used (platform/LoadableModule.h), so
# that the program does not link the libraries in DEPS. It is written into Korva4's program
# folder of the build tree and copied into the folders of the build tree's other programs
# (Veltrum, the tools, the benchmarks, the fuzz targets), for a program loads its modules only
# from its own folder. The test programs are told this folder by their start (tests/support),
# never by a path compiled into the loader. Only its entry function is exported.
# The library that loads it depends on it, so every program, tool, test and benchmark linking that
# library builds the module too, also when it is built alone (--target make_element).
set(KORVA_MODULE_DIR ${CMAKE_BINARY_DIR}/app/korva4)
set(KORVA_MODULE_COPIES ${CMAKE_BINARY_DIR}/app/veltrum ${CMAKE_BINARY_DIR}/tools
    ${CMAKE_BINARY_DIR}/bench ${CMAKE_BINARY_DIR}/tests/fuzz)
function(korva_module name)
  cmake_parse_arguments(ARG "" "LOADED_BY" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_LOADED_BY)
    message(FATAL_ERROR "korva_module(${name}) names no LOADED_BY library")
  endif()
  set(target korva_${name})
  add_library(${target} MODULE ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS})
  set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${KORVA_MODULE_DIR}
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  foreach(folder ${KORVA_MODULE_COPIES})
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${target}> ${folder}/
      VERBATIM)
  endforeach()
  add_dependencies(${ARG_LOADED_BY} ${target})
  add_dependencies(programs ${target})
  add_dependencies(all_tests ${target})
  set_property(GLOBAL APPEND PROPERTY KORVA_MODULES ${target})
endfunction()
