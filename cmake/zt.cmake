# Helpers shared by every module's CMakeLists.txt.

# zt_add_subdirs(): adds every direct subfolder that has a CMakeLists.txt, so
# modules and test folders join the build without editing a shared list.
function(zt_add_subdirs)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# zt_add_gtest(NAME name SOURCES ... LIBS ... [ONE_PROCESS]): one GoogleTest program, labelled with its
# name for `ctest -L`. Each case runs in a process of its own, registered one by one, unless the program
# says ONE_PROCESS: its cases leave nothing behind for the next one, so the whole program runs as one
# test and pays the start-up of a sanitized Qt process once. Fixtures are found through
# zt::test::dataFile(), which knows the source folder.
function(zt_add_gtest)
  cmake_parse_arguments(ARG "ONE_PROCESS" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} zt_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  if(ARG_ONE_PROCESS)
    add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME} --gtest_brief=1)
    set_tests_properties(${ARG_NAME} PROPERTIES
      ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 1200 LABELS ${ARG_NAME})
  else()
    gtest_discover_tests(${ARG_NAME}
      DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 120 LABELS ${ARG_NAME})
  endif()
endfunction()

# zt_add_image_resources(TARGET lib NAME tessel SOURCES generator.cpp ...): the bitmaps and icons a
# library names by resource id, drawn by a generator program of our own (see
# platform/qt/image_resource_writer.h) at build time and compiled into TARGET as ":/<NAME>/<id>.png".
# Code in TARGET calls Q_INIT_RESOURCE(<NAME>) (outside any namespace) before it loads an image, so a
# static library's resources are linked in.
function(zt_add_image_resources)
  cmake_parse_arguments(ARG "" "TARGET;NAME" "SOURCES" ${ARGN})
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  set(generator ${ARG_NAME}_image_generator)
  add_executable(${generator} ${ARG_SOURCES})
  target_include_directories(${generator} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${generator} PRIVATE Qt6::Gui)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_images)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/qrc_${ARG_NAME}_images.cpp)
  add_custom_command(OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:${generator}> ${folder} ${ARG_NAME}
    COMMAND Qt6::rcc --name ${ARG_NAME} --output ${source} ${folder}/${ARG_NAME}.qrc
    DEPENDS ${generator}
    COMMENT "Drawing the ${ARG_NAME} images"
    VERBATIM)
  target_sources(${ARG_TARGET} PRIVATE ${source})
endfunction()
