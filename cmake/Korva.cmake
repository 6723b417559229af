# Helpers that keep the per-folder build files short.
#
# A subsystem folder src/<name>/ builds two static libraries:
#   <name>_core  every *.cpp directly in the folder; plain C++, never linked to Qt
#   <name>       every *.cpp under qt/; Qt code, linked to <name>_core
# The include root is src/, so code includes "model/Element.h".

function(korva_library target)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    if(ARG_QT)
      set_target_properties(${target} PROPERTIES AUTOMOC ON)
      target_link_libraries(${target} PUBLIC Qt6::Widgets Qt6::Network Qt6::PrintSupport)
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    if(ARG_QT)
      target_link_libraries(${target} INTERFACE Qt6::Widgets Qt6::Network Qt6::PrintSupport)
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

# korva_tests(<name>): tests/<name>/*.cpp become test_<name> (plain GoogleTest, linked to
# <name>_core), tests/<name>/qt/*.cpp become test_<name>_qt (linked to <name>, run with a
# QApplication on the offscreen platform).
function(korva_tests name)
  set(env "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_executable(test_${name} ${sources})
    target_link_libraries(test_${name} PRIVATE test_support ${name}_core GTest::gtest GTest::gmock)
    gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "${env}")
  endif()
  file(GLOB qt_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/qt/*.cpp)
  if(qt_sources)
    add_executable(test_${name}_qt ${qt_sources})
    set_target_properties(test_${name}_qt PROPERTIES AUTOMOC ON)
    target_link_libraries(test_${name}_qt PRIVATE test_support_qt ${name} GTest::gtest
                                                  GTest::gmock)
    # Qt and fontconfig keep allocations until exit, so leak reports are noise here.
    gtest_discover_tests(test_${name}_qt DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT
                         "${env};QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0")
  endif()
endfunction()
