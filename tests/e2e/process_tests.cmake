# One GoogleTest program whose cases each run in a process and a working
# folder of their own: the program's globals and the timer's clock readings
# live for the whole process, so each case needs a fresh one.
function(hk_add_process_tests name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;CASES;ENVIRONMENT" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  hk_system_code(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} hk_testing GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE HK_CORPUS_DIR="${HK_CORPUS_DIR}"
                             HK_ASSET_DIR="${CMAKE_BINARY_DIR}")
  foreach(case IN LISTS T_CASES)
    string(REPLACE "." "_" folder ${case})
    set(workdir "${CMAKE_CURRENT_BINARY_DIR}/${name}.work/${folder}")
    file(MAKE_DIRECTORY "${workdir}")
    add_test(NAME ${name}.${case} COMMAND ${name} --gtest_filter=${case} WORKING_DIRECTORY "${workdir}")
    set_tests_properties(${name}.${case} PROPERTIES
      ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;${T_ENVIRONMENT}"
      TIMEOUT ${T_TIMEOUT})
  endforeach()
endfunction()
