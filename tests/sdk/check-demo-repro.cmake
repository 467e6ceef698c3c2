# The demo product's packages and cabinet are the same bytes when a second,
# clean build tree makes them again (at another time).
#   cmake -DSOURCE=<source tree> -DBUILD=<win build> -DWORK=<dir> -P check-demo-repro.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/sdk-util.cmake)
file(REMOVE_RECURSE ${WORK})
sdk_run("configuring a second tree" ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK} -G Ninja
        -DCMAKE_TOOLCHAIN_FILE=${SOURCE}/cmake/toolchain-i686-mingw.cmake)
sdk_run("building the demo packages again" ${CMAKE_COMMAND} --build ${WORK} --target qovo-demo-packages)
file(GLOB made RELATIVE ${BUILD}/demo ${BUILD}/demo/*.msi ${BUILD}/demo/*.cab)
list(LENGTH made count)
if(NOT count EQUAL 3)
  message(FATAL_ERROR "expected two packages and a cabinet in ${BUILD}/demo, found: ${made}")
endif()
foreach(f ${made})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${BUILD}/demo/${f} ${WORK}/demo/${f} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${f} differs between ${BUILD} and ${WORK}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
